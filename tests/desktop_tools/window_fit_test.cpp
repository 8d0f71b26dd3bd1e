// Every window, in both languages, fits the available area of a 1366 x 768
// screen (an offscreen screen of that size), and the tool windows can be
// resized, their lists growing with them.
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QtTest>

#include "core/shell/texts.h"
#include "core/shell/settings_file.h"
#include "desktop/app.h"
#include "desktop/main_window.h"
#include "desktop/screen_view.h"
#include "desktop/windows/about_box.h"
#include "desktop/windows/debugger_window.h"
#include "desktop/windows/graphic_keyboard_window.h"
#include "desktop/windows/key_map_window.h"
#include "desktop/windows/keyboard_sim_window.h"
#include "desktop/windows/settings_dialog.h"
#include "desktop/windows/tape_window.h"
#include "desktop/windows/tool_windows.h"
#include "tests/desktop_tools/tool_test_support.h"

// Opens the real windows on an offscreen screen of 1366 x 768 and measures them. Each test calls
// SetUp itself, since the language varies, then shows the main window and opens the others through
// its tools. CheckFits holds a window's frame against the screen and its size against the layout's
// minimum. Modal windows are measured from a timer, because the call that opens them returns only
// once they are closed.
Q_DECLARE_METATYPE(Language)

class WindowFitTest : public QObject {
    Q_OBJECT
    ToolTestMachine machineSetUp;

    static QRect Available() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    static void CheckFits(QWidget* w, const char* what) {
        QVERIFY2(w, what);
        // Lets pending show and layout events run first, so the sizes read are the settled ones.
        QApplication::processEvents();
        // The frame includes any title bar and border, which need room on the screen too.
        QRect frame = w->frameGeometry();
        QVERIFY2(frame.width() <= Available().width() && frame.height() <= Available().height(),
                 qPrintable(QString("%1: %2 x %3").arg(what).arg(frame.width()).arg(frame.height())));
        // Every control at least as large as its smallest size: nothing cut.
        QSize least = w->minimumSizeHint();
        // A widget without a layout may report -1 x -1 as its hint; the check then passes.
        QVERIFY2(w->width() >= least.width() && w->height() >= least.height(),
                 qPrintable(QString("%1: %2 x %3 below %4 x %5")
                                .arg(what).arg(w->width()).arg(w->height()).arg(least.width()).arg(least.height())));
    }

private slots:
    // Proves that the screen configuration took effect. If this fails, Qt Test skips the tests,
    // which would otherwise measure against the wrong screen.
    void initTestCase() { QCOMPARE(Available().size(), QSize(1366, 768)); }
    void cleanup() {
        // The tool windows are closed, and their events processed, before TearDown deletes the
        // main window they are reached through.
        mainWindow->tools().CloseAll();
        QApplication::processEvents();
        machineSetUp.TearDown();
    }

