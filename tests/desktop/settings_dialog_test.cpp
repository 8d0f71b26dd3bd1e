// The settings dialog: its buttons, the defaults, OK and Apply through the
// core's rules, the restart confirmation, and the main window after a
// language change.
#include <QAction>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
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
QString Menu(Command command, Language language) {
    return QString::fromUtf8(TextIn(MenuItemOf(command)->text, language));
}

QString MainTitle(Language language) {
    char version[256];
    std::snprintf(version, sizeof version, TextIn(messageCatalogue[kMsgMainTitle], language), versionText);
    return QString::fromUtf8(version);
}

void Click(SettingsDialog& d, int id) { d.button(id)->click(); }

// Qt's own texts at once in the language in force: a box's standard
// buttons, a key's name, and the rewind command's shortcut in the menu.
void QtTextsAre(const QString& cancel, const QString& yes, const QString& escape, const QString& rewind) {
    QMessageBox box(QMessageBox::Question, "t", "x", QMessageBox::Yes | QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Cancel)->text().remove('&'), cancel);
    QCOMPARE(box.button(QMessageBox::Yes)->text().remove('&'), yes);
    QCOMPARE(QKeySequence(Qt::Key_Escape).toString(QKeySequence::NativeText), escape);
    QCOMPARE(mainWindow->action(Command::Rewind)->shortcut().toString(QKeySequence::NativeText), rewind);
}
}  // namespace

class SettingsDialogTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        // Every case starts from the defaults in French, 16K, Basic 1.1.
        SettingsDefaults(DesktopMachine());
        DesktopMachine().config.romChoice = 1;
        DesktopMachine().config.ramExtension = 0;
        DesktopMachine().ramTop = RamTopFor(0);
        MachineMapMemory(DesktopMachine());
        mainWindow->ApplyLanguage();
        DesktopMachine().paused = false;
        DesktopMachine().pauseLocked = false;
    }

    void frequencyButtons_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("shown");
        QTest::newRow("<< from 600 stops at the floor") << "600" << 663 << "400";
        QTest::newRow("<< halves") << "4000" << 663 << "2000";
        QTest::newRow(">> from 30000 stops at the ceiling") << "30000" << 667 << "40000";
        QTest::newRow(">> doubles") << "1000" << 667 << "2000";
        QTest::newRow("< at 400 stays") << "400" << 664 << "400";
        QTest::newRow("< takes one") << "4000" << 664 << "3999";
        QTest::newRow("> at 40000 stays") << "40000" << 666 << "40000";
        QTest::newRow("> adds one") << "4000" << 666 << "4001";
        QTest::newRow("100% whatever was typed") << "12345" << 665 << "4000";
        QTest::newRow("> on an unreadable entry") << "abc" << 666 << "400";
    }
    void frequencyButtons() {
        QFETCH(QString, start);
        QFETCH(int, button);
        QFETCH(QString, shown);
        SettingsDialog d(mainWindow);
        d.edit(661)->setText(start);
        Click(d, button);
        QCOMPARE(d.edit(661)->text(), shown);
        QCOMPARE(DesktopMachine().config.cpuKHz, kDefaultCpuKHz);  // nothing applied yet
    }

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
        settings.volume = start;
        SettingsDialog d(mainWindow);
        QCOMPARE(d.edit(674)->text(), QString(start * 8, '|'));
        for (int k = 0; k < presses; ++k) Click(d, up ? 673 : 672);
        QCOMPARE(d.pendingVolume(), volume);
        QCOMPARE(d.edit(674)->text(), QString(volume * 8, '|'));
        QCOMPARE(settings.volume, start);
        Click(d, 6);
        QCOMPARE(settings.volume, volume);
    }

    void zoomButtons_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("percent");
        QTest::newRow("100%") << 692 << "100";
        QTest::newRow("200%") << 693 << "200";
        QTest::newRow("300%") << 694 << "300";
        QTest::newRow("400%") << 695 << "400";
    }
    void zoomButtons() {
        QFETCH(int, button);
        QFETCH(QString, percent);
        SettingsDialog d(mainWindow);
        d.edit(687)->setText("17");
        d.edit(690)->setText("999");
        Click(d, button);
        // A zoom the screen cannot hold is not offered (this screen is 800 x 600).
        bool fits = mainWindow->ZoomFits(percent.toInt(), percent.toInt());
        QCOMPARE(d.button(button)->isEnabled(), fits);
        QCOMPARE(d.edit(687)->text(), fits ? percent : QString("17"));
        QCOMPARE(d.edit(690)->text(), fits ? percent : QString("999"));
    }

    void openingShowsTheSettings() {
        settings.language = kEnglish;
        DesktopMachine().config.ramExtension = 2;
        DesktopMachine().config.romChoice = 0;
        DesktopMachine().config.tapeAudible = false;
        DesktopMachine().config.tapeWriteProtect = false;
        DesktopMachine().config.tapeActualSpeed = true;
        DesktopMachine().config.sdInterface = true;
        MachineMapMemory(DesktopMachine());
        DesktopMachine().config.cpuKHz = 1234;
        settings.volume = 2;
        SettingsDialog d(mainWindow);
        QVERIFY(d.button(612)->isChecked());
        QVERIFY(d.button(618)->isChecked());
        QVERIFY(d.button(621)->isChecked());
        QVERIFY(!d.button(636)->isChecked());
        QVERIFY(d.button(637)->isChecked());  // write enabled = not protected
        QVERIFY(d.button(638)->isChecked());
        QVERIFY(d.button(641)->isChecked());
        QCOMPARE(d.edit(661)->text(), QString("1234"));
        QCOMPARE(d.edit(674)->text(), QString(16, '|'));
        // Captions in the language in force: English here.
        QCOMPARE(d.windowTitle(), QString(" KORVEX - Settings"));
        QCOMPARE(d.button(4)->text(), QString("Restore all default values"));
        QCOMPARE(d.button(642)->text(), QString("Keyboard: by position"));
        QCOMPARE(d.button(696)->text(), QString("Smooth scaling"));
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
        settings.typeByCharacter = !byCharacter;
        settings.smoothScaling = !smooth;
        SettingsDialog d(mainWindow);
        QCOMPARE(d.button(643)->isChecked(), !byCharacter);
        QCOMPARE(d.button(642)->isChecked(), byCharacter);
        QCOMPARE(d.button(696)->isChecked(), !smooth);
        d.button(byCharacter ? 643 : 642)->click();
        d.button(696)->setChecked(smooth);
        QCOMPARE(settings.typeByCharacter, !byCharacter);  // nothing before Apply
        Click(d, 6);
        QCOMPARE(settings.typeByCharacter, byCharacter);
        QCOMPARE(settings.smoothScaling, smooth);
        settings.typeByCharacter = false;
        settings.smoothScaling = false;
    }

    void restoreDefaultsChangesOnlyTheDialog() {
        settings.language = kEnglish;
        DesktopMachine().config.ramExtension = 2;
        DesktopMachine().config.romChoice = 2;
        DesktopMachine().config.tapeAudible = false;
        DesktopMachine().config.tapeWriteProtect = false;
        DesktopMachine().config.tapeActualSpeed = true;
        DesktopMachine().config.sdInterface = true;
        MachineMapMemory(DesktopMachine());
        DesktopMachine().config.cpuKHz = 8000;
        settings.typeByCharacter = true;
        settings.smoothScaling = true;
        settings.zoomWidthPercent = 300;
        settings.zoomHeightPercent = 150;
        settings.volume = 7;
        SettingsDialog d(mainWindow);
        Click(d, 4);
        QVERIFY(d.button(611)->isChecked());
        QVERIFY(d.button(616)->isChecked());
        QVERIFY(d.button(622)->isChecked());
        QVERIFY(d.button(636)->isChecked());
        QVERIFY(!d.button(637)->isChecked());
        QVERIFY(!d.button(638)->isChecked());
        QVERIFY(!d.button(641)->isChecked());
        QVERIFY(d.button(642)->isChecked());
        QVERIFY(!d.button(696)->isChecked());
        QCOMPARE(d.edit(661)->text(), QString("4000"));
        QCOMPARE(d.edit(687)->text(), QString("200"));
        QCOMPARE(d.edit(690)->text(), QString("200"));
        QCOMPARE(d.pendingVolume(), 4);
        QCOMPARE(d.edit(674)->text(), QString(32, '|'));
        // Nothing reaches the settings before OK or Apply.
        QCOMPARE(settings.language, kEnglish);
        QCOMPARE(DesktopMachine().config.cpuKHz, 8000);
        QCOMPARE(settings.volume, 7);
        QVERIFY(DesktopMachine().config.sdInterface);
        QVERIFY(settings.typeByCharacter);
        settings.typeByCharacter = false;
        settings.smoothScaling = false;
    }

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
        SettingsDialog d(mainWindow);
        d.edit(661)->setText(typed);
        Click(d, 6);
        QCOMPARE(DesktopMachine().config.cpuKHz, applied);
        QCOMPARE(mainWindow->statusText(0), QString("VG5000 v1.1  16K  %1kHz").arg(applied));
    }

    void rewindHistoryReachesTheRing() {
        settings.rewindSeconds = 77;
        SettingsDialog d(mainWindow);
        QCOMPARE(d.edit(645)->text(), QString("77"));
        d.edit(645)->setText("5");  // below the floor
        Click(d, 6);
        QCOMPARE(settings.rewindSeconds, kRewindMinSeconds);
        QTRY_COMPARE(mainWindow->rewindRing().seconds, kRewindMinSeconds);
        d.edit(645)->setText("1800");
        Click(d, 6);
        QTRY_COMPARE(mainWindow->rewindRing().seconds, 1800);
        settings.rewindSeconds = kRewindDefaultSeconds;
    }

    void applySwitchesTheLanguageEverywhere() {
        // A grayed command stays grayed: the keyboard simulation grays the settings and the key map.
        RunCommand(Command::SimulateKeyboard);
        QVERIFY(mainWindow->tools().keyboardSim());
        QVERIFY(!mainWindow->action(Command::KeyMap)->isEnabled());
        QVERIFY(!mainWindow->action(Command::UnloadTape)->isEnabled());  // no tape

        QCOMPARE(mainWindow->action(Command::LoadTape)->text(), Menu(Command::LoadTape, kFrench));
        QCOMPARE(mainWindow->windowTitle(), MainTitle(kFrench));
        SettingsDialog d(mainWindow);
        QCOMPARE(d.windowTitle(), QString(" KORVEX - Paramètres"));
        BoxAnswerer boxes;
        d.button(612)->click();
        Click(d, 6);
        QCOMPARE(boxes.seen.size(), 0);  // a language change needs no restart
        QCOMPARE(settings.language, kEnglish);
        QCOMPARE(mainWindow->action(Command::LoadTape)->text(), Menu(Command::LoadTape, kEnglish));
        QCOMPARE(mainWindow->action(Command::Settings)->text(), Menu(Command::Settings, kEnglish));
        QCOMPARE(mainWindow->windowTitle(), MainTitle(kEnglish));
        QCOMPARE(d.windowTitle(), QString(" KORVEX - Settings"));  // Apply retitles the dialog
        QCOMPARE(d.button(2)->text(), QString("Cancel"));
        QtTextsAre("Cancel", "Yes", "Esc", "Alt+Backspace");
        QVERIFY(!mainWindow->action(Command::KeyMap)->isEnabled());
        QVERIFY(!mainWindow->action(Command::Settings)->isEnabled());
        QVERIFY(!mainWindow->action(Command::UnloadTape)->isEnabled());
        QVERIFY(mainWindow->action(Command::LoadTape)->isEnabled());

        d.button(611)->click();
        Click(d, 1);
        QCOMPARE(settings.language, kFrench);
        QCOMPARE(mainWindow->action(Command::LoadTape)->text(), Menu(Command::LoadTape, kFrench));
        QCOMPARE(mainWindow->windowTitle(), MainTitle(kFrench));
        QtTextsAre("Annuler", "Oui", QString::fromUtf8("Échap"), "Alt+Effacement");
        mainWindow->tools().keyboardSim()->close();
        QVERIFY(mainWindow->action(Command::KeyMap)->isEnabled());
    }

    void cancelKeepsEverything() {
        SettingsDialog d(mainWindow);
        d.button(612)->click();
        d.edit(661)->setText("8000");
        Click(d, 2);
        QCOMPARE(settings.language, kFrench);
        QCOMPARE(DesktopMachine().config.cpuKHz, kDefaultCpuKHz);
        QCOMPARE(mainWindow->action(Command::LoadTape)->text(), Menu(Command::LoadTape, kFrench));
    }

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
        SetPause(DesktopMachine(), DesktopSession().host, startPaused);
        DesktopMachine().ram[0x0100] = 0x5A;  // 0x4100: cleared only by a cold start
        SettingsDialog d(mainWindow);
        d.button(617)->click();
        d.edit(661)->setText("5000");
        d.button(612)->click();
        BoxAnswerer boxes(static_cast<QMessageBox::StandardButton>(answer));
        Click(d, 1);
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].text, QString::fromUtf8(TextIn(messageCatalogue[kMsgRestartConfirm], kEnglish)));
        QCOMPARE(boxes.seen[0].title, QString::fromUtf8(TextIn(messageCatalogue[kMsgConfirmTitle], kEnglish)));
        QVERIFY(boxes.seen[0].paused);  // the emulation waits for the answer
        QCOMPARE(DesktopMachine().paused, startPaused);
        QCOMPARE(DesktopMachine().config.ramExtension, ramExtension);
        QCOMPARE(DesktopMachine().ramTop, RamTopFor(ramExtension));
        QCOMPARE(DesktopMachine().ram[0x0100] == 0x5A, ramKept);
        // The other changes of the same OK are applied either way.
        QCOMPARE(DesktopMachine().config.cpuKHz, 5000);
        QCOMPARE(settings.language, kEnglish);
        QCOMPARE(mainWindow->statusText(0), QString("VG5000 v1.1  %1K  5000kHz").arg((ramExtension + 1) * 16));
        SetPause(DesktopMachine(), DesktopSession().host, false);
    }

    void theConfirmationBelongsToTheDialogAndIsDrawn() {
        // Opened as the user opens it, through the menu.
        QWidget* dialog = nullptr;
        QWidget* boxParent = nullptr;
        int colours = 0;
        BoxAnswerer boxes(QMessageBox::Cancel);
        boxes.accepts = [&](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                if (!box->isVisible()) return false;
                boxParent = box->parentWidget();
                QImage picture = box->grab().toImage();
                QSet<QRgb> seen;
                for (int y = 0; y < picture.height(); y += 2)
                    for (int x = 0; x < picture.width(); x += 2) seen.insert(picture.pixel(x, y));
                colours = seen.size();
            }
            return true;
        };
        boxes.answer = [&](QWidget* w) {
            auto* d = qobject_cast<SettingsDialog*>(w);
            if (!d || dialog) return;
            dialog = d;
            d->button(617)->click();
            QTimer::singleShot(0, d, [d] { d->button(1)->click(); });
        };
        RunCommand(Command::Settings);
        QCOMPARE(boxes.seen.size(), 2);
        QCOMPARE(boxParent, dialog);
        QVERIFY2(colours > 4, qPrintable(QString::number(colours)));  // text, buttons and frame, not one flat fill
        QCOMPARE(DesktopMachine().config.ramExtension, 0);
    }

    void romChangeAsksToo() {
        SettingsDialog d(mainWindow);
        d.button(621)->click();
        BoxAnswerer boxes(QMessageBox::Ok);
        Click(d, 6);
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(DesktopMachine().config.romChoice, 0);
        QCOMPARE(mainWindow->statusText(0), QString("VG5000 v1.0  16K  4000kHz"));
    }

    void zoomResizesTheWindow() {
        SettingsDialog d(mainWindow);
        d.button(692)->click();
        d.button(6)->click();
        QCOMPARE(settings.zoomWidthPercent, 100);
        QTRY_COMPARE(mainWindow->screen()->size(), QSize(336, 270));
        d.edit(687)->setText("150");
        d.edit(690)->setText("250");
        d.button(6)->click();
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
            width = d->edit(687)->text();
            height = d->edit(690)->text();
            d->button(2)->click();
        };
        RunCommand(Command::Settings);
        QCOMPARE(width, QString("125"));
        QCOMPARE(height, QString("150"));
    }

    void menuOpensTheModalDialog() {
        // Through the menu: the dialog runs modally; English and OK.
        BoxAnswerer boxes;
        boxes.answer = [](QWidget* w) {
            auto* d = qobject_cast<SettingsDialog*>(w);
            if (!d) return;
            d->button(612)->click();
            d->button(1)->click();
        };
        RunCommand(Command::Settings);
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].kind, QString("SettingsDialog"));
        QCOMPARE(boxes.seen[0].title, QString(" KORVEX - Paramètres"));
        QCOMPARE(settings.language, kEnglish);
        QCOMPARE(mainWindow->action(Command::LoadTape)->text(), Menu(Command::LoadTape, kEnglish));
    }
};

static QObject* MakeSettingsDialogTest() { return new SettingsDialogTest; }
static DesktopSuiteRegistration settingsDialogSuite({"settings_dialog", MakeSettingsDialogTest, true, true});

#include "settings_dialog_test.moc"
#include "desktop/machine_record.h"
