// The settings dialog: its buttons, the defaults, OK and Apply through the
// core's rules, the restart confirmation, and the main window after a
// language change.
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QtTest>

#include "core/machine/machine.h"
#include "core/settings/settings.h"
#include "core/shell/rewind.h"
#include "core/shell/settings_file.h"
#include "desktop/window_texts.h"
#include "desktop/app.h"
#include "desktop/main_window.h"
#include "desktop/screen_view.h"
#include "desktop/windows/keyboard_sim_window.h"
#include "desktop/windows/settings_dialog.h"
#include "desktop_test.h"

namespace {
// Takes the expected caption from the menu table itself, so a reworded entry does not break the
// cases that compare captions.
QString Menu(Command command, Language language) {
    return QString::fromUtf8(TextIn(MenuItemOf(command)->text, language));
}

// The title text is a format string that takes the version. The buffer named version ends up
// holding the whole title, cut at 255 bytes if it were longer.
QString MainTitle(Language language) {
    char version[256];
    std::snprintf(version, sizeof version, TextIn(windowTexts[kWindowTitle], language), versionText);
    return QString::fromUtf8(version);
}

// Qt's own texts at once in the language in force: a box's standard
// buttons, a key's name, and the rewind command's shortcut in the menu.
void QtTextsAre(const QString& cancel, const QString& yes, const QString& escape, const QString& rewind) {
    // The box is never shown: its standard buttons get their texts when it is built, so it has to
    // be built after the language change under test.
    QMessageBox box(QMessageBox::Question, "t", "x", QMessageBox::Yes | QMessageBox::Cancel);
    // The ampersand marks the mnemonic letter in a caption and is taken out before the comparison.
    QCOMPARE(box.button(QMessageBox::Cancel)->text().remove('&'), cancel);
    QCOMPARE(box.button(QMessageBox::Yes)->text().remove('&'), yes);
    // NativeText uses translated key names; PortableText would give "Esc" in either language.
    QCOMPARE(QKeySequence(Qt::Key_Escape).toString(QKeySequence::NativeText), escape);
    QCOMPARE(mainWindow->action(Command::Rewind)->shortcut().toString(QKeySequence::NativeText), rewind);
}
}  // namespace

