// The tape unit window against tapes built here: counter, name line,
// listing, the wind and step buttons, the two check boxes, load and unload,
// and a window without its picture.
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "core/settings/settings.h"
#include "core/shell/snapshot.h"
#include "core/keyboard/typing.h"
#include "core/machine/machine.h"
#include "core/storage/storage_hooks.h"
#include "core/storage/tape_deck.h"
#include "desktop/app.h"
#include "desktop/main_window.h"
#include "desktop/snapshot_commands.h"
#include "desktop/windows/settings_dialog.h"
#include "desktop/windows/tape_window.h"
#include "desktop/windows/window_support.h"
#include "desktop_test.h"

namespace {
// A program header as the ROM writes it: 10 x D3, type, name ending with 0
// by byte 17, and the data block's 10 x D6 at +32 (cut at the tape's end).
void PutHeader(QByteArray& tape, int at, uint8_t type, const char* name) {
    // These bytes are what the listing looks for: a run of D3, the type byte, the name, and a run
    // of D6 that starts 32 bytes after the header.
    for (int k = 0; k < 10; ++k) tape[at + k] = char(0xD3);
    tape[at + 10] = char(type);
    // Bytes 11 to 17 are cleared first and at most six characters are copied, so byte 17 stays 0
    // and ends even a name of full length such as ABCDEF.
    for (int k = 0; k < 7; ++k) tape[at + 11 + k] = 0;
    for (int k = 0; name[k] && k < 6; ++k) tape[at + 11 + k] = name[k];
    // The bound keeps the write inside the tape. For the header at 1165 the run starts at 1197, so
    // only three of its ten bytes fit into 1200.
    for (int k = 0; k < 10 && at + 32 + k < tape.size(); ++k) tape[at + 32 + k] = char(0xD6);
}

// Long enough for two full wind steps of 512 bytes and a remainder; the status bar therefore shows
// its length as 1200 / 512 = 0002.
constexpr int kTapeLength = 1200;

QByteArray KnownTape() {
    QByteArray tape(kTapeLength, '\x00');
    PutHeader(tape, 0, 0x01, "ABCDEF");
    PutHeader(tape, 1000, 0x80, "HELLO");
    // Its data sync would run past the end: not a program.
    PutHeader(tape, 1165, 0x20, "LOST");
    return tape;
}

// Set by LoadKnownTape and kept at file level so that the lambda answering the file dialog can
// read it without a capture.
QString knownPath;

// A null image, put in place of the real picture source to make the window open without one.
QImage NoPicture() { return QImage(); }

// Writes the file anew each time, so a recording made by an earlier case cannot alter the known
// tape, and loads it the way a file dropped on the window is loaded.
void LoadKnownTape() {
    knownPath = TestDirectory() + "known.k7";
    QFile f(knownPath);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(KnownTape());
    f.close();
    OpenDroppedFile(TestDesktop(), knownPath);
    QVERIFY(DesktopMachine().tapeDeck.loaded);
}

// Opens the window through its menu command and returns the one the main window holds. With a
// window already open it returns that same one.
TapeWindow* OpenWindow() {
    RunCommand(TestDesktop(), Command::TapeUnit);
    return mainWindow->tools().tape();
}
}  // namespace

class TapeWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Puts back the picture source as well, since the case without a picture replaces it and does
    // not restore it itself.
    void init() {
        DesktopSession().settings.language = kFrench;
        tapePictureSource = DrawTapePicture;
    }
    // Runs after failed cases too. The main window's pointer may clear only once events have run,
    // so it is polled; otherwise the next case could find the old window.
    void cleanup() {
        if (TapeWindow* tape = mainWindow->tools().tape()) tape->close();
        QTRY_VERIFY(!mainWindow->tools().tape());
    }

    void emptyDeck_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::newRow("French") << int(kFrench) << "Pas de cassette" << " KORVEX - Magnétophone";
        QTest::newRow("English") << int(kEnglish) << "Tape unit is empty" << " KORVEX - Tape unit";
    }
    void emptyDeck() {
        QFETCH(int, language);
        QFETCH(QString, name);
        QFETCH(QString, title);
        // The deck outlives a case, so a tape left by an earlier one is taken out first.
        if (DesktopMachine().tapeDeck.loaded) TapeUnload(DesktopMachine(), DesktopSession().media, DesktopSession().host);
        // Set before the window opens, so that its title and captions are made in this language.
        DesktopSession().settings.language = static_cast<Language>(language);
        TapeWindow* w = OpenWindow();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), title);
        QCOMPARE(w->counterText(), QString("0000"));
        QCOMPARE(w->nameText(), name);
        QVERIFY(w->listingLines().isEmpty());
        QVERIFY(!w->writeEnabledBox()->isChecked());  // a fresh start protects the tape
        QCOMPARE(w->actualSpeedBox()->text(), language == kEnglish ? QString("Actual speed") : QString("Vitesse réelle"));
        QVERIFY(w->hasPicture());
    }

    void listingOfAKnownTape() {
        LoadKnownTape();
        TapeWindow* w = OpenWindow();
        QCOMPARE(w->nameText(), QString("known.k7"));
        // Offsets in units of 500 bytes, the type byte in hexadecimal.
        QCOMPARE(w->listingLines(), QStringList({"0000 : ABCDEF\t01", "0002 : HELLO\t80"}));
        // The same position reads differently in the two places: 1000 / 500 = 2 in the listing,
        // 1000 / 512 = 1 on the counter.
        TapeSeek(DesktopMachine(), DesktopSession().host, 1000);
        QCOMPARE(w->counterText(), QString("0001"));  // the counter counts 512 bytes
    }

    // A step moves 512 bytes and is held within the tape: 1100 + 512 would be 1612 and stops at
    // 1200, 100 - 512 stops at 0, and 1000 - 512 gives 488.
    void windAndStepButtons_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("position");
        QTest::newRow(">> steps 512") << 0 << ">>" << 512;
        QTest::newRow(">> near the end stops at the length") << 1100 << ">>" << kTapeLength;
        QTest::newRow("<< at 100 goes to 0") << 100 << "<<" << 0;
        QTest::newRow("<< steps back 512") << 1000 << "<<" << 488;
        QTest::newRow("|< rewinds") << 700 << "|<" << 0;
        QTest::newRow(">| winds to the end") << 0 << ">|" << kTapeLength;
    }
    void windAndStepButtons() {
        QFETCH(int, start);
        QFETCH(QString, button);
        QFETCH(int, position);
        LoadKnownTape();
        TapeWindow* w = OpenWindow();
        TapeSeek(DesktopMachine(), DesktopSession().host, start);
        QPushButton* clicked = nullptr;
        // The button is looked up by its caption, so the row also proves that the caption and the
        // movement belong together.
        for (QPushButton* b : {w->toStartButton(), w->toEndButton(), w->stepBackButton(), w->stepForwardButton()})
            if (b->text() == button) clicked = b;
        QVERIFY(clicked);
        clicked->click();
        QCOMPARE(int(DesktopMachine().tapeDeck.position), position);
        // Whole units of 512 in four digits: position 1200 gives "0002", 488 gives "0000".
        QString counter = QString("%1").arg(position / 512, 4, 10, QChar('0'));
        QCOMPARE(w->counterText(), counter);
        // The status bar follows each command.
        QCOMPARE(mainWindow->statusText(1), counter + "/0002 (R) known.k7");
    }

    void checkBoxes() {
        LoadKnownTape();
        TapeWindow* w = OpenWindow();
        QVERIFY(DesktopMachine().config.tapeWriteProtect);
        // The box says "write enabled", the opposite of the setting behind it: checking it clears
        // tapeWriteProtect and turns the (R) in the status bar into (W).
        w->writeEnabledBox()->click();
        QVERIFY(!DesktopMachine().config.tapeWriteProtect);
        QCOMPARE(mainWindow->statusText(1), QString("0000/0002 (W) known.k7"));
        w->writeEnabledBox()->click();
        QVERIFY(DesktopMachine().config.tapeWriteProtect);
        // The starting value is read, not assumed, so the case tests the toggle whichever way the
        // setting stands.
        bool speed = DesktopMachine().config.tapeActualSpeed;
        w->actualSpeedBox()->click();
        QCOMPARE(DesktopMachine().config.tapeActualSpeed, !speed);
        w->actualSpeedBox()->click();
        QCOMPARE(DesktopMachine().config.tapeActualSpeed, speed);

        // The settings dialog's Apply refreshes the boxes.
        SettingsDialog d(TestDesktop(), mainWindow);
        // The dialog has its own pair of boxes for the same settings. After its Apply the tape
        // window, open all the while, has to show the new state.
        d.writeEnabledBox()->setChecked(true);
        d.actualSpeedBox()->setChecked(true);
        d.applyButton()->click();
        QVERIFY(w->writeEnabledBox()->isChecked());
        QVERIFY(w->actualSpeedBox()->isChecked());
        QVERIFY(!DesktopMachine().config.tapeWriteProtect);
        DesktopMachine().config.tapeActualSpeed = false;
    }

    void unloadAndLoad() {
        LoadKnownTape();
        TapeWindow* w = OpenWindow();
        w->unloadButton()->click();
        QVERIFY(!DesktopMachine().tapeDeck.loaded);
        QCOMPARE(w->nameText(), QString("Pas de cassette"));
        QVERIFY(w->listingLines().isEmpty());
        QCOMPARE(mainWindow->statusText(1), QString());
        QVERIFY(!mainWindow->action(Command::UnloadTape)->isEnabled());
        // Load asks for the file, after which the deck takes it.
        BoxAnswerer boxes;
        boxes.answer = [](QWidget* d) {
            if (auto* files = qobject_cast<QFileDialog*>(d)) {
                files->selectFile(knownPath);
                // accept() is protected in QFileDialog but public in QDialog. The call is virtual,
                // so the file dialog's own version still runs.
                static_cast<QDialog*>(files)->accept();
            }
        };
        w->loadButton()->click();
        QCOMPARE(boxes.seen.size(), 1);
        QVERIFY(DesktopMachine().tapeDeck.loaded);
        QCOMPARE(w->nameText(), QString("known.k7"));
        QCOMPARE(w->listingLines().size(), 2);
        // A newly loaded tape starts at its beginning.
        QCOMPARE(w->counterText(), QString("0000"));
        QVERIFY(mainWindow->action(Command::UnloadTape)->isEnabled());
        QVERIFY(mainWindow->statusText(1).endsWith("known.k7"));
    }

    void aRestoredSnapshotsTapeShows() {
        LoadKnownTape();
        // 1100 is neither the start nor the end, so the counter can show that the snapshot brings
        // back the position too: 1100 / 512 = 2.
        TapeSeek(DesktopMachine(), DesktopSession().host, 1100);
        QString snapshot = TestDirectory() + "with-tape.mrx";
        QVERIFY(SnapshotWrite(DesktopSession(), QFile::encodeName(snapshot).constData()));
        // Another tape in the deck, the window open on it.
        QString other = TestDirectory() + "other.k7";
        QFile f(other);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 600 bytes of one value contain no header, so the listing is empty and cannot be mistaken
        // for that of the known tape.
        f.write(QByteArray(600, '\x55'));
        f.close();
        OpenDroppedFile(TestDesktop(), other);
        TapeWindow* w = OpenWindow();
        QCOMPARE(w->nameText(), QString("other.k7"));
        QVERIFY(w->listingLines().isEmpty());
        // The window stays open across the restore: what it shows next has to come from a refresh,
        // not from opening it again.
        QVERIFY(RestoreSnapshotFrom(TestDesktop(), QFile::encodeName(snapshot).constData(), false));
        QCOMPARE(w->listingLines(), QStringList({"0000 : ABCDEF\t01", "0002 : HELLO\t80"}));
        QCOMPARE(w->counterText(), QString("0002"));
        QVERIFY(w->nameText() != QString("other.k7"));
        // The status text reads counter, mark, name. section(' ', 2) drops the first two parts and
        // keeps the rest, even if the name contains blanks.
        QCOMPARE(w->nameText(), mainWindow->statusText(1).section(' ', 2));
    }

    void missingPictureStillWorks() {
        LoadKnownTape();
        // Replaced before the window opens, because the missing picture is reported while it
        // opens. The BoxAnswerer has to be waiting by then as well.
        tapePictureSource = NoPicture;
        BoxAnswerer boxes;
        TapeWindow* w = OpenWindow();
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].text, QString::fromUtf8(Text(kTapePictureFailed)));
        QCOMPARE(boxes.seen[0].title, QString("Error"));
        QVERIFY(!w->hasPicture());
        QCOMPARE(w->listingLines().size(), 2);
        TapeSeek(DesktopMachine(), DesktopSession().host, 0);
        // One step from 0 reaches 512, which the counter shows as 0001: the controls work without
        // the picture.
        w->stepForwardButton()->click();
        QCOMPARE(w->counterText(), QString("0001"));
    }

    void oneWindowAtATime() {
        TapeWindow* first = OpenWindow();
        TapeWindow* second = OpenWindow();
        QCOMPARE(first, second);
        int count = 0;
        // Equal pointers would not reveal a second window that the main window no longer holds, so
        // the application's top-level windows are counted too.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TapeWindow*>(w)) ++count;
        QCOMPARE(count, 1);
    }

    void returnAndEscapeLeaveItOpenAndHooksGoQuietOnceClosed() {
        TapeWindow* w = OpenWindow();
        // In a QDialog, Escape closes and Return or Enter presses the default button. Neither may
        // close this window; the events are then run so that a delayed close would show.
        for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) QTest::keyClick(w, Qt::Key(key));
        QCoreApplication::processEvents();
        QCOMPARE(mainWindow->tools().tape(), w);
        w->close();
        QTRY_VERIFY(!mainWindow->tools().tape());
        // The deck's refreshes with the window closed do nothing.
        LoadKnownTape();
        TapeSeek(DesktopMachine(), DesktopSession().host, 600);
        // A window opened afterwards takes its counter from the deck: position 600 gives 0001,
        // although no window was there to see the move.
        QVERIFY(OpenWindow());
        QCOMPARE(mainWindow->tools().tape()->counterText(), QString("0001"));
    }

    void theListingFollowsASave() {
        QString blank = TestDirectory() + "blank.k7";
        QFile f(blank);
        // Opening for writing and closing at once leaves a file of zero bytes, which the deck
        // still has to accept as a tape.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        OpenDroppedFile(TestDesktop(), blank);
        QVERIFY(DesktopMachine().tapeDeck.loaded);
        TapeWindow* w = OpenWindow();
        w->writeEnabledBox()->click();  // REC
        QVERIFY(!DesktopMachine().config.tapeWriteProtect);
        QVERIFY(w->listingLines().isEmpty());
        // The text is typed into the emulated machine: a one-line program and the command that
        // saves it, each ended by a carriage return.
        LoadTypingText(DesktopMachine(), "10 REM\rCSAVE \"NEW1\"\r");
        DesktopMachine().typing.state = 1;
        // The emulation types and records while this macro runs the event loop, for at most 20
        // seconds. It ends as soon as the listing shows one entry, with no command to refresh it.
        QTRY_VERIFY_WITH_TIMEOUT(w->listingLines().size() == 1, 20000);
        // Only the part before the tab is compared, so the type byte is left open.
        QCOMPARE(w->listingLines().first().section('\t', 0, 0), QString("0000 : NEW1"));
        w->writeEnabledBox()->click();
        QVERIFY(DesktopMachine().config.tapeWriteProtect);
    }

    // Normal size and maximised: the picture at a whole factor, no control
    // over it, every caption whole. Both are saved for a person to look at.
    void layoutHoldsItsShape_data() {
        QTest::addColumn<bool>("maximised");
        QTest::addColumn<int>("language");
        QTest::newRow("normal, French") << false << int(kFrench);
        QTest::newRow("maximised, French") << true << int(kFrench);
        QTest::newRow("normal, English") << false << int(kEnglish);
        QTest::newRow("maximised, English") << true << int(kEnglish);
    }
    void layoutHoldsItsShape() {
        QFETCH(bool, maximised);
        QFETCH(int, language);
        DesktopSession().settings.language = static_cast<Language>(language);
        LoadKnownTape();
        TapeWindow* w = OpenWindow();
        if (maximised) w->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // Maximising may take effect later than the call. The wait ends when the window is wider
        // than twice the picture, 600 pixels.
        if (maximised) QTRY_VERIFY(w->width() > DrawTapePicture().width() * 2);
        QCoreApplication::processEvents();
        QRect picture = w->pictureRect();
        QSize own = DrawTapePicture().size();
        QVERIFY(picture.width() % own.width() == 0 && picture.width() / own.width() >= 1);
        // Compares the proportions by cross-multiplying, which avoids rounding: for 600 x 220 both
        // sides are 66000.
        QCOMPARE(picture.height() * own.width(), picture.width() * own.height());
        QVERIFY(w->rect().contains(picture));
        // A control added to or removed from the window needs this number changed with it.
        QCOMPARE(w->controls().size(), 11);
        for (QWidget* c : w->controls()) {
            // Controls may sit inside nested containers, so their corners are converted to window
            // coordinates before they are compared with the picture.
            QRect at(c->mapTo(w, QPoint(0, 0)), c->size());
            QVERIFY2(!at.intersects(picture), qPrintable(c->metaObject()->className() + QString(" over the picture")));
            if (auto* b = qobject_cast<QAbstractButton*>(c)) {
                QVERIFY2(!b->text().isEmpty(), qPrintable(QString("a %1 has no caption").arg(c->metaObject()->className())));
                // A button narrower than its size hint has no room for its whole caption; the
                // check matters in both languages, as the captions differ in length.
                QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->text() + " is cut"));
            }
        }
        QString name = QString("tape-window-%1-%2.png")
                           .arg(maximised ? "maximised" : "normal", language == kEnglish ? "en" : "fr");
        // The name carries size and language, so the four rows write four separate files.
        QString path = QString::fromUtf8(KORVEX_TEST_OUTPUT) + "/" + name;
        QVERIFY(w->grab().save(path));
        qInfo("screenshot for a person to look at: %s", qPrintable(path));
    }

    void pictureIsDrawn() {
        QImage picture = DrawTapePicture();
        QCOMPARE(picture.size(), QSize(300, 110));
        // Not a plain fill: the body, the cassette and the reels differ.
        QSet<QRgb> colours;
        // A grid of every seventh column and every fifth row is dense enough to meet the separate
        // parts of the drawing without reading each pixel.
        for (int y = 0; y < picture.height(); y += 5)
            for (int x = 0; x < 300; x += 7) colours.insert(picture.pixel(x, y));
        QVERIFY(colours.size() > 8);
    }
};

static QObject* MakeTapeWindowTest() { return new TapeWindowTest; }
static DesktopSuiteRegistration tapeWindowSuite({"tape_window", MakeTapeWindowTest, true, true});

#include "tape_window_test.moc"
#include "tests/support/desktop_record.h"
#include "desktop/window_texts.h"
