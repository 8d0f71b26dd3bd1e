// Runs one suite of the desktop tests: test_desktop SUITE [QTest options].
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/machine/machine.h"
#include "core/shell/settings_file.h"
#include "desktop/app.h"
#include "desktop/main_window.h"
#include "desktop_test.h"
#include "tests/support/desktop_record.h"

namespace {
// The list lives in a function-local static because suites register from static objects in other
// files, whose construction order is not fixed: the first call builds it.
std::vector<DesktopSuite>& Suites() {
    static std::vector<DesktopSuite> suites;
    return suites;
}
// Stays empty until main has made the temporary directory, so TestDirectory() is of use only from
// then on.
QString directory;
}  // namespace

DesktopSuiteRegistration::DesktopSuiteRegistration(const DesktopSuite& suite) { Suites().push_back(suite); }

QString TestDirectory() { return directory; }

// The timer also fires inside the event loop of an exec(), so a box is answered while the command
// that opened it is still waiting.
BoxAnswerer::BoxAnswerer(QMessageBox::StandardButton button, int delayMs) : button_(button), delayMs_(delayMs) {
    timer_.setInterval(5);
    connect(&timer_, &QTimer::timeout, this, &BoxAnswerer::Poll);
    timer_.start();
}

// Runs every 5 ms, but a window is noted in `seen` only when it differs from current_; the delay
// counts from that moment.
void BoxAnswerer::Poll() {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || (accepts && !accepts(w))) return;
    if (w != current_) {
        current_ = w;
        since_.start();
        SeenBox box{QString::fromLatin1(w->metaObject()->className()), w->windowTitle(), QString(), DesktopSession().pause.paused};
        if (auto* m = qobject_cast<QMessageBox*>(w)) box.text = m->text();
        seen << box;
    }
    if (since_.elapsed() < delayMs_) return;
    if (auto* m = qobject_cast<QMessageBox*>(w)) {
        // A message box without the wanted button is rejected, so the run does not hang on it.
        if (QAbstractButton* b = m->button(button_))
            b->click();
        else
            m->reject();
    } else if (answer) {
        answer(w);
    } else if (auto* d = qobject_cast<QDialog*>(w)) {
        d->accept();
    }
}

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: test_desktop SUITE [QTest options]\n");
        return 2;
    }
    const DesktopSuite* suite = nullptr;
    for (const DesktopSuite& s : Suites())
        if (std::strcmp(s.name, argv[1]) == 0) suite = &s;
    if (!suite) {
        std::fprintf(stderr, "no suite %s\n", argv[1]);
        return 2;
    }
    // The suite's name is left out, as QTest would take it for the name of a test function.
    std::vector<char*> args{argv[0]};
    for (int k = 2; k < argc; ++k) args.push_back(argv[k]);
    int qtArgc = static_cast<int>(args.size());
    args.push_back(nullptr);

    // Qt removes its own options from the arguments and lowers qtArgc; QTest gets what remains.
    QApplication app(qtArgc, args.data());
    QTemporaryDir temp;
    directory = temp.path() + "/";
    QDir::setCurrent(temp.path());
    if (suite->settingsFile) {
        // A settings file of the defaults: no About box at start-up.
        SettingsDefaults(DesktopSession());
        SettingsWrite(DesktopSession(), QFile::encodeName(directory + "korvex.ini").constData());
    }
    if (suite->startUp) StartUp(TestDesktop(), QString());
    QObject* tests = suite->make();
    int failures = QTest::qExec(tests, qtArgc, args.data());
    delete tests;
    if (mainWindow) mainWindow->close();
    return failures;
}
