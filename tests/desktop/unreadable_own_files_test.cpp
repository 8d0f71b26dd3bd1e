// A settings file and a key map that are there but cannot be read: the
// window starts with the defaults and a warning box says why for each.
#include <QFile>
#include <QtTest>

#include <sys/stat.h>

#include "core/keyboard/key_map.h"
#include "core/settings/settings.h"
#include "core/shell/settings_file.h"
#include "tests/support/desktop_record.h"
#include "desktop/app.h"
#include "desktop/main_window.h"
#include "desktop_test.h"

class UnreadableOwnFilesTest : public QObject {
    Q_OBJECT
private slots:
    void eachIsSaidInAWarningBoxAndTheDefaultsUsed() {
        // English in a korvex.ini too large to be one; a FIFO as korvex.key.
        const QString ini = TestDirectory() + "korvex.ini";
        const QString key = TestDirectory() + "korvex.key";
        SettingsDefaults(DesktopSession());
        DesktopSession().settings.language = kEnglish;
        QVERIFY(SettingsWrite(DesktopSession(), QFile::encodeName(ini).constData()));
        QFile f(ini);
        QVERIFY(f.open(QIODevice::Append));
        f.write(QByteArray(int(kMaxSettingsFileBytes), '\0'));
        f.close();
        QCOMPARE(mkfifo(QFile::encodeName(key).constData(), 0600), 0);

        BoxAnswerer boxes;
        qputenv("LC_ALL", "fr_FR.UTF-8");  // the language of a first start
        StartUp(TestDesktop(), QString());
        QVERIFY(mainWindow);
        QCOMPARE(DesktopSession().settings.language, kFrench);
        for (int k = 0; k < kKeyCount; ++k) QCOMPARE(DesktopSession().keyMap.pcKey[k], keyTable[k].defaultPcKey);
        QTRY_VERIFY(boxes.seen.size() >= 3);
        QStringList warnings;
        int about = 0;
        for (const SeenBox& box : boxes.seen) {
            if (box.kind == "AboutBox") ++about;  // a first start, as for no file
            if (box.kind == "QMessageBox") warnings << box.text;
        }
        QCOMPARE(about, 1);
        QCOMPARE(warnings.size(), 2);
        warnings.sort();
        QVERIFY2(warnings[0].startsWith("could not read " + ini + ": is "), qPrintable(warnings[0]));
        QVERIFY2(warnings[0].endsWith(" bytes, more than the 65536 it can hold; the defaults are used"),
                 qPrintable(warnings[0]));
        QCOMPARE(warnings[1],
                 "could not read " + key + ": is a FIFO, not a regular file; the defaults are used");
        QFile::remove(key);
    }
};

static QObject* MakeUnreadableOwnFilesTest() { return new UnreadableOwnFilesTest; }
static DesktopSuiteRegistration unreadableOwnFilesSuite({"unreadable_own_files", MakeUnreadableOwnFilesTest,
                                                         false, false});

#include "unreadable_own_files_test.moc"