// Cases build a dialog on the stack and click its buttons, or open it through the menu with a
// BoxAnswerer acting as the user. Either way they compare the dialog's own fields, the shared
// session and machine, and the main window, which outlive a case. That is why init puts them back.
class SettingsDialogTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each case and before each data row, so a row never sees what the
    // row before it applied.
    void init() {
        // Every case starts from the defaults in French, 16K, Basic 1.1.
        SettingsDefaults(DesktopSession());
        DesktopMachine().config.romChoice = 1;
        DesktopMachine().config.ramExtension = 0;
        DesktopMachine().ramTop = RamTopFor(0);
        // The memory map is rebuilt after the ROM choice, the RAM extension and ramTop are set, so
        // that it matches all three.
        MachineMapMemory(DesktopMachine());
        // A case may have ended in English. Resetting the setting alone would leave the menus and
        // the title in that language.
        mainWindow->ApplyLanguage();
        DesktopSession().pause.paused = false;
        DesktopSession().pause.locked = false;
    }

    // The buttons work on the text in the field and keep the result within 400 to 40000: halving
    // 600 would give 300 and shows 400, doubling 30000 would give 60000 and shows 40000. The
    // button travels as an int, because a QTest column needs a type known to Qt's meta-type
    // system.
    void frequencyButtons_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("shown");
        QTest::newRow("<< from 600 stops at the floor") << "600" << int(kFreqHalve) << "400";
        QTest::newRow("<< halves") << "4000" << int(kFreqHalve) << "2000";
        QTest::newRow(">> from 30000 stops at the ceiling") << "30000" << int(kFreqDouble) << "40000";
        QTest::newRow(">> doubles") << "1000" << int(kFreqDouble) << "2000";
        QTest::newRow("< at 400 stays") << "400" << int(kFreqMinusOne) << "400";
        QTest::newRow("< takes one") << "4000" << int(kFreqMinusOne) << "3999";
        QTest::newRow("> at 40000 stays") << "40000" << int(kFreqPlusOne) << "40000";
        QTest::newRow("> adds one") << "4000" << int(kFreqPlusOne) << "4001";
        QTest::newRow("100% whatever was typed") << "12345" << int(kFreqDefault) << "4000";
        // Text that is no number counts as 0; one more is 1, which the floor lifts to 400.
        QTest::newRow("> on an unreadable entry") << "abc" << int(kFreqPlusOne) << "400";
    }
    void frequencyButtons() {
        QFETCH(QString, start);
        QFETCH(int, button);
        QFETCH(QString, shown);
        SettingsDialog d(TestDesktop(), mainWindow);
        d.frequencyField()->setText(start);
        d.frequencyButton(FrequencyButton(button))->click();
        QCOMPARE(d.frequencyField()->text(), shown);
        QCOMPARE(DesktopMachine().config.cpuKHz, kDefaultCpuKHz);  // nothing applied yet
    }

    // The range is 0 to 9. From 4, five of the ten upward presses reach 9 and the rest change
    // nothing; downward, four reach 0.
    void volumeButtons_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("up");
        QTest::addColumn<int>("presses");
        QTest::addColumn<int>("volume");
        QTest::newRow("> ten times from 4 stops at 9") << 4 << true << 10 << 9;
        QTest::newRow("< ten times from 4 stops at 0") << 4 << false << 10 << 0;
        QTest::newRow("> once from 8") << 8 << true << 1 << 9;
        QTest::newRow("< once from 1") << 1 << false << 1 << 0;
    }
    void volumeButtons() {
        QFETCH(int, start);
        QFETCH(bool, up);
        QFETCH(int, presses);
        QFETCH(int, volume);
        DesktopSession().settings.volume = start;
        SettingsDialog d(TestDesktop(), mainWindow);
        // The bar is text: eight strokes for each volume step, so 4 shows 32 strokes, 9 shows 72,
        // and 0 an empty string.
        QCOMPARE(d.volumeBar()->text(), QString(start * 8, '|'));
        for (int k = 0; k < presses; ++k) (up ? d.volumeUpButton() : d.volumeDownButton())->click();
        QCOMPARE(d.pendingVolume(), volume);
        QCOMPARE(d.volumeBar()->text(), QString(volume * 8, '|'));
        // Until Apply the new volume lives only in the dialog as its pending value; the session
        // still holds the one it started with.
        QCOMPARE(DesktopSession().settings.volume, start);
        d.applyButton()->click();
        QCOMPARE(DesktopSession().settings.volume, volume);
    }

    void zoomButtons_data() {
        QTest::addColumn<QString>("percent");
        QTest::newRow("100%") << "100";
        QTest::newRow("200%") << "200";
        QTest::newRow("300%") << "300";
        QTest::newRow("400%") << "400";
    }
    void zoomButtons() {
        QFETCH(QString, percent);
        SettingsDialog d(TestDesktop(), mainWindow);
        QPushButton* button = d.zoomButton(percent.toInt());
        // 17 and 999 are values that no zoom button sets. If both are still there after the click,
        // the button did nothing.
        d.zoomWidthField()->setText("17");
        d.zoomHeightField()->setText("999");
        button->click();
        // A zoom the screen cannot hold is not offered (this screen is 800 x 600).
        bool fits = mainWindow->ZoomFits(percent.toInt(), percent.toInt());
        QCOMPARE(button->isEnabled(), fits);
        QCOMPARE(d.zoomWidthField()->text(), fits ? percent : QString("17"));
        QCOMPARE(d.zoomHeightField()->text(), fits ? percent : QString("999"));
    }

    void openingShowsTheSettings() {
        DesktopSession().settings.language = kEnglish;
        DesktopMachine().config.ramExtension = 2;
        DesktopMachine().config.romChoice = 0;
        // These flags are set against the defaults that init restored, so a control that ignored
        // the settings and kept its default state would fail below.
        DesktopMachine().config.tapeAudible = false;
        DesktopMachine().config.tapeWriteProtect = false;
        DesktopMachine().config.tapeActualSpeed = true;
        DesktopMachine().config.sdInterface = true;
        MachineMapMemory(DesktopMachine());
        DesktopMachine().config.cpuKHz = 1234;
        DesktopSession().settings.volume = 2;
        SettingsDialog d(TestDesktop(), mainWindow);
        QVERIFY(d.languageRadio(kEnglish)->isChecked());
        QVERIFY(d.ramRadio(2)->isChecked());
        QVERIFY(d.romRadio(0)->isChecked());
        QVERIFY(!d.tapeAudibleBox()->isChecked());
        QVERIFY(d.writeEnabledBox()->isChecked());  // write enabled = not protected
        QVERIFY(d.actualSpeedBox()->isChecked());
        QVERIFY(d.sdInterfaceBox()->isChecked());
        QCOMPARE(d.frequencyField()->text(), QString("1234"));
        QCOMPARE(d.volumeBar()->text(), QString(16, '|'));
        // Captions in the language in force: English here.
        QCOMPARE(d.windowTitle(), QString(" KORVEX - Settings"));
        QCOMPARE(d.defaultsButton()->text(), QString("Restore all default values"));
        QCOMPARE(d.byPositionRadio()->text(), QString("Keyboard: by position"));
        QCOMPARE(d.smoothScalingBox()->text(), QString("Smooth scaling"));
        // A dialog's frame: no minimise or maximise button.
        QVERIFY(!(d.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(d.windowFlags() & Qt::WindowCloseButtonHint);
    }

    void typingAndSmoothingChoicesRoundTrip_data() {
        QTest::addColumn<bool>("byCharacter");
        QTest::addColumn<bool>("smooth");
        QTest::newRow("by position, whole dots") << false << false;
        QTest::newRow("by character, smooth") << true << true;
        QTest::newRow("by character, whole dots") << true << false;
    }
    void typingAndSmoothingChoicesRoundTrip() {
        QFETCH(bool, byCharacter);
        QFETCH(bool, smooth);
        // Both settings start as the opposite of what the row chooses, so Apply has to change each
        // of them for the final comparisons to hold.
        DesktopSession().settings.typeByCharacter = !byCharacter;
        DesktopSession().settings.smoothScaling = !smooth;
        SettingsDialog d(TestDesktop(), mainWindow);
        QCOMPARE(d.byCharacterRadio()->isChecked(), !byCharacter);
        QCOMPARE(d.byPositionRadio()->isChecked(), byCharacter);
        QCOMPARE(d.smoothScalingBox()->isChecked(), !smooth);
        (byCharacter ? d.byCharacterRadio() : d.byPositionRadio())->click();
        d.smoothScalingBox()->setChecked(smooth);
        QCOMPARE(DesktopSession().settings.typeByCharacter, !byCharacter);  // nothing before Apply
        d.applyButton()->click();
        QCOMPARE(DesktopSession().settings.typeByCharacter, byCharacter);
        QCOMPARE(DesktopSession().settings.smoothScaling, smooth);
        // Both choices are switched off again by hand, so the case ends with them off whichever
        // row ran.
        DesktopSession().settings.typeByCharacter = false;
        DesktopSession().settings.smoothScaling = false;
    }

    void restoreDefaultsChangesOnlyTheDialog() {
        // Each setting touched here is moved off its default: a control that the button forgot
        // would still show the old value when checked.
        DesktopSession().settings.language = kEnglish;
        DesktopMachine().config.ramExtension = 2;
        DesktopMachine().config.romChoice = 2;
        DesktopMachine().config.tapeAudible = false;
        DesktopMachine().config.tapeWriteProtect = false;
        DesktopMachine().config.tapeActualSpeed = true;
        DesktopMachine().config.sdInterface = true;
        MachineMapMemory(DesktopMachine());
        DesktopMachine().config.cpuKHz = 8000;
        DesktopSession().settings.typeByCharacter = true;
        DesktopSession().settings.smoothScaling = true;
        DesktopSession().settings.zoomWidthPercent = 300;
        DesktopSession().settings.zoomHeightPercent = 150;
        DesktopSession().settings.volume = 7;
        SettingsDialog d(TestDesktop(), mainWindow);
        d.defaultsButton()->click();
        QVERIFY(d.languageRadio(kFrench)->isChecked());
        QVERIFY(d.ramRadio(0)->isChecked());
        QVERIFY(d.romRadio(1)->isChecked());
        QVERIFY(d.tapeAudibleBox()->isChecked());
        QVERIFY(!d.writeEnabledBox()->isChecked());
        QVERIFY(!d.actualSpeedBox()->isChecked());
        QVERIFY(!d.sdInterfaceBox()->isChecked());
        QVERIFY(d.byPositionRadio()->isChecked());
        QVERIFY(!d.smoothScalingBox()->isChecked());
        QCOMPARE(d.frequencyField()->text(), QString("4000"));
        QCOMPARE(d.zoomWidthField()->text(), QString("200"));
        QCOMPARE(d.zoomHeightField()->text(), QString("200"));
        // The pending volume and the bar have to move together: 4 steps of eight strokes make 32.
        QCOMPARE(d.pendingVolume(), 4);
        QCOMPARE(d.volumeBar()->text(), QString(32, '|'));
        // Nothing reaches the settings before OK or Apply.
        QCOMPARE(DesktopSession().settings.language, kEnglish);
        // 8000 is still in force although the field already shows 4000, so the button wrote to the
        // controls only.
        QCOMPARE(DesktopMachine().config.cpuKHz, 8000);
        QCOMPARE(DesktopSession().settings.volume, 7);
        QVERIFY(DesktopMachine().config.sdInterface);
        QVERIFY(DesktopSession().settings.typeByCharacter);
        DesktopSession().settings.typeByCharacter = false;
        DesktopSession().settings.smoothScaling = false;
    }

    // Apply reads the leading number, skipping blanks and stopping at the first other character,
    // then limits it: "  2500k" gives 2500, "xyz" gives 0 and so 400, "99999" gives 40000.
    void frequencyEntryOnApply_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("applied");
        QTest::newRow("unreadable counts as 0") << "xyz" << 400;
        QTest::newRow("below the floor") << "399" << 400;
        QTest::newRow("above the ceiling") << "99999" << 40000;
        QTest::newRow("leading blanks, digits up to a letter") << "  2500k" << 2500;
        QTest::newRow("in range") << "40000" << 40000;
    }
    void frequencyEntryOnApply() {
        QFETCH(QString, typed);
        QFETCH(int, applied);
        SettingsDialog d(TestDesktop(), mainWindow);
        d.frequencyField()->setText(typed);
        d.applyButton()->click();
        QCOMPARE(DesktopMachine().config.cpuKHz, applied);
        // The status line shows the limited value, not the typed one: after "399" it reads 400kHz.
        QCOMPARE(mainWindow->statusText(0), QString("VG5000 v1.1  16K  %1kHz").arg(applied));
    }

    void rewindHistoryReachesTheRing() {
        DesktopSession().settings.rewindSeconds = 77;
        SettingsDialog d(TestDesktop(), mainWindow);
        QCOMPARE(d.rewindSecondsField()->text(), QString("77"));
        d.rewindSecondsField()->setText("5");  // below the floor
        d.applyButton()->click();
        QCOMPARE(DesktopSession().settings.rewindSeconds, kRewindMinSeconds);
        // The setting changes within Apply, but the ring is given time to follow: QTRY_COMPARE
        // runs the event loop and looks again until the value matches or its time is up.
        QTRY_COMPARE(mainWindow->rewindRing().seconds, kRewindMinSeconds);
        // The same dialog is used a second time, since Apply leaves it open. 1800 is within the
        // limits and passes unchanged.
        d.rewindSecondsField()->setText("1800");
        d.applyButton()->click();
        QTRY_COMPARE(mainWindow->rewindRing().seconds, 1800);
        DesktopSession().settings.rewindSeconds = kRewindDefaultSeconds;
    }

    void applySwitchesTheLanguageEverywhere() {
        // A grayed command stays grayed: the keyboard simulation grays the settings and the key map.
        RunCommand(TestDesktop(), Command::SimulateKeyboard);
        QVERIFY(mainWindow->tools().keyboardSim());
        QVERIFY(!mainWindow->action(Command::KeyMap)->isEnabled());
        // Two commands are now grayed for different reasons, one by the open keyboard simulation
        // and one by the empty deck. A language change rewrites every caption and must not enable
        // either.
        QVERIFY(!mainWindow->action(Command::UnloadTape)->isEnabled());  // no tape

        QCOMPARE(mainWindow->action(Command::LoadTape)->text(), Menu(Command::LoadTape, kFrench));
        QCOMPARE(mainWindow->windowTitle(), MainTitle(kFrench));
        SettingsDialog d(TestDesktop(), mainWindow);
        QCOMPARE(d.windowTitle(), QString(" KORVEX - Paramètres"));
        // Has to exist before the click on Apply, because it records any message box that opens.
        // The empty list then proves that no question was asked.
        BoxAnswerer boxes;
        d.languageRadio(kEnglish)->click();
        d.applyButton()->click();
        QCOMPARE(boxes.seen.size(), 0);  // a language change needs no restart
        QCOMPARE(DesktopSession().settings.language, kEnglish);
        QCOMPARE(mainWindow->action(Command::LoadTape)->text(), Menu(Command::LoadTape, kEnglish));
        QCOMPARE(mainWindow->action(Command::Settings)->text(), Menu(Command::Settings, kEnglish));
        QCOMPARE(mainWindow->windowTitle(), MainTitle(kEnglish));
        QCOMPARE(d.windowTitle(), QString(" KORVEX - Settings"));  // Apply retitles the dialog
        QCOMPARE(d.cancelButton()->text(), QString("Cancel"));
        // Qt's own texts come from Qt's translations, not from the program's tables, so they are
        // checked against literal words.
        QtTextsAre("Cancel", "Yes", "Esc", "Alt+Backspace");
        // The state of the commands has to survive the new captions: the three grayed ones stay
        // grayed and loading a tape stays available.
        QVERIFY(!mainWindow->action(Command::KeyMap)->isEnabled());
        QVERIFY(!mainWindow->action(Command::Settings)->isEnabled());
        QVERIFY(!mainWindow->action(Command::UnloadTape)->isEnabled());
        QVERIFY(mainWindow->action(Command::LoadTape)->isEnabled());

        // Back to French through OK, so that both buttons are seen to switch the language.
        d.languageRadio(kFrench)->click();
        d.okButton()->click();
        QCOMPARE(DesktopSession().settings.language, kFrench);
        QCOMPARE(mainWindow->action(Command::LoadTape)->text(), Menu(Command::LoadTape, kFrench));
        QCOMPARE(mainWindow->windowTitle(), MainTitle(kFrench));
        QtTextsAre("Annuler", "Oui", QString::fromUtf8("Échap"), "Alt+Effacement");
        // Closing the simulation releases the commands it had grayed; the key map is available
        // again.
        mainWindow->tools().keyboardSim()->close();
        QVERIFY(mainWindow->action(Command::KeyMap)->isEnabled());
    }

    // Two changes of different kinds are pending, one for the session and one for the machine.
    // Cancel has to drop both, and the menu must not have changed language either.
    void cancelKeepsEverything() {
        SettingsDialog d(TestDesktop(), mainWindow);
        d.languageRadio(kEnglish)->click();
        d.frequencyField()->setText("8000");
        d.cancelButton()->click();
        QCOMPARE(DesktopSession().settings.language, kFrench);
        QCOMPARE(DesktopMachine().config.cpuKHz, kDefaultCpuKHz);
        QCOMPARE(mainWindow->action(Command::LoadTape)->text(), Menu(Command::LoadTape, kFrench));
    }

    // ramExtension is the value expected after the answer, not the one chosen; the case always
    // chooses 1. Only OK lets it through, and only then is the RAM cleared.
    void restartConfirmation_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("startPaused");
        QTest::addColumn<int>("ramExtension");
        QTest::addColumn<bool>("ramKept");
        QTest::newRow("Cancel keeps the RAM") << int(QMessageBox::Cancel) << false << 0 << true;
        QTest::newRow("OK restarts with the new RAM") << int(QMessageBox::Ok) << false << 1 << false;
        QTest::newRow("Cancel while paused stays paused") << int(QMessageBox::Cancel) << true << 0 << true;
    }
    void restartConfirmation() {
        QFETCH(int, answer);
        QFETCH(bool, startPaused);
        QFETCH(int, ramExtension);
        QFETCH(bool, ramKept);
        SetPause(DesktopSession().pause, DesktopSession().host, startPaused);
        DesktopMachine().ram[0x0100] = 0x5A;  // 0x4100: cleared only by a cold start
        SettingsDialog d(TestDesktop(), mainWindow);
        // The RAM size is the change that needs a restart. The frequency and the language are
        // changed along with it to show that the answer governs the RAM alone.
        d.ramRadio(1)->click();
        d.frequencyField()->setText("5000");
        d.languageRadio(kEnglish)->click();
        BoxAnswerer boxes(static_cast<QMessageBox::StandardButton>(answer));
        d.okButton()->click();
        QCOMPARE(boxes.seen.size(), 1);
        // The question is already in English although the dialog opened in French: the language
        // picked in the same OK is in force before the box appears.
        QCOMPARE(boxes.seen[0].text, QString::fromUtf8(TextIn(windowTexts[kRestartQuestion], kEnglish)));
        QCOMPARE(boxes.seen[0].title, QString::fromUtf8(TextIn(windowTexts[kConfirmTitle], kEnglish)));
        QVERIFY(boxes.seen[0].paused);  // the emulation waits for the answer
        // The pause for the question is undone only if the question caused it. In the third row
        // the emulation was paused before and stays so.
        QCOMPARE(DesktopSession().pause.paused, startPaused);
        QCOMPARE(DesktopMachine().config.ramExtension, ramExtension);
        // ramTop has to agree with the extension after either answer.
        QCOMPARE(DesktopMachine().ramTop, RamTopFor(ramExtension));
        QCOMPARE(DesktopMachine().ram[0x0100] == 0x5A, ramKept);
        // The other changes of the same OK are applied either way.
        QCOMPARE(DesktopMachine().config.cpuKHz, 5000);
        QCOMPARE(DesktopSession().settings.language, kEnglish);
        // Each extension step adds 16K: 0 shows 16K and 1 shows 32K.
        QCOMPARE(mainWindow->statusText(0), QString("VG5000 v1.1  %1K  5000kHz").arg((ramExtension + 1) * 16));
        // The third row leaves the emulation paused; this releases it through the same call that
        // paused it.
        SetPause(DesktopSession().pause, DesktopSession().host, false);
    }

    void theConfirmationBelongsToTheDialogAndIsDrawn() {
        // Opened as the user opens it, through the menu.
        QWidget* dialog = nullptr;
        QWidget* boxParent = nullptr;
        int colours = 0;
        BoxAnswerer boxes(QMessageBox::Cancel);
        // A message box is refused until it is visible, so that the grab shows it as the user
        // would see it. Its parent and the number of its colours are noted here, while the box
        // still exists.
        boxes.accepts = [&](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                if (!box->isVisible()) return false;
                boxParent = box->parentWidget();
                QImage picture = box->grab().toImage();
                QSet<QRgb> seen;
                // Every second pixel in both directions is enough to tell drawn text and buttons
                // from a flat fill.
                for (int y = 0; y < picture.height(); y += 2)
                    for (int x = 0; x < picture.width(); x += 2) seen.insert(picture.pixel(x, y));
                colours = seen.size();
            }
            return true;
        };
        // Also called for the message box, where the cast gives null and the default answer,
        // Cancel, applies. The check on dialog makes sure that OK is pressed only once.
        boxes.answer = [&](QWidget* w) {
            auto* d = qobject_cast<SettingsDialog*>(w);
            if (!d || dialog) return;
            dialog = d;
            d->ramRadio(1)->click();
            // Clicking OK opens the question, which runs its own event loop. The zero timer lets
            // this callback return first; clicked directly, it would still be running while the
            // question waited for its answer.
            QTimer::singleShot(0, d, [d] { d->okButton()->click(); });
        };
        RunCommand(TestDesktop(), Command::Settings);
        // The settings dialog and its question, in that order.
        QCOMPARE(boxes.seen.size(), 2);
        QCOMPARE(boxParent, dialog);
        QVERIFY2(colours > 4, qPrintable(QString::number(colours)));  // text, buttons and frame, not one flat fill
        QCOMPARE(DesktopMachine().config.ramExtension, 0);
    }

    void romChangeAsksToo() {
        SettingsDialog d(TestDesktop(), mainWindow);
        // A ROM change needs a restart like a RAM change. This case goes through Apply, where the
        // restart case above uses OK.
        d.romRadio(0)->click();
        BoxAnswerer boxes(QMessageBox::Ok);
        d.applyButton()->click();
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(DesktopMachine().config.romChoice, 0);
        QCOMPARE(mainWindow->statusText(0), QString("VG5000 v1.0  16K  4000kHz"));
    }

    void zoomResizesTheWindow() {
        SettingsDialog d(TestDesktop(), mainWindow);
        d.zoomButton(100)->click();
        d.applyButton()->click();
        QCOMPARE(DesktopSession().settings.zoomWidthPercent, 100);
        // A window may take its new size only after events have run, so the size is polled. At 100
        // % the picture area is the bare 336 x 270.
        QTRY_COMPARE(mainWindow->screen()->size(), QSize(336, 270));
        d.zoomWidthField()->setText("150");
        d.zoomHeightField()->setText("250");
        d.applyButton()->click();
        // Width and height scale independently: 336 * 1.5 = 504 and 270 * 2.5 = 675.
        QTRY_COMPARE(mainWindow->screen()->size(), QSize(504, 675));
    }

    void openingReadsTheZoomOfAWindowResizedByHand() {
        // The picture area made 420 x 405 by hand: 125 % and 150 %.
        QSize extra = mainWindow->size() - mainWindow->screen()->size();
        mainWindow->resize(QSize(420, 405) + extra);
        QTRY_COMPARE(mainWindow->screen()->size(), QSize(420, 405));
        QString width, height;
        BoxAnswerer boxes;
        boxes.answer = [&](QWidget* w) {
            auto* d = qobject_cast<SettingsDialog*>(w);
            if (!d) return;
            // The texts are copied out while the dialog exists; the comparisons run after it has
            // been closed.
            width = d->zoomWidthField()->text();
            height = d->zoomHeightField()->text();
            d->cancelButton()->click();
        };
        RunCommand(TestDesktop(), Command::Settings);
        // 420 / 336 = 1.25 and 405 / 270 = 1.5. No zoom was entered, so the figures come from the
        // window's present size.
        QCOMPARE(width, QString("125"));
        QCOMPARE(height, QString("150"));
    }

    void menuOpensTheModalDialog() {
        // Through the menu: the dialog runs modally; English and OK.
        BoxAnswerer boxes;
        boxes.answer = [](QWidget* w) {
            auto* d = qobject_cast<SettingsDialog*>(w);
            if (!d) return;
            d->languageRadio(kEnglish)->click();
            d->okButton()->click();
        };
        RunCommand(TestDesktop(), Command::Settings);
        // Only the dialog itself was seen, so a language change asked for no restart this way
        // either.
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].kind, QString("SettingsDialog"));
        // The title is the one the dialog opened with, hence French, although English was in force
        // by the time it closed.
        QCOMPARE(boxes.seen[0].title, QString(" KORVEX - Paramètres"));
        QCOMPARE(DesktopSession().settings.language, kEnglish);
        QCOMPARE(mainWindow->action(Command::LoadTape)->text(), Menu(Command::LoadTape, kEnglish));
    }
};

static QObject* MakeSettingsDialogTest() { return new SettingsDialogTest; }
static DesktopSuiteRegistration settingsDialogSuite({"settings_dialog", MakeSettingsDialogTest, true, true});

#include "settings_dialog_test.moc"
#include "tests/support/desktop_record.h"
