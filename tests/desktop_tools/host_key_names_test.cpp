// The key map window names a PC key by what the host's layout types with
// it: in a private X server (Xvfb) switched between a US and a French
// layout with setxkbmap, the QWERTY Q place is Q, then A. Skipped where
// Xvfb or setxkbmap is missing.
#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>
#include <unistd.h>

#include "desktop/platform/host_key_names.h"

class HostKeyNamesTest : public QObject {
    Q_OBJECT
private slots:
    void followsTheLayout() {
        if (qgetenv("KORVEX_XKB_TEST_DISPLAY").isEmpty()) QSKIP("no private X server (Xvfb or setxkbmap missing)");
        struct Case {
            const char* layout;
            int code;
            const char* shown;
        };
        const Case cases[] = {
            {"us", 0x10, "Q"}, {"us", 0x11, "W"}, {"us", 0x02, "1"}, {"us", 0x1C, ""},  // Enter types no character
            {"fr", 0x10, "A"}, {"fr", 0x11, "Z"}, {"fr", 0x02, "&"}, {"fr", 0x03, "\xC3\x89"},  // é, in capitals
        };
        for (const Case& c : cases) {
            QCOMPARE(QProcess::execute(QStandardPaths::findExecutable("setxkbmap"), {c.layout}), 0);
            QCOMPARE(HostKeyCharacter(c.code), QString::fromUtf8(c.shown));
        }
    }
};

int main(int argc, char** argv) {
    // Its own X server, so the layout changes touch nobody else's display.
    QString xvfb = QStandardPaths::findExecutable("Xvfb"), setxkbmap = QStandardPaths::findExecutable("setxkbmap");
    QProcess server;
    if (!xvfb.isEmpty() && !setxkbmap.isEmpty()) {
        int fds[2];
        if (pipe(fds) == 0) {
            server.setProgram(xvfb);
            server.setArguments({"-displayfd", QString::number(fds[1]), "-screen", "0", "640x480x24", "-nolisten", "tcp"});
            server.setChildProcessModifier([fds] { ::close(fds[0]); });
            server.start();
            ::close(fds[1]);
            QByteArray number;
            char c;
            while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
            ::close(fds[0]);
            if (!number.isEmpty()) {
                qputenv("DISPLAY", ":" + number);
                qputenv("QT_QPA_PLATFORM", "xcb");
                qputenv("KORVEX_XKB_TEST_DISPLAY", number);
            }
        }
    }
    int result;
    {
        QApplication app(argc, argv);
        HostKeyNamesTest test;
        result = QTest::qExec(&test, argc, argv);
    }
    server.terminate();
    server.waitForFinished(3000);
    return result;
}
#include "host_key_names_test.moc"
