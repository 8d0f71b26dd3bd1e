// The main window: status bar, deferred warnings, PC keys and shortcuts,
// pause, and the quick files.
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <QStatusBar>
#include <algorithm>
#include <QFile>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QtTest>

#include "core/ef9345/screen_text.h"
#include "core/keyboard/evdev_scan_codes.h"
#include "core/keyboard/key_hold.h"
#include "core/keyboard/key_map.h"
#include "core/keyboard/key_table.h"
#include "core/machine/machine.h"
#include "core/shell/file_places.h"
#include "core/shell/settings_file.h"
#include "desktop/window_texts.h"
#include "core/storage/tape_deck.h"
#include "tests/support/desktop_record.h"
#include "desktop/app.h"
#include "desktop/main_window.h"
#include "desktop/platform/message_boxes.h"
#include "desktop/screen_view.h"
#include "desktop/windows/tool_windows.h"
#include "desktop_test.h"

namespace {
// X11 reports evdev codes plus 8.
void SendKey(int qtKey, int evdevCode, bool press, const QString& text = QString(),
             Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The event goes straight to the window's handler, past focus and the shortcut system, and has
    // been handled when this returns. Callers can therefore look at the matrix on the next line.
    QKeyEvent e(press ? QEvent::KeyPress : QEvent::KeyRelease, qtKey, modifiers,
                static_cast<quint32>(evdevCode + 8), 0, 0, text);
    QApplication::sendEvent(mainWindow, &e);
}

// A pressed key is a 0 bit. Code 0x17 is row 1, bit 7: the latch at 0x81 is tested with 0x80, so
// 0x7F there means down. A name missing from the table gives false, just like a key that is up, so
// a misspelt name can make a "not down" check pass.
bool MatrixDown(const char* name) {
    for (const KeyRow& k : keyTable)
        if (std::strcmp(k.name, name) == 0)
            return (DesktopMachine().portLatch[0x80 + (k.matrixCode >> 4)] & (1 << (k.matrixCode & 7))) == 0;
    return false;
}

// Copies the eight latches 0x80 to 0x87, so the result keeps its values when keys move afterwards.
QByteArray Rows() {
    return QByteArray(reinterpret_cast<const char*>(&DesktopMachine().portLatch[0x80]), 8);
}

// The index also serves for keyMap.pcKey, which follows the order of keyTable. -1 means the name
// is not there; check for it before indexing.
int KeyIndex(const char* name) {
    for (int k = 0; k < kKeyCount; ++k)
        if (std::strcmp(keyTable[k].name, name) == 0) return k;
    return -1;
}

// The screen's text once the machine has drawn ten more pictures (at most
// ten seconds of waiting).
QString ScreenAfterAWhile() {
    // The subtraction below is unsigned, so the number of pictures stays right even if the counter
    // wraps round. The wait needs a running machine; in pause it would last the full ten seconds.
    uint32_t from = DesktopMachine().frameInterrupts;
    QElapsedTimer waited;
    waited.start();
    while (DesktopMachine().frameInterrupts - from < 10 && waited.elapsed() < 10000) QTest::qWait(10);
    return QString::fromStdString(ScreenText(DesktopMachine().ef9345));
}

// The file is closed by its destructor on return, so the bytes are on disk before a caller opens
// the tape.
void WriteTape(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function and each data row, and puts back what an earlier test may
    // have left when a failed check made it return early: held keys, typing by character, a
    // changed key map, the pause and its lock.
    void init() {
        mainWindow->ReleaseKeys();
        DesktopSession().settings.typeByCharacter = false;
        KeyMapSetDefaults(DesktopSession().keyMap);
        // A key is down when its bit is 0, so 0xFF lifts a whole row. Only the keyboard's rows are
        // covered, not the joystick ports.
        for (int r = 0; r < 8; ++r) DesktopMachine().portLatch[0x80 + r] = 0xFF;
        DesktopSession().pause.locked = false;
        SetPause(DesktopSession().pause, DesktopSession().host, false);
        // Keys just lifted take their next press only once the scan has seen them up.
        uint32_t lifted = DesktopMachine().frameInterrupts;
        // Counted in the machine's own frames, so the pause has to be off already. A press sent
        // too early would be kept waiting, and tests that look at the matrix right after SendKey
        // would fail.
        QTRY_VERIFY(DesktopMachine().frameInterrupts - lifted >= uint32_t(kKeyHoldFrames));
    }

    void rewindGoesBackASecondAndTheRunGoesOn() {
        QAction* rewind = mainWindow->action(Command::Rewind);
        QVERIFY(rewind);
        QCOMPARE(rewind->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Backspace));
        QVERIFY(rewind->text().startsWith(QString::fromUtf8(Text(MenuItemOf(Command::Rewind)->text))));
        // A second in processor cycles: 4000 kHz gives 4,000,000. The limits below are in this
        // unit, since elapsedCycles is the machine's own time and real time says little about it.
        const int64_t second = int64_t(DesktopMachine().config.cpuKHz) * 1000;
        // Three seconds' states, then back to one at least half a second old.
        QTRY_VERIFY_WITH_TIMEOUT(RewindSecondsHeld(mainWindow->rewindRing()) >= 3, 15000);
        SetPause(DesktopSession().pause, DesktopSession().host, true);  // so that the landing place stays to be looked at
        const int64_t before = DesktopMachine().elapsedCycles;
        // The landing place may lie half a second to two seconds back, 2,000,000 to 8,000,000
        // cycles at 4000 kHz, because the states are stored at intervals and the newest may be too
        // recent to use.
        rewind->trigger();
        const int64_t newest = DesktopMachine().elapsedCycles;
        QVERIFY(before - newest >= second / 2);
        QVERIFY(before - newest <= 2 * second);
        // The state gone back to is now the last entry of the ring; the newer ones have been
        // dropped.
        QCOMPARE(mainWindow->rewindRing().entries.back().cycle, newest);
        // The machine is paused, so no new state has come in between. This step therefore goes
        // from one stored state to the one before, about a second, with 1000 cycles allowed below
        // it.
        rewind->trigger();  // a second more
        QVERIFY(newest - DesktopMachine().elapsedCycles >= second - 1000);
        QVERIFY(newest - DesktopMachine().elapsedCycles <= 2 * second);
        // The place is noted while still paused. Once released the machine must run on from there
        // by a tenth of a second, 400,000 cycles at 4000 kHz.
        const int64_t landed = DesktopMachine().elapsedCycles;
        SetPause(DesktopSession().pause, DesktopSession().host, false);
        QTRY_VERIFY_WITH_TIMEOUT(DesktopMachine().elapsedCycles > landed + second / 10, 5000);
    }

