// The keyboard simulation window: grayed commands, batch size, typing the
// clipboard and a file into the firmware's line editor, progress, and Quit
// stopping at once.
#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "core/ef9345/screen_text.h"
#include "core/keyboard/typing.h"
#include "core/machine/machine.h"
#include "core/settings/settings.h"
#include "tests/support/desktop_record.h"
#include "desktop/app.h"
#include "desktop/main_window.h"
#include "desktop/windows/keyboard_sim_window.h"
#include "desktop_test.h"

namespace {
// Goes through the menu command as a user would. With the window already open the same pointer
// comes back, which opensOnceAndGraysTheSettings relies on.
KeyboardSimWindow* OpenWindow() {
    RunCommand(TestDesktop(), Command::SimulateKeyboard);
    return mainWindow->tools().keyboardSim();
}

// Waits for the typing to end and the echo of the text to reach the screen.
bool ScreenShowsWithin(const QString& text, int ms) {
    QElapsedTimer t;
    t.start();
    std::string wanted = text.toStdString();
    // Both conditions are needed: typing.state is 0 before the firmware has echoed the last keys,
    // and the text may be on the screen while its line end is still to be typed. qWait runs the
    // event loop, so the emulation goes on between looks.
    while (t.elapsed() < ms) {
        if (DesktopMachine().typing.state == 0 && ScreenShowsText(DesktopMachine().ef9345, wanted)) return true;
        QTest::qWait(20);
    }
    return false;
}
}  // namespace

class KeyboardSimTest : public QObject {
    Q_OBJECT
private slots:
    // If the prompt does not come within ten seconds this fails, and QTest then runs none of the
    // suite's tests, which would otherwise type into a machine that is not listening.
    void initTestCase() {
        // The firmware has booted to its prompt and waits for keys.
        QVERIFY(ScreenShowsWithin("Ok", 10000));
    }
    // Closes a window the test left open, then waits until tools() has let go of it, so that the
    // next OpenWindow() makes a new one with its starting settings.
    void cleanup() {
        if (KeyboardSimWindow* sim = mainWindow->tools().keyboardSim()) sim->close();
        QTRY_VERIFY(!mainWindow->tools().keyboardSim());
    }

    // Settings and KeyMap are grayed while the window is open and come back when it is gone;
    // LoadTape stays enabled, which shows that the menu is not disabled as a whole.
    void opensOnceAndGraysTheSettings() {
        QVERIFY(mainWindow->action(Command::Settings)->isEnabled());
        QVERIFY(mainWindow->action(Command::KeyMap)->isEnabled());
        KeyboardSimWindow* w = OpenWindow();
        QVERIFY(w);
        QCOMPARE(OpenWindow(), w);
        QVERIFY(!mainWindow->action(Command::Settings)->isEnabled());
        QVERIFY(!mainWindow->action(Command::KeyMap)->isEnabled());
        QVERIFY(mainWindow->action(Command::LoadTape)->isEnabled());
        w->quitButton()->click();  // Quit
        QTRY_VERIFY(!mainWindow->tools().keyboardSim());
        QVERIFY(mainWindow->action(Command::Settings)->isEnabled());
        QVERIFY(mainWindow->action(Command::KeyMap)->isEnabled());
    }

    // One key per batch keeps the typing slow, and no event runs between the click and Escape, so
    // the key meets a text still under way. The state and the buffer must be cleared by the key
    // press itself; only the window may go later.
    void escapeIsQuit() {
        QGuiApplication::clipboard()->setText("REM A LONG LINE THAT IS STILL BEING TYPED\r");
        KeyboardSimWindow* w = OpenWindow();
        w->perKeyRadio()->click();
        w->clipboardButton()->click();
        QTest::keyClick(w, Qt::Key_Escape);
        QCOMPARE(DesktopMachine().typing.state, 0);
        QVERIFY(!DesktopMachine().typing.buffer);
        QTRY_VERIFY(!mainWindow->tools().keyboardSim());
        QVERIFY(mainWindow->action(Command::KeyMap)->isEnabled());
    }

    void batchRadios() {
        // A value other than the opening one, so that the 256 below must have been set by the
        // opening.
        DesktopMachine().typing.batch = 1;
        KeyboardSimWindow* w = OpenWindow();
        QCOMPARE(DesktopMachine().typing.batch, 256);  // each opening starts with a line per batch
        QVERIFY(w->perLineRadio()->isChecked());
        w->perKeyRadio()->click();
        QCOMPARE(DesktopMachine().typing.batch, 1);
        w->perLineRadio()->click();
        QCOMPARE(DesktopMachine().typing.batch, 256);
    }