    void everyWindowFits_data() {
        QTest::addColumn<Language>("language");
        QTest::addColumn<int>("command");
        // Two languages by eight commands give sixteen rows, each with its own machine and main
        // window.
        for (Language language : {kFrench, kEnglish}) {
            const char* name = language == kFrench ? "French" : "English";
            for (Command command : {Command::SimulateKeyboard, Command::Settings, Command::KeyMap,
                                    Command::GraphicKeyboard, Command::TapeUnit, Command::Debugger, Command::Help,
                                    Command::About})
                QTest::addRow("%s, %d", name, int(command)) << language << int(command);
        }
    }
    void everyWindowFits() {
        QFETCH(Language, language);
        QFETCH(int, command);
        machineSetUp.SetUp(language);
        mainWindow->show();
        bool modalSeen = false;
        QTimer poll;
        // Runs inside the modal window's own event loop while Open below is still waiting.
        connect(&poll, &QTimer::timeout, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) return;
            modalSeen = true;
            CheckFits(modal, "modal");
            // Ends the modal loop so that Open returns. A failed check leaves only CheckFits, so
            // this line is reached even then and the test cannot hang here.
            static_cast<QDialog*>(modal)->reject();
        });
        poll.start(20);
        mainWindow->tools().Open(static_cast<Command>(command));
        QApplication::processEvents();
        poll.stop();
        // Settings and About have been measured by the timer and are closed by now; what is left
        // to check is that they appeared.
        if (command == int(Command::Settings) || command == int(Command::About)) {
            QVERIFY(modalSeen);
            return;
        }
        QWidget* shown = nullptr;
        // Takes the last visible top-level window besides the main one; the test counts on the
        // command having opened just one.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != mainWindow && w->isVisible()) shown = w;
        CheckFits(shown, "tool window");
    }

    void theMainWindowFitsAtEveryZoom() {
        machineSetUp.SetUp(kFrench);
        mainWindow->show();
        // At 768 rows 300 % and 400 % do not fit: they show at 200 %, the
        // picture area just that size, the setting kept.
        struct Case {
            int zoom;
            int shownFactor;
        };
        // The picture is 270 rows high at factor 1. Factor 2 needs 540 and fits, factor 3 would
        // need 810 and does not, so 300 and 400 both show at 2.
        for (Case c : {Case{100, 1}, Case{200, 2}, Case{300, 2}, Case{400, 2}}) {
            DesktopSession().settings.zoomWidthPercent = DesktopSession().settings.zoomHeightPercent = c.zoom;
            mainWindow->ResizeWindow();
            CheckFits(mainWindow, "main window");
            QWidget* picture = mainWindow->centralWidget();
            QCOMPARE(picture->height(), 270 * c.shownFactor);
            // At 100 % the picture area's width is left open; the picture drawn inside it must be
            // 336 x 270 all the same.
            if (c.zoom >= 200) QCOMPARE(picture->width(), 336 * c.shownFactor);
            QCOMPARE(ScreenView::PictureRect(picture->size()).size(), QSize(336, 270) * c.shownFactor);
            // The zoom reported is the one chosen, not the one shown: 300 stays 300 while the
            // picture is at factor 2.
            ZoomPercents kept = mainWindow->NormalZoom();
            QCOMPARE(kept.width, c.zoom);
            QCOMPARE(kept.height, c.zoom);
            QCOMPARE(mainWindow->ZoomFits(c.zoom, c.zoom), c.zoom <= 200);
        }
        // The settings offer only the zooms that fit.
        SettingsDialog d(TestDesktop(), mainWindow);
        for (auto [percent, fits] : {std::pair{100, true}, {200, true}, {300, false}, {400, false}})
            QCOMPARE(d.zoomButton(percent)->isEnabled(), fits);
        DesktopSession().settings.zoomWidthPercent = DesktopSession().settings.zoomHeightPercent = 200;
        mainWindow->ResizeWindow();
    }

    void toolWindowsResizeAndTheirListsGrow_data() {
        QTest::addColumn<int>("command");
        QTest::newRow("debugger") << int(Command::Debugger);
        QTest::newRow("tape") << int(Command::TapeUnit);
        QTest::newRow("keyboard simulation") << int(Command::SimulateKeyboard);
        QTest::newRow("key map") << int(Command::KeyMap);
    }
    void toolWindowsResizeAndTheirListsGrow() {
        QFETCH(int, command);
        machineSetUp.SetUp(kEnglish);
        mainWindow->show();
        mainWindow->tools().Open(static_cast<Command>(command));
        QApplication::processEvents();
        QWidget* w = nullptr;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t != mainWindow && t->isVisible()) w = t;
        QVERIFY(w);
        // A window of fixed size has equal minimum and maximum sizes.
        QVERIFY2(w->minimumSize() != w->maximumSize(), "a fixed size");
        QList<QListWidget*> lists = w->findChildren<QListWidget*>();
        QList<QSize> before;
        for (QListWidget* l : lists) before << l->size();
        QSize start = w->size();
        w->resize(start + QSize(200, 150));
        QApplication::processEvents();
        QCOMPARE(w->size(), start + QSize(200, 150));
        // before runs parallel to lists. Growth in one direction is enough, since a list may take
        // up only the added width or only the added height. A window without lists passes on its
        // resize alone.
        for (int k = 0; k < lists.size(); ++k)
            QVERIFY2(lists[k]->width() > before[k].width() || lists[k]->height() > before[k].height(),
                     qPrintable(lists[k]->objectName()));
    }

    void dumpsNeedNoHorizontalScrolling() {
        machineSetUp.SetUp(kEnglish);
        mainWindow->show();
        mainWindow->tools().Open(Command::Debugger);
        QApplication::processEvents();
        QVERIFY(mainWindow->tools().debugger());
        for (int id : {941, 942, 959, 961, 971}) {
            QListWidget* l = mainWindow->tools().debugger()->list(id);
            // An empty list would have nothing to scroll and prove nothing, so rows are required
            // first.
            QVERIFY(l && l->count() > 0);
            // A maximum of 0 means that the widest row fits the list's visible width.
            QCOMPARE(l->horizontalScrollBar()->maximum(), 0);
        }
    }
};

int main(int argc, char** argv) {
    // Must come before the QApplication, which picks its platform and reads the screen
    // configuration when it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" KORVEX_SOURCE_DIR "/tests/desktop_tools/screen-1366x768.json");
    QApplication app(argc, argv);
    WindowFitTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "window_fit_test.moc"
