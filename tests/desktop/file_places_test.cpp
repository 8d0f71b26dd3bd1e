// Where the window keeps its files: an installed copy started from some
// directory uses the XDG directories and leaves that directory alone; a
// portable copy (a korvex.ini in the start directory) keeps all there.
#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QtTest>

#include "core/machine/machine.h"
#include "core/shell/file_places.h"
#include "core/shell/settings_file.h"
#include "tests/support/desktop_record.h"
#include "desktop/app.h"
#include "desktop/main_window.h"
#include "desktop_test.h"

namespace {
QString Variable(const char* name) { return QFile::decodeName(qgetenv(name)); }
QString ConfigDirectory() { return Variable("XDG_CONFIG_HOME") + "/korvex/"; }
QString DataDirectory() { return Variable("XDG_DATA_HOME") + "/korvex/"; }

QStringList Entries(const QString& directory) {
    return QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}
}  // namespace

// Receives what QDesktopServices would hand to the file manager.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

// The quick files, the files folder and the settings at exit, each where
// the places say; the start directory is checked last.
void QuickFilesAndExit(const QString& config, const QString& data) {
    BoxAnswerer boxes;
    RunCommand(TestDesktop(), Command::QuickScreenshot);
    RunCommand(TestDesktop(), Command::QuickSnapshot);
    QVERIFY(QFileInfo(data + "korvex01.bmp").size() > 0);
    QVERIFY(QFileInfo(data + "korvex01.mrx").size() > 0);
    QCOMPARE(QString::fromUtf8(DesktopSession().media.dataDirectory.c_str()), data);  // also the printer file's

    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    QVERIFY(mainWindow->action(Command::OpenFilesFolder));
    QCOMPARE(mainWindow->action(Command::OpenFilesFolder)->text(), QString("Ouvrir le dossier des fichiers"));
    mainWindow->action(Command::OpenFilesFolder)->trigger();
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(catcher.urls.size(), 1);
    QCOMPARE(catcher.urls[0].toLocalFile(), data);

    QFile::remove(config + "korvex.ini");  // a portable copy's, written by the harness
    ShutDown(TestDesktop());
    QVERIFY(QFileInfo(config + "korvex.ini").size() > 0);
}

class InstalledTest : public QObject {
    Q_OBJECT
private slots:
    void firstStartMakesTheXdgDirectoriesAndLeavesTheStartDirectory() {
        QVERIFY(!QFileInfo::exists(ConfigDirectory()));
        QVERIFY(!QFileInfo::exists(DataDirectory()));
        BoxAnswerer boxes;
        qputenv("LC_ALL", "fr_FR.UTF-8");  // the language of a first start
        StartUp(TestDesktop(), QString());
        QCOMPARE(boxes.seen.size(), 1);  // no settings anywhere: the About box
        QCOMPARE(boxes.seen[0].kind, QString("AboutBox"));
        QVERIFY(!DesktopSession().media.places.portable);
        QVERIFY(QFileInfo(ConfigDirectory()).isDir());
        QVERIFY(QFileInfo(DataDirectory()).isDir());

        QuickFilesAndExit(ConfigDirectory(), DataDirectory());
        QCOMPARE(Entries(TestDirectory()), QStringList());

        // The next start finds those settings.
        QCOMPARE(SettingsInit(DesktopSession(), WindowPlaces(ProcessEnvironment())), kSettingsLoaded);
    }
};

class PortableTest : public QObject {
    Q_OBJECT
private slots:
    void aSettingsFileInTheStartDirectoryKeepsEverythingThere() {
        QVERIFY(DesktopSession().media.places.portable);
        QuickFilesAndExit(TestDirectory(), TestDirectory());
        QVERIFY(!QFileInfo::exists(ConfigDirectory()));
        QVERIFY(!QFileInfo::exists(DataDirectory()));
    }
};

static QObject* MakeInstalledTest() { return new InstalledTest; }
static DesktopSuiteRegistration installedSuite({"installed", MakeInstalledTest, false, false});
static QObject* MakePortableTest() { return new PortableTest; }
static DesktopSuiteRegistration portableSuite({"portable", MakePortableTest, true, true});

#include "file_places_test.moc"