    // The count at the end: PRINT and a space make 6, the quoted word 6 more (12), a space and 17
    // make 15, and the line end, CR LF sent as one, makes 16. In UTF-8 the accented letter would
    // have taken two bytes.
    void typesTheClipboard() {
        KeyboardSimWindow* w = OpenWindow();
        // Qt's clipboard is Unicode: the accented letter arrives as the
        // VG5000's own code and shows as itself.
        QGuiApplication::clipboard()->setText(QString::fromUtf8("PRINT \"café\" 17\r\n"));
        w->clipboardButton()->click();
        QCOMPARE(DesktopMachine().typing.state, 1);
        QVERIFY(DesktopMachine().typing.buffer);
        QVERIFY2(ScreenShowsWithin(QString::fromUtf8("PRINT \"café\" 17"), 10000), ScreenText(DesktopMachine().ef9345).c_str());
        // The text is brought up to date by hand, so the check does not depend on when the window
        // last refreshed it.
        w->RefreshProgress();
        QCOMPARE(w->progressText(), QString::fromUtf8("16 caractères envoyés sur 16"));  // 16 bytes after the conversion, CR LF one
    }

    // Waits for the second line, the last to be typed, and then looks for the first, which must
    // still be on the screen.
    void typesAFile() {
        QString path = TestDirectory() + "lines.txt";
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("LIST 123\r\nLIST 456\r\n");
        f.close();
        KeyboardSimWindow* w = OpenWindow();
        w->fileField()->setText(path);
        w->perKeyRadio()->click();  // one character per tick
        w->textFileButton()->click();
        // The path typed into the field is also kept in the session, in the local 8-bit encoding,
        // as soon as the typing starts.
        QCOMPARE(QString::fromLocal8Bit(DesktopSession().media.keyboardTextPath.c_str()), path);
        QVERIFY(ScreenShowsWithin("LIST 456", 15000));
        QVERIFY(ScreenShowsText(DesktopMachine().ef9345, "LIST 123"));
    }

    void browseFillsTheField() {
        QString path = TestDirectory() + "chosen.txt";
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("X\r\n");
        f.close();
        KeyboardSimWindow* w = OpenWindow();
        BoxAnswerer boxes;
        boxes.answer = [&path](QWidget* d) {
            if (auto* files = qobject_cast<QFileDialog*>(d)) {
                files->selectFile(path);
                // QFileDialog makes accept() protected; through QDialog it is public, and being
                // virtual it still runs the file dialog's own version.
                static_cast<QDialog*>(files)->accept();
            }
        };
        w->browseButton()->click();
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(w->fileField()->text(), path);
        QCOMPARE(QString::fromLocal8Bit(DesktopSession().media.keyboardTextPath.c_str()), path);
        QCOMPARE(DesktopMachine().typing.state, 0);  // choosing a file types nothing yet
    }

    // The click sets the state to 1 although there is no buffer. The state must then fall back to
    // 0 by itself, or the typing would count as busy for good.
    void emptyClipboardTypesNothing() {
        KeyboardSimWindow* w = OpenWindow();
        QGuiApplication::clipboard()->setText(QString());
        w->clipboardButton()->click();
        QCOMPARE(DesktopMachine().typing.state, 1);
        QVERIFY(!DesktopMachine().typing.buffer);
        QTRY_COMPARE(DesktopMachine().typing.state, 0);
    }

    void quitStopsAtOnce() {
        KeyboardSimWindow* w = OpenWindow();
        QString longText;
        // 200 lines hold 2200 fixed characters and 490 digits (10 + 180 + 300), 2690 in all. With
        // each CR LF sent as one key the progress total is 2690 - 200 = 2490.
        for (int k = 0; k < 200; ++k) longText += QString("REM LINE %1\r\n").arg(k);
        QGuiApplication::clipboard()->setText(longText);
        w->perKeyRadio()->click();
        w->clipboardButton()->click();
        // Quit must interrupt a typing that has really begun, so some characters have to be out
        // first.
        QTRY_VERIFY(DesktopMachine().typing.pos > 3);
        int typed = DesktopMachine().typing.pos;
        QVERIFY(typed < longText.size());
        w->RefreshProgress();
        QVERIFY(w->progressText().contains(QString::number(longText.size() - 200)));  // each CR LF one RET
        // No event runs between the click and the two checks below, so the click itself must stop
        // the typing and free the buffer.
        w->quitButton()->click();
        QCOMPARE(DesktopMachine().typing.state, 0);
        QVERIFY(!DesktopMachine().typing.buffer);
        QTRY_VERIFY(!mainWindow->tools().keyboardSim());
        QVERIFY(mainWindow->action(Command::Settings)->isEnabled());
    }
};

static QObject* MakeKeyboardSimTest() { return new KeyboardSimTest; }
static DesktopSuiteRegistration keyboardSimSuite({"keyboard_sim", MakeKeyboardSimTest, true, true});

#include "keyboard_sim_test.moc"
