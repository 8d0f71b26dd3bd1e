// The help window and the About box, and the About box of a first start.
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QtTest>

#include "desktop/help_text.h"
#include "core/settings/settings.h"
#include "core/shell/settings_file.h"
#include "desktop/window_texts.h"
#include "core/machine/machine.h"
#include "core/z80/z80.h"
#include "tests/support/desktop_record.h"
#include "desktop/app.h"
#include "desktop/main_window.h"
#include "desktop/windows/about_box.h"
#include "desktop_test.h"

namespace {
// Goes through the application's top-level widgets, not tools().help(), so a second help window
// that the tools had lost track of would be counted too.
int HelpWindowCount() {
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<HelpWindow*>(w) && w->isVisible()) ++count;
    return count;
}

// The texts an About box shows, gathered while it is open.
QStringList AboutTexts(QWidget* box) {
    // The window title comes first, then group titles, then labels. Callers look texts up by
    // content, so the order in which findChildren returns them does not matter.
    QStringList texts{box->windowTitle()};
    for (QGroupBox* g : box->findChildren<QGroupBox*>()) texts << g->title();
    for (QLabel* l : box->findChildren<QLabel*>()) texts << l->text();
    return texts;
}

// Text() is given no language, so call this while the language under test is still set; after the
// switch back to French it would give the French texts.
QStringList ExpectedAboutTexts() {
    char version[256];
    AboutVersionLine(version, sizeof version);
    QStringList texts{QString::fromUtf8(version)};
    for (AboutText t : {kAboutTitle, kAboutDescription, kAboutWebPage, kAboutLicenceTitle, kAboutLicence})
        texts << QString::fromUtf8(Text(aboutTexts[t]));
    return texts;
}
}  // namespace

class HelpAboutTest : public QObject {
    Q_OBJECT
private slots:
    // Runs after each test function and each data row. The window leaves tools() only some time
    // after close(), so the wait lets events run until the pointer is null and the next test
    // starts without a help window.
    void cleanup() {
        if (HelpWindow* help = mainWindow->tools().help()) help->close();
        QTRY_VERIFY(!mainWindow->tools().help());
    }

    void helpShowsTheTextOfTheLanguage_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("title");
        QTest::newRow("French") << int(kFrench) << " KORVEX - Aide";
        QTest::newRow("English") << int(kEnglish) << " KORVEX - Help";
    }
    // The window is compared with HelpLines() for the same language, so a change of the help text
    // needs no change here, except for the number of rule lines.
    void helpShowsTheTextOfTheLanguage() {
        QFETCH(int, language);
        QFETCH(QString, title);
        DesktopSession().settings.language = static_cast<Language>(language);
        RunCommand(TestDesktop(), Command::Help);
        HelpWindow* w = mainWindow->tools().help();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), title);
        std::vector<std::string> lines = HelpLines(static_cast<Language>(language));
        // The counts must agree before the loop below: a failed QCOMPARE returns from the test,
        // which keeps lines[k] within the vector.
        QCOMPARE(w->list()->count(), int(lines.size()));
        QCOMPARE(w->list()->item(0)->text(), QString());  // it starts with an empty line
        for (int k = 0; k < w->list()->count(); ++k)
            QCOMPARE(w->list()->item(k)->text(), QString::fromStdString(lines[k]));
        // Each section's rule line is an entry of its own.
        int rules = 0;
        for (int k = 0; k < w->list()->count(); ++k)
            if (w->list()->item(k)->text() == QString::fromStdString(HelpRuleLine())) ++rules;
        // Adding or removing a section of the help changes this number.
        QCOMPARE(rules, 10);
        QCOMPARE(w->list()->selectionMode(), QAbstractItemView::NoSelection);
        DesktopSession().settings.language = kFrench;
    }

    // A second Help command must give back the window already open. The two sizes, one wide and
    // low, one narrow and tall, show that the list follows the window in both directions.
    void helpIsOneWindowThatTheListFills() {
        RunCommand(TestDesktop(), Command::Help);
        HelpWindow* first = mainWindow->tools().help();
        RunCommand(TestDesktop(), Command::Help);
        QCOMPARE(mainWindow->tools().help(), first);
        QCOMPARE(HelpWindowCount(), 1);
        for (QSize size : {QSize(800, 300), QSize(320, 600)}) {
            first->resize(size);
            // The layout may follow the resize a little later, hence a comparison that is tried
            // again.
            QTRY_COMPARE(first->list()->geometry(), first->rect());
        }
    }

    // After Escape the pointer in tools() must become null, or the second Help command would be
    // handed a closed window. The count of visible windows confirms that a real one came up.
    void escapeClosesTheHelpAndTheMenuOpensItAgain() {
        RunCommand(TestDesktop(), Command::Help);
        QVERIFY(mainWindow->tools().help());
        QTest::keyClick(mainWindow->tools().help(), Qt::Key_Escape);
        QTRY_VERIFY(!mainWindow->tools().help());
        RunCommand(TestDesktop(), Command::Help);
        QVERIFY(mainWindow->tools().help());
        QCOMPARE(HelpWindowCount(), 1);
    }

    void aboutBoxTexts_data() {
        QTest::addColumn<int>("language");
        QTest::newRow("French") << int(kFrench);
        QTest::newRow("English") << int(kEnglish);
    }
    void aboutBoxTexts() {
        QFETCH(int, language);
        DesktopSession().settings.language = static_cast<Language>(language);
        BoxAnswerer boxes;
        QStringList shown;
        // Called by the answerer while RunCommand is still inside the modal box, so `shown` is
        // filled by the time the command returns. With `answer` set the answerer does not accept
        // the dialog itself, so the function has to close it.
        boxes.answer = [&shown](QWidget* w) {
            shown = AboutTexts(w);
            static_cast<QDialog*>(w)->accept();
        };
        RunCommand(TestDesktop(), Command::About);
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].kind, QString("AboutBox"));
        // Only the presence of each expected text is checked; the box may show others as well.
        for (const QString& text : ExpectedAboutTexts()) QVERIFY2(shown.contains(text), qPrintable(text));
        DesktopSession().settings.language = kFrench;
    }

    // The answerer sends Escape and nothing else, so RunCommand can return only if the box closes
    // on that key.
    void escapeClosesTheAboutBox() {
        BoxAnswerer boxes;
        boxes.answer = [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); };
        RunCommand(TestDesktop(), Command::About);  // returns once Escape closed it
        QCOMPARE(boxes.seen.size(), 1);
    }
};

