// korvex: the desktop emulator. korvex [FILE] opens a .k7, .sd, .mrx or
// .txt file as if it had been dropped on the window.
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

#include "core/shell/texts.h"
#include "desktop/app.h"
#include "desktop/desktop.h"
#include "desktop/platform/sound_device.h"
#include "desktop/startup_trace.h"

namespace {
void DescribeOptions(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QStringLiteral("Emulator of the Philips/Radiola/Schneider VG5000\u00b5 home computer."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("A .k7 tape, .sd image or .mrx snapshot to open, or a .txt "
                                                "file to type, as if dropped on the window."),
                                 QStringLiteral("[FILE]"));
}

// --help and --version are answered before any window system is needed;
// the rest is checked once QApplication has taken its own options.
void AnswerHelpAndVersion(int argc, char** argv) {
    QCoreApplication probe(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("korvex"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(versionText));
    QCommandLineParser parser;
    DescribeOptions(parser);
    parser.parse(QCoreApplication::arguments());
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version"))) parser.showVersion();  // both exit
}

// What is left after Qt's options: at most one file. Anything else is a
// usage error, told on standard error before any window opens.
QString FileArgument() {
    QCommandLineParser parser;
    DescribeOptions(parser);
    QString problem;
    if (!parser.parse(QCoreApplication::arguments()))
        problem = parser.errorText();
    else if (parser.positionalArguments().size() > 1)
        problem = QStringLiteral("only one FILE may be given, not %1").arg(parser.positionalArguments().size());
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "korvex: %s\nTry 'korvex --help' for more information.\n",
                     problem.toLocal8Bit().constData());
        std::exit(2);
    }
    return parser.positionalArguments().value(0);
}
}  // namespace

int main(int argc, char** argv) {
    StartupTraceBegin();
    AnswerHelpAndVersion(argc, argv);
    // Ties the window to org.korvex.Korvex.desktop (Wayland's app id, the
    // launcher's StartupWMClass on X11).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.korvex.Korvex"));
    // The machine and all around it; the windows are handed it.
    Desktop desktop;
    QApplication app(argc, argv);
    StartUp(desktop, FileArgument());
    const int status = app.exec();
    SoundDeviceClose();  // the device plays desktop's ring
    return status;
}
