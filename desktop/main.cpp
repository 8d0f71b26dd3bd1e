// korvex: the desktop emulator. korvex [FILE] opens a .k7, .sd, .mrx or
// .txt file as if it had been dropped on the window.
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>

#include "core/shell/texts.h"
#include "desktop/app.h"
#include "desktop/startup_trace.h"

namespace {
// --help and --version are answered before any window system is needed;
// everything else is left to QApplication (its own options) and StartUp.
void AnswerHelpAndVersion(int argc, char** argv) {
    QCoreApplication probe(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("korvex"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(versionText));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Emulator of the Philips/Radiola/Schneider VG5000\u00b5 home computer."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("A .k7 tape, .sd image or .mrx snapshot to open, or a .txt "
                                                "file to type, as if dropped on the window."),
                                 QStringLiteral("[FILE]"));
    parser.parse(QCoreApplication::arguments());
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version"))) parser.showVersion();  // both exit
}
}  // namespace

int main(int argc, char** argv) {
    StartupTraceBegin();
    AnswerHelpAndVersion(argc, argv);
    QApplication app(argc, argv);
    QStringList args = QApplication::arguments();
    StartUp(args.size() > 1 ? args.at(1) : QString());
    return app.exec();
}