    // The hard reset asks first; cancelled it does nothing, and once done
    // the rewind still goes back to before it. "Don't ask again" holds.
    void coldStartAsksAndRewindGoesBackAcrossIt() {
        DesktopSession().settings.confirmColdStart = true;
        // A reference, read again after the reset and after the rewinds, so it shows the memory as
        // it is then. It needs the ram array to stay at the same place throughout.
        uint8_t& marker = DesktopMachine().ram[0x3000];
        marker = 0xA5;
        // A second's state with the marker, half a second old.
        const int64_t markedAt = DesktopMachine().elapsedCycles;
        const int64_t second = int64_t(DesktopMachine().config.cpuKHz) * 1000;
        // Two seconds leave time for at least one state holding the marker to be stored before the
        // reset; the rewind further down depends on it.
        QTRY_VERIFY_WITH_TIMEOUT(DesktopMachine().elapsedCycles - markedAt > 2 * second, 15000);
        QCOMPARE(marker, uint8_t(0xA5));

        struct Answer {
            QMessageBox::StandardButton button;
            bool neverAgain;
        };
        QList<QString> asked;
        // Uses a timer of its own in place of BoxAnswerer, because the check box has to be set
        // before the button is clicked. The timer fires inside the box's event loop. If the
        // command opens no box, `asked` simply does not grow.
        auto answerWith = [&](Answer a) {
            QTimer poll;
            connect(&poll, &QTimer::timeout, this, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box || !box->isVisible()) return;
                asked << box->text();
                QVERIFY(box->checkBox());
                box->checkBox()->setChecked(a.neverAgain);
                box->button(a.button)->click();
            });
            poll.start(10);
            RunCommand(TestDesktop(), Command::ColdStart);
            poll.stop();
        };
        // The check box is ticked here as well: a cancelled question must not store "don't ask
        // again".
        answerWith({QMessageBox::Cancel, true});
        QCOMPARE(asked.size(), 1);
        QCOMPARE(marker, uint8_t(0xA5));  // cancelled: nothing happened
        QVERIFY(DesktopSession().settings.confirmColdStart);

        // The same tick with OK: this time the memory is cleared and the setting goes off.
        answerWith({QMessageBox::Ok, true});
        QCOMPARE(asked.size(), 2);
        QVERIFY(asked[1].contains(QString::fromUtf8(Text({"Démarrage à froid", "Hard reset"}))));
        QCOMPARE(marker, uint8_t(0));  // the memory was cleared
        QVERIFY(!DesktopSession().settings.confirmColdStart);

        // Back across the reset: the marker returns.
        const int64_t resetAt = DesktopMachine().elapsedCycles;
        QTRY_VERIFY_WITH_TIMEOUT(DesktopMachine().elapsedCycles - resetAt > second, 15000);
        SetPause(DesktopSession().pause, DesktopSession().host, true);
        // One rewind goes back about a second and the reset is a little over a second old, so
        // several may be needed; four is the limit. The machine is paused, otherwise it would run
        // forward again between two steps.
        for (int k = 0; k < 4 && marker != 0xA5; ++k) RunCommand(TestDesktop(), Command::Rewind);
        QCOMPARE(marker, uint8_t(0xA5));
        SetPause(DesktopSession().pause, DesktopSession().host, false);

        // Nothing older than the start: the status bar says where it begins.
        for (int k = 0; k < 1000 && RewindDepth(mainWindow->rewindRing()) > 1; ++k) RunCommand(TestDesktop(), Command::Rewind);
        // The loop above has used up the ring down to its last state, so this rewind finds nothing
        // older and must say so in the status bar.
        RunCommand(TestDesktop(), Command::Rewind);
        QVERIFY2(mainWindow->statusBar()->currentMessage().startsWith(QString::fromUtf8(Text({"Début de l'historique",
                                                                                          "Start of the history"}))),
                 qPrintable(mainWindow->statusBar()->currentMessage()));

        // The setting is off now, so the answer given here is not used. `asked` staying at 2 shows
        // that no box came up.
        answerWith({QMessageBox::Ok, false});
        QCOMPARE(asked.size(), 2);  // not asked again
        QCOMPARE(marker, uint8_t(0));
        // The test itself switched the question off; later tests get it back.
        DesktopSession().settings.confirmColdStart = true;
    }

    void pageDownGoesBackToWhereFullScreenCameFrom_data() {
        QTest::addColumn<bool>("maximised");
        QTest::newRow("maximised") << true;
        QTest::newRow("normal") << false;
    }
    void pageDownGoesBackToWhereFullScreenCameFrom() {
        QFETCH(bool, maximised);
        if (maximised) mainWindow->showMaximized();
        // The window system may change the state a little later, so the states are waited for in
        // this test, not read once.
        QTRY_COMPARE(mainWindow->isMaximized(), maximised);
        SendKey(Qt::Key_PageUp, 104, true);
        QTRY_VERIFY(mainWindow->isFullScreen());
        SendKey(Qt::Key_PageDown, 109, true);
        QTRY_VERIFY(!mainWindow->isFullScreen());
        // Leaving full screen must give back the state from before it: maximised in the first row,
        // normal in the second.
        QCOMPARE(mainWindow->isMaximized(), maximised);
        mainWindow->showNormal();
        mainWindow->ResizeWindow();
    }

    // A long status text widens the window; once it is gone the window comes
    // back to the width its zoom gave.
    void theWindowShrinksBackAfterALongStatusText() {
        // At 100 % the window is narrow enough for a long tape name to need more room than the
        // picture.
        DesktopSession().settings.zoomWidthPercent = DesktopSession().settings.zoomHeightPercent = 100;
        mainWindow->ResizeWindow();
        QApplication::processEvents();
        const int narrow = mainWindow->width();
        QString path = TestDirectory() + QString("a-tape-with-a-name-long-enough-to-widen-the-window.k7");
        WriteTape(path, QByteArray(600, '\x55'));
        OpenDroppedFile(TestDesktop(), path);
        QTRY_VERIFY(mainWindow->width() > narrow);
        // The tape is taken out without the menu command, so the status bar is refreshed by hand
        // on the next line; only then is the long text gone and the window free to shrink.
        TapeUnload(DesktopMachine(), DesktopSession().media, DesktopSession().host);
        mainWindow->RefreshStatusBar();
        QTRY_COMPARE(mainWindow->width(), narrow);
        DesktopSession().settings.zoomWidthPercent = DesktopSession().settings.zoomHeightPercent = 200;
        mainWindow->ResizeWindow();
    }

    // Nothing to open the folder with: a box says where it is.
    void openFilesFolderSaysWhereWhenNothingOpensIt() {
        const QByteArray path = qgetenv("PATH");
        // With no program to be found on the path, the attempt to open the folder fails and the
        // box has to appear.
        qputenv("PATH", "/nonexistent");
        BoxAnswerer boxes;
        RunCommand(TestDesktop(), Command::OpenFilesFolder);
        // Put back before the checks: a failed check returns from the test at once, and later
        // tests would run without a usable PATH.
        qputenv("PATH", path);
        QCOMPARE(boxes.seen.size(), 1);
        QVERIFY2(boxes.seen[0].text.endsWith(QFile::decodeName(DesktopSession().media.places.dataDirectory.c_str())),
                 qPrintable(boxes.seen[0].text));
    }

    void statusBarWithoutTape() {
        // The tests share one machine, so a tape left by an earlier one is taken out first.
        if (DesktopMachine().tapeDeck.loaded) TapeUnload(DesktopMachine(), DesktopSession().media, DesktopSession().host);
        mainWindow->RefreshStatusBar();
        QCOMPARE(mainWindow->statusText(0), QString("VG5000 v1.1  16K  4000kHz"));
        QCOMPARE(mainWindow->statusText(1), QString());
        QCOMPARE(mainWindow->statusText(2), QString());
        QVERIFY(!mainWindow->action(Command::UnloadTape)->isEnabled());
    }

    // The 2000-byte tape shows a length of 0003 and position 1100 shows 0002. (R) stands while
    // write protection is on and becomes (W) without it.
    void statusBarWithTape() {
        QString path = TestDirectory() + "status.k7";
        WriteTape(path, QByteArray(2000, '\x55'));
        OpenDroppedFile(TestDesktop(), path);
        QVERIFY(DesktopMachine().tapeDeck.loaded);
        QCOMPARE(mainWindow->statusText(1), QString("0000/0003 (R) status.k7"));
        QVERIFY(mainWindow->action(Command::UnloadTape)->isEnabled());
        TapeSeek(DesktopMachine(), DesktopSession().host, 1100);
        DesktopMachine().config.tapeWriteProtect = false;
        // The protection was changed directly in the configuration, which does not touch the
        // status bar, so it is refreshed by hand.
        mainWindow->RefreshStatusBar();
        QCOMPARE(mainWindow->statusText(1), QString("0002/0003 (W) status.k7"));
        RunCommand(TestDesktop(), Command::UnloadTape);
        QCOMPARE(mainWindow->statusText(1), QString());
        QVERIFY(!mainWindow->action(Command::UnloadTape)->isEnabled());
    }

    void warningsDoNotStack() {
        // The first box stays open while the second warning arrives.
        BoxAnswerer boxes(QMessageBox::Ok, 200);
        // Both calls return before a box is up. The first warning opens its box later and keeps it
        // 200 ms; the second is dropped, not queued, so the 600 ms wait ends with one box seen.
        mainWindow->PostWarning(kMsgTapeWriteProtected);
        mainWindow->PostWarning(kMsgTapeEnd);
        QTest::qWait(600);
        QCOMPARE(boxes.seen.size(), 1);
        QVERIFY(boxes.seen[0].text.startsWith(QString::fromUtf8(MessageText(kMsgTapeWriteProtected))));
        QCOMPARE(boxes.seen[0].title, QString::fromUtf8(Text(windowTexts[kWarningTitle])));
        // Once it is closed the next warning shows again.
        QTRY_VERIFY(!QApplication::activeModalWidget());
        // The same message as the one dropped before: a warning is held back only while another is
        // open, not for good.
        mainWindow->PostWarning(kMsgTapeEnd);
        QTRY_COMPARE(boxes.seen.size(), 2);
        QVERIFY(boxes.seen[1].text.startsWith(QString::fromUtf8(MessageText(kMsgTapeEnd))));
    }

    // The last two columns are the matrix code taken apart: 0x17 is port 0x80 + 1 and bit 7. The
    // keypad row goes to a joystick port, 0x07, outside the keyboard's rows.
    void keysReachTheMatrix_data() {
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<int>("evdev");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("bit");
        // Matrix code row x 16 + bit of each VG5000 key.
        // The map is AZERTY: the PC key in the QWERTY Q place is A.
        QTest::newRow("A (0x17)") << int(Qt::Key_A) << 16 << 0x81 << 7;
        QTest::newRow("Q (0x11)") << int(Qt::Key_Q) << 30 << 0x81 << 1;
        QTest::newRow("Enter is RET (0x15)") << int(Qt::Key_Return) << 28 << 0x81 << 5;
        QTest::newRow("space (0x12)") << int(Qt::Key_Space) << 57 << 0x81 << 2;
        QTest::newRow("Tab is RUN (0x10)") << int(Qt::Key_Tab) << 15 << 0x81 << 0;
        QTest::newRow("left Shift (0x02)") << int(Qt::Key_Shift) << 42 << 0x80 << 2;
        QTest::newRow("Up, extended, is HAUT (0x16)") << int(Qt::Key_Up) << 103 << 0x81 << 6;
        QTest::newRow("Home, extended, is LIST (0x00)") << int(Qt::Key_Home) << 102 << 0x80 << 0;
        QTest::newRow("M key position (0x77)") << int(Qt::Key_Semicolon) << 39 << 0x87 << 7;
        QTest::newRow("keypad 5 is joystick 0 up") << int(Qt::Key_5) << 76 << 0x07 << 0;
    }
    void keysReachTheMatrix() {
        QFETCH(int, qtKey);
        QFETCH(int, evdev);
        QFETCH(int, port);
        QFETCH(int, bit);
        // Needed for the joystick port, which init() does not reset; the check after the press
        // expects this one bit alone to be 0.
        DesktopMachine().portLatch[port] = 0xFF;
        QByteArray before = Rows();
        SendKey(qtKey, evdev, true);
        // The bit goes to 0 on a press: for bit 7 the latch reads 0xFF & ~0x80 = 0x7F.
        QCOMPARE(int(DesktopMachine().portLatch[port]), 0xFF & ~(1 << bit));
        if (port >= 0x80) {
            QByteArray expected = before;
            expected[port - 0x80] = char(0xFF & ~(1 << bit));
            // Compares the eight rows at once, so a second key pulled down by mistake in another
            // row would show.
            QCOMPARE(Rows(), expected);  // no other key moved
        }
        SendKey(qtKey, evdev, false);
        // A released key stays down until the keyboard scan has had time to see it, so the latch
        // returns to 0xFF only some frames later.
        QTRY_COMPARE(int(DesktopMachine().portLatch[port]), 0xFF);
    }

    void autoRepeatIsOnePress() {
        SendKey(Qt::Key_A, 16, true);
        // X11 gives a held key as pairs of release and press marked as auto-repeat. Such a release
        // must be ignored, or the emulated key would flicker; the unmarked one further down lifts
        // it.
        QKeyEvent repeatUp(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, 16 + 8, 0, 0, QString(), true);
        QApplication::sendEvent(mainWindow, &repeatUp);
        QCOMPARE(int(DesktopMachine().portLatch[0x81]), 0x7F);  // still down
        SendKey(Qt::Key_A, 16, false);
        QTRY_COMPARE(int(DesktopMachine().portLatch[0x81]), 0xFF);
    }

    void aTapIsHeldUntilTheScanHasSeenIt() {
        // Read before the press, so the difference at the end covers the whole time the key was
        // down.
        uint32_t pressedAt = DesktopMachine().frameInterrupts;
        SendKey(Qt::Key_A, 16, true);
        SendKey(Qt::Key_A, 16, false);
        // Press and release came with no event loop between them, yet the key must still be down:
        // lifted at once, it would never meet a scan of the firmware.
        QVERIFY(MatrixDown("A"));
        QTRY_VERIFY(!MatrixDown("A"));
        QVERIFY(DesktopMachine().frameInterrupts - pressedAt >= uint32_t(kKeyHoldFrames));
    }

    void everyKeyGoesUpWhenTheWindowLosesTheKeyboard_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("window deactivated") << 0;
        QTest::newRow("modal box") << 1;
        QTest::newRow("pause") << 2;
        QTest::newRow("deferred warning") << 3;
    }
    // Two keys are held, then the keyboard is taken from the window in one of four ways. The real
    // key-up would go elsewhere in such a case, so the window has to lift the keys itself.
    void everyKeyGoesUpWhenTheWindowLosesTheKeyboard() {
        QFETCH(int, how);
        SendKey(Qt::Key_Return, 28, true);
        SendKey(Qt::Key_A, 16, true);
        SendKey(Qt::Key_Z, 44, false);  // a key-up for another key changes nothing
        QVERIFY(MatrixDown("RET"));
        QVERIFY(MatrixDown("A"));
        // Starts as true so that the modal case fails if the answer function is never called.
        bool downWhileOpen = true;
        BoxAnswerer boxes;
        boxes.answer = [&](QWidget* w) {
            downWhileOpen = MatrixDown("RET") || MatrixDown("A");
            static_cast<QDialog*>(w)->reject();
        };
        switch (how) {
            case 0: {
                QEvent deactivate(QEvent::WindowDeactivate);
                QApplication::sendEvent(mainWindow, &deactivate);
                break;
            }
            case 1: {
                // A plain dialog opened straight from Qt: the keys must go up for a modal window
                // that no command of the program opened.
                QDialog box(mainWindow);
                box.setModal(true);
                box.exec();
                QCOMPARE(boxes.seen.size(), 1);
                QVERIFY(!downWhileOpen);
                break;
            }
            case 2: RunCommand(TestDesktop(), Command::Pause); break;
            case 3: {
                mainWindow->PostWarning(kMsgTapeWriteProtected);
                // A warning is shown from the event loop, not by PostWarning itself, so the box is
                // waited for.
                QTRY_COMPARE(boxes.seen.size(), 1);
                break;
            }
        }
        QVERIFY(!MatrixDown("RET"));
        QVERIFY(!MatrixDown("A"));
        // No hold may be left over either: a pending one could still move a key afterwards.
        QVERIFY(!KeyHoldBusy(mainWindow->keyHold()));
        // The key-up that comes later, once back, changes nothing.
        SendKey(Qt::Key_Return, 28, false);
        QVERIFY(!MatrixDown("RET"));
        SetPause(DesktopSession().pause, DesktopSession().host, false);
    }

    // The shift and ctrl columns are the emulated machine's keys, not the host's. In its normal
    // mode a letter key gives a capital, so "a" needs SHIFT and "A" does not; in lower-case mode
    // it is the other way round.
    void typingByCharacter_data() {
        QTest::addColumn<int>("evdev");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<bool>("lowerMode");  // the machine's MINUSCULE mode
        // The QWERTY A place (evdev 30) is Q by position; its text is what
        // counts, and a letter keeps the case it was typed in.
        QTest::newRow("a on a QWERTY layout") << 30 << "a" << 0 << "A" << true << false << false;
        QTest::newRow("A with Shift") << 30 << "A" << int(Qt::ShiftModifier) << "A" << false << false << false;
        QTest::newRow("q where AZERTY has A") << 16 << "q" << 0 << "Q" << true << false << false;
        QTest::newRow("q in lower-case mode") << 16 << "q" << 0 << "Q" << false << false << true;
        QTest::newRow("Q in lower-case mode") << 16 << "Q" << int(Qt::ShiftModifier) << "Q" << true << false << true;
        QTest::newRow("shifted 1 gives !") << 2 << "!" << int(Qt::ShiftModifier) << "1" << true << false << false;
        QTest::newRow("AZERTY ! needs the VG5000 SHIFT") << 53 << "!" << 0 << "1" << true << false << false;
        QTest::newRow("e acute is CTRL+2") << 3 << QString::fromUtf8("\u00e9") << 0 << "2" << false << true << false;
        QTest::newRow("Enter stays at its place") << 28 << "\r" << 0 << "RET" << false << false << false;
    }
    void typingByCharacter() {
        QFETCH(int, evdev);
        QFETCH(QString, text);
        QFETCH(int, modifiers);
        QFETCH(QString, key);
        QFETCH(bool, shift);
        QFETCH(bool, ctrl);
        QFETCH(bool, lowerMode);
        // The RAM array begins at address 0x4000, so 0x400C is its byte 12. Bit 0 of that byte
        // turns the lower-case mode on.
        uint8_t& flags = DesktopMachine().ram[0x400C - 0x4000];
        const uint8_t flagsBefore = flags;
        flags = static_cast<uint8_t>(lowerMode ? flags | 1 : flags & ~1);
        DesktopSession().settings.typeByCharacter = true;
        if (modifiers & Qt::ShiftModifier) SendKey(Qt::Key_Shift, 42, true, QString(), Qt::ShiftModifier);
        QVERIFY(!MatrixDown("MAJ GAUCHE"));  // the host's Shift only chose the character
        // The Qt key is unknown on purpose: only the text and the place of the key are left to
        // decide what is pressed.
        SendKey(Qt::Key_unknown, evdev, true, text, Qt::KeyboardModifiers(modifiers));
        QVERIFY(MatrixDown(key.toUtf8().constData()));
        QCOMPARE(MatrixDown("MAJ GAUCHE"), shift);
        QCOMPARE(MatrixDown("CTRL"), ctrl);
        // Counts the matrix places that are down, so a key too many is found as well. For "!" the
        // expected number is 1 + 1 + 0 = 2: the key 1 and SHIFT.
        QSet<int> down;  // matrix places (both shift keys share one)
        for (const KeyRow& k : keyTable)
            if (k.matrixCode < 0x80 && MatrixDown(k.name)) down << k.matrixCode;
        QCOMPARE(down.size(), 1 + (shift ? 1 : 0) + (ctrl ? 1 : 0));
        // The Shift let go first, then the key with another text: the key's
        // own chord is lifted all the same.
        if (modifiers & Qt::ShiftModifier) SendKey(Qt::Key_Shift, 42, false);
        // The text differs from that of the press, so the release can be matched only by the place
        // of the key, not by its character.
        SendKey(Qt::Key_unknown, evdev, false, QString("x"));
        QTRY_VERIFY(!MatrixDown(key.toUtf8().constData()));
        QTRY_VERIFY(!MatrixDown("MAJ GAUCHE"));
        QTRY_VERIFY(!MatrixDown("CTRL"));
        DesktopSession().settings.typeByCharacter = false;
        // The byte belongs to the running firmware; left changed, it would alter the case of the
        // letters in later tests.
        flags = flagsBefore;
    }

    // At maximum speed a press lasts many emulated seconds: it types one
    // character all the same, by position and by character.
    void aPressAtMaximumSpeedIsOneCharacter_data() {
        QTest::addColumn<bool>("byCharacter");
        QTest::newRow("by position") << false;
        QTest::newRow("by character") << true;
    }
    void aPressAtMaximumSpeedIsOneCharacter() {
        QFETCH(bool, byCharacter);
        DesktopSession().settings.typeByCharacter = byCharacter;
        // Taken before the key press, since the screen may already hold the same letter; only the
        // difference between the two counts matters.
        const QString before = ScreenAfterAWhile();
        // Only the emulated time may count: no real-time repeat during the hold.
        mainWindow->SetTapRepeatDelay(3600 * 1000);
        mainWindow->action(Command::MaximumSpeed)->setChecked(true);
        // The AZERTY A place by position; "k" by character.
        SendKey(Qt::Key_unknown, byCharacter ? 37 : 16, true, byCharacter ? "k" : "a");
        // Held for twice the firmware's repeat delay, in emulated time.
        uint32_t from = DesktopMachine().frameInterrupts;
        // Counted in emulated frames: at maximum speed 50 of them pass quickly, while the one-hour
        // repeat delay set above is far from over.
        QTRY_VERIFY_WITH_TIMEOUT(DesktopMachine().frameInterrupts - from >= 50, 20000);
        SendKey(Qt::Key_unknown, byCharacter ? 37 : 16, false, byCharacter ? "k" : "a");
        // Back to normal speed before the screen is read again.
        mainWindow->action(Command::MaximumSpeed)->setChecked(false);
        mainWindow->SetTapRepeatDelay(0);
        const QString after = ScreenAfterAWhile();
        // By character the letter keeps its case, so "k" shows in lower case; by position the A
        // key gives a capital.
        const QChar typed = byCharacter ? 'k' : 'A';
        QCOMPARE(after.count(typed) - before.count(typed), 1);
        // Ends the line, so the next row or test starts typing on a fresh one.
        SendKey(Qt::Key_Return, 28, true);
        SendKey(Qt::Key_Return, 28, false);
        DesktopSession().settings.typeByCharacter = false;
    }

    // By character the letters keep their case, and a character composed
    // from a dead key (the input method's) is typed whole.
    void typedTextShowsAsTyped() {
        DesktopSession().settings.typeByCharacter = true;
        // The setting was written directly, so the window has to be told. This call is what turns
        // the screen's input method on, and off again at the end.
        mainWindow->UpdateMenuState();
        QVERIFY(mainWindow->screen()->testAttribute(Qt::WA_InputMethodEnabled));
        const QString word = QString::fromUtf8("Hello");
        for (QChar c : word) {
            bool upper = c.isUpper();
            if (upper) SendKey(Qt::Key_Shift, 42, true, QString(), Qt::ShiftModifier);
            // The letters all use the same key place, so the text alone can tell them apart. No
            // event runs between them either: the presses, the double l included, have to be kept
            // and played one after another.
            SendKey(Qt::Key_unknown, 30, true, QString(c), upper ? Qt::ShiftModifier : Qt::NoModifier);
            SendKey(Qt::Key_unknown, 30, false, QString(c));
            if (upper) SendKey(Qt::Key_Shift, 42, false);
        }
        QInputMethodEvent composed;
        composed.setCommitString(QString::fromUtf8("ê"));
        // An input method delivers to the widget with the input attribute, here the screen, not
        // the window that SendKey uses.
        QApplication::sendEvent(mainWindow->screen(), &composed);
        QTRY_VERIFY_WITH_TIMEOUT(ScreenShowsText(DesktopMachine().ef9345, "Hello\u00EA"), 10000);
        SendKey(Qt::Key_Return, 28, true);
        SendKey(Qt::Key_Return, 28, false);
        DesktopSession().settings.typeByCharacter = false;
        mainWindow->UpdateMenuState();
        QVERIFY(!mainWindow->screen()->testAttribute(Qt::WA_InputMethodEnabled));
    }

    // The last column tells whether the key may reach the emulated keyboard: F2 to F7 do, the
    // others are kept by the window for its commands.
    void shortcutKeysStayWithTheWindow_data() {
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<int>("evdev");
        QTest::addColumn<bool>("reaches");
        QTest::newRow("F1") << int(Qt::Key_F1) << 59 << false;
        QTest::newRow("F8") << int(Qt::Key_F8) << 66 << false;
        QTest::newRow("F9") << int(Qt::Key_F9) << 67 << false;
        QTest::newRow("F11") << int(Qt::Key_F11) << 87 << false;
        QTest::newRow("F12") << int(Qt::Key_F12) << 88 << false;
        QTest::newRow("Pause") << int(Qt::Key_Pause) << 119 << false;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << 1 << false;
        QTest::newRow("Page Up") << int(Qt::Key_PageUp) << 104 << false;
        QTest::newRow("Page Down") << int(Qt::Key_PageDown) << 109 << false;
        QTest::newRow("F10") << int(Qt::Key_F10) << 68 << false;
        QTest::newRow("F2") << int(Qt::Key_F2) << 60 << true;
        QTest::newRow("F3") << int(Qt::Key_F3) << 61 << true;
        QTest::newRow("F4") << int(Qt::Key_F4) << 62 << true;
        QTest::newRow("F5") << int(Qt::Key_F5) << 63 << true;
        QTest::newRow("F6") << int(Qt::Key_F6) << 64 << true;
        QTest::newRow("F7") << int(Qt::Key_F7) << 65 << true;
    }
    void shortcutKeysStayWithTheWindow() {
        QFETCH(int, qtKey);
        QFETCH(int, evdev);
        QFETCH(bool, reaches);
        // The key is mapped to A, so reaching the matrix would show.
        int a = KeyIndex("A");
        QVERIFY(a >= 0);
        // Pause has no set-1 code of its own here: nothing to map it to.
        int code = ScanCodeFromEvdev(evdev);
        QVERIFY(code != 0 || qtKey == Qt::Key_Pause);
        // The place of A is mapped to the key under test, so a key let through pulls down bit 7 of
        // latch 0x81, which then reads 0x7F.
        if (code) DesktopSession().keyMap.pcKey[a] = code;
        BoxAnswerer boxes;  // F11 and F12 report their files
        SendKey(qtKey, evdev, true);
        QCOMPARE(int(DesktopMachine().portLatch[0x81]), reaches ? 0x7F : 0xFF);
        SendKey(qtKey, evdev, false);
        QTRY_COMPARE(int(DesktopMachine().portLatch[0x81]), 0xFF);
        // Page Up has really switched to full screen, so Page Down has to undo it before the next
        // row.
        if (qtKey == Qt::Key_PageUp) {
            QVERIFY(mainWindow->IsFullScreen());
            SendKey(Qt::Key_PageDown, 109, true);
        }
        QVERIFY(!mainWindow->IsFullScreen());
        // From here on the side effects of the keys are undone: windows they opened, the menu, and
        // the pause set by the Pause key.
        mainWindow->tools().CloseAll();  // F9 opens the debugger
        QApplication::processEvents();
        if (QMenuBar* bar = mainWindow->menuBar()) bar->setActiveAction(nullptr);  // F10 opens the menu
        SetPause(DesktopSession().pause, DesktopSession().host, false);
    }

    void f10OpensTheMenuAndLeavesThePause() {
        SetPause(DesktopSession().pause, DesktopSession().host, true);
        SendKey(Qt::Key_F10, 68, true);
        SendKey(Qt::Key_F10, 68, false);
        // An ordinary key press ends the pause, as aKeyPressEndsThePause shows; F10 must not.
        QVERIFY(DesktopSession().pause.paused);
        QTRY_VERIFY(mainWindow->menuBar()->activeAction() != nullptr);
        QCOMPARE(mainWindow->menuBar()->activeAction()->text(), QString::fromUtf8(Text(menuTitles[0])));
        mainWindow->menuBar()->setActiveAction(nullptr);
        QApplication::processEvents();
        SetPause(DesktopSession().pause, DesktopSession().host, false);
    }

    void menuShortcutsComeFromTheActions() {
        // Walks through the whole menu table, so a new entry is checked without a change here. An
        // entry without a shortcut must give an action with an empty one.
        for (const MenuItem& e : menuItems) {
            QAction* a = mainWindow->action(e.command);
            QVERIFY(a);
            QCOMPARE(a->shortcut(), e.shortcut ? QKeySequence(QString::fromLatin1(e.shortcut)) : QKeySequence());
            // Qt shows what follows a tab in a menu text as the shortcut, so a tab would mean a
            // shortcut that is only painted and not bound.
            QVERIFY(!a->text().contains('\t'));
        }
        QCOMPARE(mainWindow->action(Command::SaveScreenshot)->shortcut(), QKeySequence(Qt::Key_F12));
        QCOMPARE(mainWindow->action(Command::InitProgram)->shortcut(), QKeySequence(Qt::Key_Escape));
        // A shortcut shown in the menu is still a key of the window: Escape
        // (init program) does not also reach the emulated keyboard through
        // the action, and F12 writes one picture, not two.
        QDir dir(TestDirectory());
        // Pictures of earlier tests are removed, so the count below starts from zero.
        for (const QString& name : dir.entryList({"korvex??.bmp"})) dir.remove(name);
        BoxAnswerer boxes;
        // Unlike SendKey, this goes through Qt's shortcut handling too, so a key handled both
        // there and by the window would leave two files.
        QTest::keyClick(mainWindow->screen(), Qt::Key_F12);
        QCOMPARE(dir.entryList({"korvex??.bmp"}).size(), 1);
    }

    void statusBarPartsHoldTheirTextsAtEveryZoom_data() {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("language");
        QTest::newRow("100 %, French") << 100 << 0;
        QTest::newRow("100 %, English") << 100 << 1;
        QTest::newRow("200 %, French") << 200 << 0;
        QTest::newRow("300 %, English") << 300 << 1;
    }
    // The three parts are filled on purpose: the machine is always shown, a long tape name takes
    // the second, and the pause the third. They are then checked for clipped texts and for
    // overlaps.
    void statusBarPartsHoldTheirTextsAtEveryZoom() {
        QFETCH(int, zoom);
        QFETCH(int, language);
        DesktopSession().settings.language = static_cast<Language>(language);
        DesktopSession().settings.zoomWidthPercent = DesktopSession().settings.zoomHeightPercent = zoom;
        QString tape = TestDirectory() + "a-tape-with-a-rather-long-name.k7";
        WriteTape(tape, QByteArray(3000, '\x55'));
        OpenDroppedFile(TestDesktop(), tape);
        SetPause(DesktopSession().pause, DesktopSession().host, true);
        mainWindow->ApplyLanguage();
        mainWindow->RefreshStatusBar();
        mainWindow->ResizeWindow();
        // Lets the layout settle; the positions read below would otherwise be the old ones.
        QApplication::processEvents();
        QList<QLabel*> parts;
        for (QLabel* l : mainWindow->statusBar()->findChildren<QLabel*>())
            if (l->isVisible() && !l->text().isEmpty()) parts << l;
        QCOMPARE(parts.size(), 3);  // machine, tape, pause
        // findChildren does not return the labels by position, and the overlap check compares
        // neighbours, so they are sorted from left to right.
        std::sort(parts.begin(), parts.end(), [](QLabel* a, QLabel* b) { return a->x() < b->x(); });
        for (int k = 0; k < parts.size(); ++k) {
            QLabel* l = parts[k];
            // The room inside the label must be at least the width of its text, otherwise the end
            // would be cut off.
            QVERIFY2(l->contentsRect().width() >= l->fontMetrics().horizontalAdvance(l->text()),
                     qPrintable(l->text()));
            QVERIFY(l->geometry().right() < mainWindow->statusBar()->width());
            if (k > 0) QVERIFY2(parts[k - 1]->geometry().right() < l->x(), qPrintable(l->text()));
        }
        QCOMPARE(mainWindow->statusText(3), QString("Pause"));
        // Tape, pause, language and zoom are put back, since init() covers only the pause.
        TapeUnload(DesktopMachine(), DesktopSession().media, DesktopSession().host);
        SetPause(DesktopSession().pause, DesktopSession().host, false);
        DesktopSession().settings.language = kFrench;
        DesktopSession().settings.zoomWidthPercent = DesktopSession().settings.zoomHeightPercent = 200;
        mainWindow->ApplyLanguage();
        mainWindow->ResizeWindow();
    }

    // The same field serves for both signs and is empty when neither holds. It is read right after
    // SetPause without a refresh, so the change of pause has to update it by itself.
    void statusBarSignsPauseAndMaximumSpeed() {
        SetPause(DesktopSession().pause, DesktopSession().host, false);
        QCOMPARE(mainWindow->statusText(3), QString());
        SetPause(DesktopSession().pause, DesktopSession().host, true);
        QCOMPARE(mainWindow->statusText(3), QString("Pause"));
        SetPause(DesktopSession().pause, DesktopSession().host, false);
        QCOMPARE(mainWindow->statusText(3), QString());
        mainWindow->action(Command::MaximumSpeed)->setChecked(true);
        QVERIFY(mainWindow->statusText(3).startsWith("Vitesse maximale "));
        // The measured speed replaces the first guess within a second.
        QTRY_VERIFY_WITH_TIMEOUT(mainWindow->statusText(3) != QString("Vitesse maximale 100 %"), 3000);
        // The pattern also makes sure that the number is a plain integer, with nothing after the
        // percent sign.
        QVERIFY(QRegularExpression("^Vitesse maximale [0-9]+ %$").match(mainWindow->statusText(3)).hasMatch());
        mainWindow->action(Command::MaximumSpeed)->setChecked(false);
        QCOMPARE(mainWindow->statusText(3), QString());
    }

    void zoomSavedIsTheNormalWindows() {
        DesktopSession().settings.zoomWidthPercent = DesktopSession().settings.zoomHeightPercent = 150;
        mainWindow->ResizeWindow();
        QApplication::processEvents();
        ZoomPercents z = mainWindow->NormalZoom();
        QCOMPARE(z.width, 150);
        QCOMPARE(z.height, 150);
        // Resized by hand: the picture area gives the zoom.
        int chrome = mainWindow->height() - mainWindow->screen()->height();
        // The window is made 1344 wide, with 540 left for the picture once the menu and status bar
        // are taken off. The expected 400 % and 200 % mean that the picture measures 336 by 270 at
        // 100 %.
        mainWindow->resize(672 * 2, 540 + chrome);
        QApplication::processEvents();
        z = mainWindow->NormalZoom();
        QCOMPARE(z.width, 400);
        QCOMPARE(z.height, 200);
        // Maximised: still the normal window's zoom.
        mainWindow->ResizeWindow();
        QApplication::processEvents();
        // The window goes back to the 150 % of the settings first, then to maximised, whose own
        // size must not show in the result.
        mainWindow->showMaximized();
        QApplication::processEvents();
        z = mainWindow->NormalZoom();
        QCOMPARE(z.width, 150);
        QCOMPARE(z.height, 150);
        mainWindow->showNormal();
        DesktopSession().settings.zoomWidthPercent = DesktopSession().settings.zoomHeightPercent = 200;
        mainWindow->ResizeWindow();
    }

    void saveDialogsSaySave() {
        struct Case {
            Command command;
            QFileDialog::AcceptMode mode;
        };
        const Case cases[] = {{Command::SaveScreenshot, QFileDialog::AcceptSave},
                              {Command::SaveSnapshot, QFileDialog::AcceptSave},
                              {Command::RestoreSnapshot, QFileDialog::AcceptOpen},
                              {Command::LoadTape, QFileDialog::AcceptOpen}};
        for (const Case& c : cases) {
            BoxAnswerer boxes;
            // Starts as the opposite of the expected mode, so the test fails if no file dialog was
            // looked at.
            QFileDialog::AcceptMode seen = c.mode == QFileDialog::AcceptSave ? QFileDialog::AcceptOpen
                                                                            : QFileDialog::AcceptSave;
            boxes.answer = [&seen](QWidget* w) {
                if (auto* d = qobject_cast<QFileDialog*>(w)) seen = d->acceptMode();
                // Rejected, so that no file is written or loaded; only the kind of dialog is of
                // interest.
                static_cast<QDialog*>(w)->reject();
            };
            RunCommand(TestDesktop(), c.command);
            QCOMPARE(boxes.seen.size(), 1);
            QCOMPARE(seen, c.mode);
        }
    }

    void aFileThatCannotBeReadIsNamedWithTheCause_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("directory");
        QTest::newRow("missing tape") << "nonexist.k7" << false;
        QTest::newRow("missing SD image") << "nonexist.sd" << false;
        QTest::newRow("missing snapshot") << "nonexist.mrx" << false;
        QTest::newRow("missing text") << "nonexist.txt" << false;
        QTest::newRow("a folder named as a tape") << "folder.k7" << true;
    }
    void aFileThatCannotBeReadIsNamedWithTheCause() {
        QFETCH(QString, name);
        QFETCH(bool, directory);
        const QString path = TestDirectory() + name;
        // Here the path exists but is a folder, so the cause differs from that of the missing
        // files.
        if (directory) QVERIFY(QDir().mkpath(path));
        BoxAnswerer boxes;
        OpenDroppedFile(TestDesktop(), path);
        QCOMPARE(boxes.seen.size(), 1);
        QVERIFY2(boxes.seen[0].text.startsWith(path + "\n"), qPrintable(boxes.seen[0].text));
        // The box's text is the path, a line break and then the cause; one more than the path's
        // length skips the break.
        QString cause = boxes.seen[0].text.mid(path.size() + 1);
        QVERIFY2(cause.contains(directory ? "not a regular file" : "No such file"), qPrintable(cause));
        QVERIFY(boxes.seen[0].title.contains(QString::fromUtf8(Text({"illisible", "cannot be read"}))));
        // A failed opening must leave the machine as it was: no tape loaded and, for the text
        // file, no typing begun.
        QVERIFY(!DesktopMachine().tapeDeck.loaded);
        QCOMPARE(DesktopMachine().typing.state, 0);
    }

    void messageBoxesHoldTheirWholeTitles() {
        // A short text under a long title: the box is widened for the title.
        const QString title = QString::fromUtf8(Text(windowTexts[kConfirmTitle])) + " - " +
                              QString::fromUtf8(Text(kSnapshotLoadedTitle)) + " - korvex99.mrx";
        int boxWidth = 0, titleWidth = 0;
        QTimer poll;
        // Measured from inside the box's event loop, as its width is final only once it is
        // visible; the click then lets ShowPlainBox return.
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            boxWidth = box->width();
            titleWidth = box->fontMetrics().horizontalAdvance(box->windowTitle());
            box->button(QMessageBox::Ok)->click();
        });
        poll.start(10);
        ShowPlainBox("ok", title.toUtf8().constData());
        poll.stop();
        // Both numbers start at 0, so this fails if the timer never met a visible box.
        QVERIFY(titleWidth > 0);
        // The 100 pixels over the title's width leave room for what else the title bar holds.
        QVERIFY2(boxWidth >= titleWidth + 100, qPrintable(QString("%1 < %2").arg(boxWidth).arg(titleWidth)));
    }

    void qtsOwnTextsFollowTheLanguage() {
        DesktopSession().settings.language = kFrench;
        ApplyQtTranslations();
        // A message box takes its button texts when it is made, so each box is built after the
        // translations have been changed. The & that marks the keyboard letter is removed before
        // comparing.
        QMessageBox french(QMessageBox::Question, "t", "x", QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QCOMPARE(french.button(QMessageBox::Cancel)->text().remove('&'), QString("Annuler"));
        QCOMPARE(french.button(QMessageBox::Yes)->text().remove('&'), QString("Oui"));
        DesktopSession().settings.language = kEnglish;
        ApplyQtTranslations();
        QMessageBox english(QMessageBox::Question, "t", "x", QMessageBox::Cancel);
        QCOMPARE(english.button(QMessageBox::Cancel)->text().remove('&'), QString("Cancel"));
        // Later tests expect French texts, so the language and Qt's translations are both set
        // back.
        DesktopSession().settings.language = kFrench;
        ApplyQtTranslations();
    }

    void pauseCommand_data() {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("pausedBefore");
        QTest::addColumn<bool>("pausedAfter");
        QTest::newRow("pauses") << false << false << true;
        QTest::newRow("resumes") << false << true << false;
        QTest::newRow("locked: stays running") << true << false << false;
        QTest::newRow("locked: stays paused") << true << true << true;
    }
    void pauseCommand() {
        QFETCH(bool, locked);
        QFETCH(bool, pausedBefore);
        QFETCH(bool, pausedAfter);
        SetPause(DesktopSession().pause, DesktopSession().host, pausedBefore);
        QCOMPARE(mainWindow->action(Command::Pause)->isChecked(), pausedBefore);
        // The lock is set after the starting state, so that SetPause above brings about the state
        // the row asks for and only the command meets the lock.
        DesktopSession().pause.locked = locked;
        RunCommand(TestDesktop(), Command::Pause);
        QCOMPARE(DesktopSession().pause.paused, pausedAfter);
        QCOMPARE(mainWindow->action(Command::Pause)->isChecked(), pausedAfter);
        // The Pause key does the same.
        SendKey(Qt::Key_Pause, 119, true);
        SendKey(Qt::Key_Pause, 119, false);
        // Unlocked, the key switches back: the first row goes from running to paused by the
        // command and to running again by the key. Locked, neither changes anything.
        QCOMPARE(DesktopSession().pause.paused, locked ? pausedAfter : !pausedAfter);
        QCOMPARE(mainWindow->action(Command::Pause)->isChecked(), DesktopSession().pause.paused);
        DesktopSession().pause.locked = false;
    }

    // Also checks the menu's tick, which has to follow when the pause ends without the menu
    // command.
    void aKeyPressEndsThePause() {
        SetPause(DesktopSession().pause, DesktopSession().host, true);
        SendKey(Qt::Key_A, 30, true);
        QVERIFY(!DesktopSession().pause.paused);
        QVERIFY(!mainWindow->action(Command::Pause)->isChecked());
        SendKey(Qt::Key_A, 30, false);
    }

    void quickKeysWriteNumberedFiles() {
        QDir dir(TestDirectory());
        // The files take the next free number, so old ones are removed for the numbering to start
        // at 01.
        for (const QString& name : dir.entryList({"korvex??.*"})) dir.remove(name);
        BoxAnswerer boxes;
        SendKey(Qt::Key_F12, 88, true);
        SendKey(Qt::Key_F12, 88, true);
        SendKey(Qt::Key_F11, 87, true);
        QVERIFY(QFileInfo(TestDirectory() + "korvex01.bmp").size() > 0);
        QVERIFY(QFileInfo(TestDirectory() + "korvex02.bmp").size() > 0);
        QVERIFY(QFileInfo(TestDirectory() + "korvex01.mrx").size() >= 66349);
        // Pictures and snapshots are numbered apart: the first snapshot is 01 although two
        // pictures already exist.
        QVERIFY(!QFileInfo::exists(TestDirectory() + "korvex02.mrx"));
        QCOMPARE(boxes.seen.size(), 3);  // one report per file
        QVERIFY(boxes.seen[2].text.endsWith("korvex01.mrx"));

        // F8 restores it: a RAM byte changed after the snapshot comes back.
        uint8_t kept = DesktopMachine().ram[0x2000];
        // Inverting the bits gives a value that surely differs from the saved one, so the
        // comparison cannot pass unless the snapshot was loaded.
        DesktopMachine().ram[0x2000] = static_cast<uint8_t>(kept ^ 0xFF);
        SendKey(Qt::Key_F8, 66, true);
        QCOMPARE(DesktopMachine().ram[0x2000], kept);
    }
};

static QObject* MakeMainWindowTest() { return new MainWindowTest; }
// The harness writes the settings file and runs StartUp, so the tests find mainWindow in place and
// the default settings, such as French and a zoom of 200 %.
static DesktopSuiteRegistration mainWindowSuite({"main_window", MakeMainWindowTest, true, true});

#include "main_window_test.moc"