static QObject* MakeHelpAboutTest() { return new HelpAboutTest; }
// Both flags are true: the harness writes a settings file, which keeps the About box of a first
// start away, and runs StartUp before the suite is made.
static DesktopSuiteRegistration helpAboutSuite({"help_about", MakeHelpAboutTest, true, true});

// No settings file: the About box comes up during the start-up, before the
// emulation runs, and the defaults are in force after it.
class FirstStartTest : public QObject {
    Q_OBJECT
private slots:
    // The box is open inside StartUp, so what happens meanwhile is recorded by the two functions
    // given to the answerer and checked after StartUp has returned.
    void aboutBoxAtFirstStart() {
        // The box stays open a while: had the emulation started, the
        // processor would have moved meanwhile.
        BoxAnswerer boxes(QMessageBox::Ok, 150);
        bool firstLook = true;
        uint16_t pcSeen = 0;
        int32_t frameSeen = 0;
        bool stood = false;
        // The answerer asks this at every poll, before its delay has run out. The first call notes
        // the processor's place and the frame count; later calls leave them alone, so they date
        // from the box's appearance.
        boxes.accepts = [&](QWidget*) {
            if (firstLook) {
                pcSeen = DesktopMachine().cpu.pc;
                frameSeen = DesktopMachine().frameCounter;
                firstLook = false;
            }
            return true;
        };
        // Called 150 ms or more after the first look. The comparison has to be made here, before
        // accept(), because the emulation may run as soon as the box is closed.
        boxes.answer = [&](QWidget* w) {
            stood = DesktopMachine().cpu.pc == pcSeen && DesktopMachine().frameCounter == frameSeen;
            static_cast<QDialog*>(w)->accept();
        };
        // With no saved language the locale's is taken: LC_ALL before LANG.
        qputenv("LC_ALL", "fr_FR.UTF-8");
        // LANG names the other language, so French below can only have come from LC_ALL.
        qputenv("LANG", "en_GB.UTF-8");
        StartUp(TestDesktop(), QString());
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].kind, QString("AboutBox"));
        QCOMPARE(boxes.seen[0].title, QString::fromUtf8(" À propos de KORVEX"));
        QCOMPARE(DesktopSession().settings.language, kFrench);
        QCOMPARE(DesktopMachine().config.romChoice, 1);
        QCOMPARE(DesktopMachine().config.ramExtension, 0);
        QCOMPARE(DesktopMachine().config.cpuKHz, 4000);
        QCOMPARE(DesktopSession().settings.zoomWidthPercent, 200);
        QCOMPARE(DesktopSession().settings.volume, 4);
        QVERIFY(DesktopMachine().config.tapeWriteProtect);
        QVERIFY(DesktopMachine().config.tapeAudible);
        // The status text repeats the defaults checked above: 4000 kHz, and 16K with no RAM
        // extension.
        QCOMPARE(mainWindow->statusText(0), QString("VG5000 v1.1  16K  4000kHz"));
        QVERIFY(!mainWindow->windowIcon().isNull());
        QVERIFY(stood);
        // After it the emulation runs.
        QTRY_VERIFY(DesktopMachine().frameCounter != frameSeen || DesktopMachine().cpu.pc != pcSeen);
    }
};

static QObject* MakeFirstStartTest() { return new FirstStartTest; }
// Both flags are false: the suite calls StartUp itself with its answerer ready, and without a
// settings file the start counts as a first one.
static DesktopSuiteRegistration firstStartSuite({"first_start", MakeFirstStartTest, false, false});

#include "help_about_test.moc"
