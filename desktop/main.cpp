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
// The status when the window system cannot be started.
constexpr int kNoDisplayStatus = 1;

// The options QApplication and its platform plugins take for themselves,
// accepted here so that the command line can be checked before they are
// taken (with or without a display).
struct QtOption {
    const char* name;
    bool takesValue;
};
constexpr QtOption qtOptions[] = {
    {"platform", true}, {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"geometry", true}, {"qwindowtitle", true}, {"title", true},
    {"qwindowicon", true}, {"icon", true}, {"session", true}, {"display", true},
    {"name", true}, {"visual", true}, {"style", true}, {"stylesheet", true},
    {"reverse", false}, {"testability", false}, {"widgetcount", false}, {"nograb", false},
    {"dograb", false}, {"sync", false},
};

void DescribeOptions(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QStringLiteral("Emulator of the Philips/Radiola/Schneider VG5000\u00b5 home computer."));
    // Qt's options are single-dash words (-platform xcb).
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addHelpOption();
    parser.addVersionOption();
    for (const QtOption& o : qtOptions) {
        QCommandLineOption option(QString::fromLatin1(o.name));
        if (o.takesValue) option.setValueName(QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("A .k7 tape, .sd image or .mrx snapshot to open, or a .txt "
                                                "file to type, as if dropped on the window."),
                                 QStringLiteral("[FILE]"));
}

// The command line is read before any window system is started: --help and
// --version are answered, a usage error is told on standard error (status
// 2), and what is left is at most one file.
QString ReadCommandLine(int argc, char** argv) {
    QCoreApplication probe(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("korvex"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(versionText));
    QCommandLineParser parser;
    DescribeOptions(parser);
    const bool parsed = parser.parse(QCoreApplication::arguments());
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version"))) parser.showVersion();  // both exit
    QString problem;
    if (!parsed)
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

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Qt ends the program (SIGABRT) when no platform plugin can start, which
// without a display is every one it tries: told here instead, with the way
// to run without a window.
QtMessageHandler qtHandler = nullptr;
void StartingHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Qt's warnings before it gives up name the platforms it tried.
    if (type != QtFatalMsg) {
        qtHandler(type, context, message);
        return;
    }
    if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY"))
        std::fprintf(stderr, "korvex: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    else if (Set("WAYLAND_DISPLAY"))
        std::fprintf(stderr, "korvex: the display WAYLAND_DISPLAY=%s cannot be opened", std::getenv("WAYLAND_DISPLAY"));
    else
        std::fprintf(stderr, "korvex: the display DISPLAY=%s cannot be opened", std::getenv("DISPLAY"));
    std::fprintf(stderr, "; korvex-headless runs the emulator without a window\n");
    std::fflush(stderr);
    std::_Exit(kNoDisplayStatus);
}
}  // namespace

int main(int argc, char** argv) {
    StartupTraceBegin();
    const QString file = ReadCommandLine(argc, argv);
    // Ties the window to org.korvex.Korvex.desktop (Wayland's app id, the
    // launcher's StartupWMClass on X11).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.korvex.Korvex"));
    // The machine and all around it; the windows are handed it.
    Desktop desktop;
    qtHandler = qInstallMessageHandler(StartingHandler);
    QApplication app(argc, argv);
    qInstallMessageHandler(qtHandler);
    StartUp(desktop, file);
    const int status = app.exec();
    SoundDeviceClose();  // the device plays desktop's ring
    return status;
}
