// korvex: the desktop emulator. korvex [FILE] opens a .k7, .sd, .mrx or
// .txt file as if it had been dropped on the window.
#include <QApplication>

#include "desktop/app.h"
#include "desktop/startup_trace.h"

int main(int argc, char** argv) {
    StartupTraceBegin();
    QApplication app(argc, argv);
    QStringList args = QApplication::arguments();
    StartUp(args.size() > 1 ? args.at(1) : QString());
    return app.exec();
}
