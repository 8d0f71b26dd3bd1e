// The keyboard mapping window: assigning PC keys with the "already in use"
// question, the default values button and OK against the key map and korvex.key,
// the menu items it grays, and keys that no shortcut or focus move may take.
#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QtTest>

#include "core/keyboard/key_map.h"
#include "core/keyboard/key_names.h"
#include "desktop/window_texts.h"
#include "desktop/windows/key_button.h"
#include "desktop/windows/key_map_window.h"
#include "desktop/windows/keyboard_sim_window.h"
#include "tests/desktop_tools/tool_test_support.h"

namespace {
// Sends widget events to the key map window and compares the session's live key map, the window's
// fields and the saved file with what each event should cause. Before each test a fresh machine
// and main window are built; a test then opens the window, selects an on-screen key and offers it
// a PC key. Assignments land in the session map at the key press, so tests read it there without
// pressing OK. Where a question box may come, its answer is armed before the key press, because
// the modal box holds up the press until a timer answers it.
constexpr int kKeyA = 22;
constexpr int kKeyQ = 35;

// A host key press as the platform delivers it: X11 key code = evdev + 8,
// and evdev numbers the keys in set-1 order.
void PressHostKey(QWidget* target, int setOneCode) {
    // The Qt key is unknown, so the window can identify the key only by its native scan code:
    // set-1 code 0x10 (16) travels as 24.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, static_cast<quint32>(setOneCode + 8), 0, 0);
    // sendEvent returns after the handler has run, including a box opened and answered inside it,
    // so callers can check the result on the next line.
    QApplication::sendEvent(target, &press);
}
}  // namespace

class KeyMapWindowTest : public QObject {
    Q_OBJECT

    ToolTestMachine machineSetUp;
    // Set by Open and cleared in cleanup. After a close it must not be used until Open has fetched
    // it again, as the window may be gone.
    KeyMapWindow* w = nullptr;

    // Whatever the window should start from, such as the language or a preset map entry, is put in
    // the session before this call.
    void Open() {
        mainWindow->tools().Open(Command::KeyMap);
        w = mainWindow->tools().keyMap();
        QVERIFY(w);
    }
    // The same key index serves button(), keyMap.pcKey[] and keyTable[], so one constant selects a
    // key and finds its entry.
    void Select(int key) { QTest::mouseClick(w->button(key), Qt::LeftButton); }
    // Field 501 shows the selected key's matrix code in hex, 502 the PC key code as three hex
    // digits, 503 the PC key's name. All are read as displayed text.
    QString Field(int id) { return w->field(id)->text(); }

private slots:
    void init() {
        machineSetUp.SetUp();
    }
    // The window is reached through mainWindow, so it is closed before TearDown deletes that. A
    // test may have closed it already, hence the null check. Deferred deletions are flushed by
    // hand because no event loop is running here to do it.
    void cleanup() {
        if (KeyMapWindow* open = mainWindow->tools().keyMap()) open->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        w = nullptr;
        machineSetUp.TearDown();
    }

    void KeyAlreadyHeldByTheSelectedKey_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("words");
        QTest::newRow("French") << int(kFrench) << QString::fromUtf8("déjà utilisée");
        QTest::newRow("English") << int(kEnglish) << QString("already in use");
    }
    // The question comes even when the key pressed is the one the selected key already has.
    void KeyAlreadyHeldByTheSelectedKey() {
        QFETCH(int, language);
        QFETCH(QString, words);
        DesktopSession().settings.language = static_cast<Language>(language);
        Open();
        Select(kKeyA);
        QVERIFY(w->button(kKeyA)->ShowsPressed());  // the selected key is drawn pressed
        QCOMPARE(Field(501), QString("17"));
        auto seen = AnswerNextBox(QMessageBox::Ok);
        PressHostKey(w, 0x10);  // the default PC key of "A"
        QVERIFY(seen->shown);
        QVERIFY2(seen->text.contains("17h (A)") && seen->text.contains(words), qPrintable(seen->text));
        QCOMPARE(seen->title, QString::fromUtf8(Text(windowTexts[kWarningTitle])));
        // With another holder, OK sets the holder's entry to 0. Here holder and selected key are
        // the same, so the entry must still be 0x010 afterwards.
        QCOMPARE(DesktopSession().keyMap.pcKey[kKeyA], 0x010);
        QCOMPARE(Field(502), QString("010"));
    }

    // OK moves 0x010 from A to Q and leaves A with 0, no PC key. Cancel leaves both at their
    // defaults, 0x010 and 0x01E.
    void KeyHeldByAnotherKey_data() {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<int>("mapA");
        QTest::addColumn<int>("mapQ");
        QTest::newRow("OK") << true << 0 << 0x010;
        QTest::newRow("Cancel") << false << 0x010 << 0x01E;
    }
    void KeyHeldByAnotherKey() {
        QFETCH(bool, confirm);
        QFETCH(int, mapA);
        QFETCH(int, mapQ);
        Open();
        Select(kKeyQ);
        auto seen = AnswerNextBox(confirm ? QMessageBox::Ok : QMessageBox::Cancel);
        PressHostKey(w, 0x10);
        QVERIFY(seen->shown);
        QVERIFY2(seen->text.contains("17h (A)"), qPrintable(seen->text));
        QCOMPARE(DesktopSession().keyMap.pcKey[kKeyA], mapA);
        QCOMPARE(DesktopSession().keyMap.pcKey[kKeyQ], mapQ);
        // The field must follow the map and not the key pressed: after Cancel it reads 01e,
        // although 0x10 was offered.
        QCOMPARE(Field(502), QString::asprintf("%03x", mapQ));
    }

    void FreeKeyIsAssignedWithoutQuestion() {
        Open();
        Select(kKeyDelta);
        // Armed with Cancel on purpose: an unexpected question would refuse the assignment as well
        // as set shown.
        auto seen = AnswerNextBox(QMessageBox::Cancel);
        PressHostKey(w, 0x03F);  // F5, held by no key
        QCOMPARE(DesktopSession().keyMap.pcKey[kKeyDelta], 0x03F);
        QCOMPARE(Field(501), QString("ff"));
        QCOMPARE(Field(502), QString("03f"));
        QCOMPARE(Field(503), QString::fromUtf8(KeyName(0x03F)));
        // The poll looks every 10 ms, so 50 ms gives it several chances to catch a late box.
        // TearDown ends the poll, which is still waiting.
        QTest::qWait(50);
        QVERIFY(!seen->shown);
    }

    void KeyInfoTexts_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("pcKey");
        QTest::addColumn<QString>("name");
        QTest::newRow("not emulated") << kKeyA << 0 << "not emulated";
        QTest::newRow("no name") << kKeyA << 0x0FF << "key text unknown";
        QTest::newRow("joystick") << 63 << 0x04C << "Keypad 5";
    }
    void KeyInfoTexts() {
        QFETCH(int, key);
        QFETCH(int, pcKey);
        QFETCH(QString, name);
        // Written to the map directly, so the texts checked come from selecting the key, with no
        // key press involved.
        DesktopSession().keyMap.pcKey[key] = pcKey;
        Open();
        Select(key);
        QCOMPARE(Field(503), name);
        QCOMPARE(Field(501), QString::asprintf("%02x", keyTable[key].matrixCode));
    }

    void BackgroundClickKeepsSelectedKey() {
        Open();
        Select(kKeyQ);
        // A point 3 pixels in from the bottom right corner, expected to be bare background.
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(w->width() - 3, w->height() - 3));
        // The click empties the display and releases the drawn key, yet the window still remembers
        // which key was selected.
        QVERIFY(Field(501).isEmpty());
        QVERIFY(!w->button(kKeyQ)->ShowsPressed());
        PressHostKey(w, 0x03F);
        QCOMPARE(DesktopSession().keyMap.pcKey[kKeyQ], 0x03F);  // the next key press still assigns to it
    }

    void DefaultValuesDeleteFileEvenWhenCancelled() {
        // A file of the right size is put in place so that its removal can be seen; the changed
        // entry below does the same for the map.
        TempDir::Write(kKeyMapFile, std::vector<uint8_t>(kKeyMapFileBytes, 0));
        DesktopSession().keyMap.pcKey[kKeyA] = 0x03F;
        Open();
        w->defaultButton()->click();
        // The button acts at once on both the file and the live map. The later Cancel brings
        // neither back.
        QVERIFY(!TempDir::Exists(kKeyMapFile));
        QVERIFY(KeyMapIsDefault(DesktopSession().keyMap));
        QVERIFY(Field(501).isEmpty());
        w->cancelButton()->click();
        QVERIFY(!TempDir::Exists(kKeyMapFile));
    }

    void OkWritesOnlyAChangedMap_data() {
        QTest::addColumn<bool>("changed");
        QTest::newRow("defaults") << false;
        QTest::newRow("changed") << true;
    }
    void OkWritesOnlyAChangedMap() {
        QFETCH(bool, changed);
        Open();
        if (changed) {
            Select(kKeyQ);
            PressHostKey(w, 0x03F);
        }
        w->okButton()->click();
        // After OK the window may be deleted or only hidden; either counts as closed.
        QVERIFY(!mainWindow->tools().keyMap() || !mainWindow->tools().keyMap()->isVisible());
        const std::vector<uint8_t> file = TempDir::Read(kKeyMapFile);
        if (!changed) {
            QVERIFY(!TempDir::Exists(kKeyMapFile));
            return;
        }
        QCOMPARE(file.size(), size_t(kKeyMapFileBytes));
        // Each key takes four bytes, low byte first: Q, key 35, starts at byte 140, which holds
        // 0x3F, and byte 141 holds 0. A, key 22, starts at byte 88 and keeps 0x10.
        QCOMPARE(file[kKeyQ * 4], uint8_t(0x3F));
        QCOMPARE(file[kKeyQ * 4 + 1], uint8_t(0));
        QCOMPARE(file[kKeyA * 4], uint8_t(0x10));
    }

    // Cancel neither rolls back the assignment made at the key press nor writes it to the file.
    void CancelKeepsLiveChanges() {
        Open();
        Select(kKeyQ);
        PressHostKey(w, 0x03F);
        w->cancelButton()->click();
        QCOMPARE(DesktopSession().keyMap.pcKey[kKeyQ], 0x03F);
        QVERIFY(!TempDir::Exists(kKeyMapFile));
    }

    void MenuItemsGrayedWhileOpen() {
        Open();
        QVERIFY(!machineSetUp.window->action(Command::Settings)->isEnabled());
        QVERIFY(!machineSetUp.window->action(Command::KeyMap)->isEnabled());
        w->close();
        // Checked with no deferred deletion flushed in between, so the items must come back at the
        // close itself.
        QVERIFY(machineSetUp.window->action(Command::Settings)->isEnabled());
        QVERIFY(machineSetUp.window->action(Command::KeyMap)->isEnabled());
    }

    void KeyboardSimulationKeepsItemsGrayed() {
        mainWindow->tools().Open(Command::SimulateKeyboard);
        QVERIFY(mainWindow->tools().keyboardSim());
        Open();
        w->close();
        QVERIFY(!machineSetUp.window->action(Command::Settings)->isEnabled());  // the simulation still grays them
        QVERIFY(!machineSetUp.window->action(Command::KeyMap)->isEnabled());
        // cleanup closes only the key map window, so the simulation is closed here, while its
        // owner still exists.
        if (KeyboardSimWindow* sim = mainWindow->tools().keyboardSim()) sim->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void ReopeningKeepsSelectedKey() {
        Open();
        Select(kKeyQ);
        w->close();
        // Carries out a pending deletion of the closed window, so the selection has to outlive the
        // window object.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Open();
        QVERIFY(Field(501).isEmpty());
        PressHostKey(w, 0x03F);
        QCOMPARE(DesktopSession().keyMap.pcKey[kKeyQ], 0x03F);
    }

    // The keys KORVEX keeps (the hint names them) map nothing, even while
    // this window has the keyboard.
    void KorvexKeysMapNothing_data() {
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<int>("evdev");
        QTest::newRow("F10") << int(Qt::Key_F10) << 68;
        // Scan code 63 is 0x3F, the code that maps when it comes with an unknown Qt key, as at the
        // end of this test. What holds F5 back is therefore its Qt key, not its scan code.
        QTest::newRow("F5") << int(Qt::Key_F5) << 63;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << 1;
        QTest::newRow("Pause") << int(Qt::Key_Pause) << 119;
        QTest::newRow("Page Down") << int(Qt::Key_PageDown) << 109;
    }
    void KorvexKeysMapNothing() {
        QFETCH(int, qtKey);
        QFETCH(int, evdev);
        Open();
        Select(kKeyA);
        const int before = DesktopSession().keyMap.pcKey[kKeyA];
        QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, static_cast<quint32>(evdev + 8), 0, 0);
        QApplication::sendEvent(w, &press);
        QCOMPARE(DesktopSession().keyMap.pcKey[kKeyA], before);
        // The key must not close the window either, which matters most for Escape.
        QVERIFY(mainWindow->tools().keyMap() && mainWindow->tools().keyMap()->isVisible());
        // An ordinary key still maps.
        QKeyEvent other(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, static_cast<quint32>(0x03F + 8), 0, 0);
        QApplication::sendEvent(w, &other);
        QCOMPARE(DesktopSession().keyMap.pcKey[kKeyA], 0x03F);
    }

    // The fire buttons show their caption, large enough to read. The window
    // is saved for a person to look at.
    void FireButtonsShowTheirCaption() {
        for (Language language : {kFrench, kEnglish}) {
            DesktopSession().settings.language = language;
            Open();
            QVERIFY(QTest::qWaitForWindowExposed(w));
            for (int key : {kKeyFirstJoystick + 4, kKeyFirstJoystick + 10}) {
                QAbstractButton* fire = w->button(key);
                QVERIFY(fire);
                QCOMPARE(fire->text(), QString(language == kEnglish ? "FIRE" : "TIR"));
                QFont readable = fire->font();
                readable.setBold(true);
                readable.setPixelSize(8);
                // The caption in bold 8-pixel type must leave 4 pixels of the width free: a button
                // 30 wide allows a text of 26.
                QVERIFY2(QFontMetrics(readable).horizontalAdvance(fire->text()) <= fire->width() - 4 &&
                             fire->height() >= 12,
                         qPrintable(QString("%1 x %2").arg(fire->width()).arg(fire->height())));
                // The caption is drawn: light ink on the red key.
                QImage shot = fire->grab().toImage();
                // Pure red has a qGray of 87, well under the limit of 180, so the key's own colour
                // is not counted as ink.
                int light = 0;
                for (int y = 0; y < shot.height(); ++y)
                    for (int x = 0; x < shot.width(); ++x)
                        if (qGray(shot.pixel(x, y)) > 180) ++light;
                QVERIFY(light > 10);
            }
            QString path = QString::fromUtf8(KORVEX_BINARY_DIR "/tests/desktop_tools/key-map-window-%1.png")
                               .arg(language == kEnglish ? "en" : "fr");
            QVERIFY(w->grab().save(path));
            qInfo("screenshot for a person to look at: %s", qPrintable(path));
            w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        DesktopSession().settings.language = kFrench;
    }

    void NoShortcutOrTabTakesTheKeys() {
        machineSetUp.window->show();  // shortcuts of hidden windows are off anyway
        Open();
        w->activateWindow();
        w->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(w));
        int fired = 0;
        QShortcut tab(QKeySequence(Qt::Key_Tab), machineSetUp.window);
        // An application-wide shortcut can fire from whichever window is active, so these two
        // really compete with the key map window for Tab and F5.
        tab.setContext(Qt::ApplicationShortcut);
        QShortcut f5(QKeySequence(Qt::Key_F5), machineSetUp.window);
        f5.setContext(Qt::ApplicationShortcut);
        connect(&tab, &QShortcut::activated, [&fired] { ++fired; });
        connect(&f5, &QShortcut::activated, [&fired] { ++fired; });
        QWidget* focused = QApplication::focusWidget();
        // keyClick offers the key to the shortcuts before the widget, which PressHostKey's plain
        // sendEvent does not; only this way can a shortcut take it.
        QTest::keyClick(w, Qt::Key_Tab);
        QTest::keyClick(w, Qt::Key_F5);
        QTest::keyClick(w, Qt::Key_Space);
        QCOMPARE(fired, 0);
        QCOMPARE(QApplication::focusWidget(), focused);
        QVERIFY(mainWindow->tools().keyMap() && mainWindow->tools().keyMap()->isVisible());  // Space pressed no button
    }
};

QTEST_MAIN(KeyMapWindowTest)
#include "key_map_window_test.moc"
