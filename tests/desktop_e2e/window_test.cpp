// korvex in a real X server: a line typed with X key codes reaches the
// emulated keyboard, the window shows the emulated screen at 200 %, and F12
// writes the same picture as korvexNN.bmp.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/keyboard/key_table.h"
#include "core/machine/machine.h"
#include "core/settings/settings.h"
#include "core/shell/session.h"
#include "core/shell/settings_file.h"
#include "pictures.h"
#include "processes.h"
#include "session.h"
#include "setup.h"

namespace {
// X key codes are the evdev codes + 8; F12 is evdev 88.
constexpr int kX11KeyF12 = 96;
constexpr int kX11KeyReturn = 36;

// The keys of the VG5000 keyboard that type the line, by their names.
const char* const kTypedKeys[] = {"P", "R", "I", "N", "T", "ESPACE", "2", "+", "2", "RET"};

}  // namespace

TEST(DesktopWindow, TypedLineShowsAndQuickScreenshotMatchesWindow) {
    std::string xvfb = FindProgram("Xvfb");
    DisplaySession s;
    s.xdotool = FindProgram("xdotool");
    s.xwd = FindProgram("xwd");
    if (xvfb.empty() || s.xdotool.empty() || s.xwd.empty())
        GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed (scripts/packages.txt lists xvfb, xdotool and "
                        "x11-apps): the window test cannot run";

    char pattern[] = "/tmp/korvex-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    s.dir = pattern;

    // References: the prompt after the start, and the typed line answered.
    Picture atPrompt, answered;
    std::string promptText, answeredText;
    ASSERT_TRUE(HeadlessPicture(s.dir, {"--frames", "150"}, "prompt.bmp", atPrompt, promptText));
    ASSERT_TRUE(HeadlessPicture(s.dir, {"--type", "PRINT 2+2\\r", "--settle", "50"}, "answered.bmp", answered,
                                answeredText));
    std::vector<std::string> rows = Lines(answeredText);
    std::vector<std::string> trimmed;
    for (const std::string& r : rows) trimmed.push_back(Trim(r));
    auto line = std::find(trimmed.begin(), trimmed.end(), "PRINT 2+2");
    ASSERT_NE(line, trimmed.end()) << answeredText;
    ASSERT_NE(line + 1, trimmed.end());
    EXPECT_EQ(line[1], "4") << answeredText;
    ASSERT_EQ(atPrompt.width, kDotsWide);
    ASSERT_EQ(atPrompt.height, kDotsHigh);
    // The typed line and its answer make the two pictures differ in many cells.
    ASSERT_GT(DifferingCells(atPrompt, answered), 8);

    // A settings file of the defaults (200 % zoom), so no first-start box.
    Session settingsSession;  // only for the settings it writes
    SettingsDefaults(settingsSession);
    std::string ini = s.dir + "/korvex.ini";
    ASSERT_TRUE(SettingsWrite(settingsSession, ini.c_str()));

    ASSERT_TRUE(s.StartServer(xvfb)) << "Xvfb did not report a display";
    ChildOptions options = s.X();
    options.environment.push_back("QT_QPA_PLATFORM=xcb");
    s.emulator = StartChild({KORVEX_DESKTOP}, options);
    ASSERT_GT(s.emulator, 0);

    std::string window;
    for (long long deadline = NowMs() + 20000; window.empty() && NowMs() < deadline; SleepMs(100)) {
        // Only the main window's title names the machine.
        std::vector<std::string> w = s.Windows("VG5000");
        if (!w.empty()) window = w.front();
    }
    ASSERT_FALSE(window.empty()) << "no korvex window within 20 s";
    ScaledMatch match;
    ASSERT_TRUE(s.WaitForPicture(window, atPrompt, 15000, match))
        << "the prompt never showed: " << match.differingCells << " cells, " << match.exactMismatches
        << " pixels differ at " << match.left << "," << match.top;

    ASSERT_TRUE(TypeVgKeys(s, window, {std::begin(kTypedKeys), std::end(kTypedKeys)}));
    ASSERT_TRUE(s.WaitForPicture(window, answered, 15000, match))
        << "the typed line and its answer did not show: " << match.differingCells << " cells, "
        << match.exactMismatches << " pixels differ";

    // The window as it is now, then the emulator's own screenshot.
    Picture before;
    ASSERT_TRUE(s.Capture(window, before));
    s.Tool({s.xdotool, "key", std::to_string(kX11KeyF12)});
    std::string bmpPath = s.dir + "/korvex01.bmp", bytes, error;
    Picture quick;
    for (long long deadline = NowMs() + 10000; NowMs() < deadline; SleepMs(100)) {
        struct stat st {};
        if (stat(bmpPath.c_str(), &st) == 0 && st.st_size == 54 + kDotsWide * kDotsHigh * 4) break;
    }
    ASSERT_TRUE(ReadFileBytes(bmpPath, bytes)) << "F12 wrote no korvex01.bmp";
    ASSERT_TRUE(ReadBmp32(bytes, quick, error)) << error;
    ASSERT_EQ(quick.width, kDotsWide);
    ASSERT_EQ(quick.height, kDotsHigh);

    ScaledMatch shown = FindScaled(before, quick, kZoomScale);
    EXPECT_LE(shown.differingCells, kCellsAllowed);
    EXPECT_LE(shown.exactMismatches, kPixelsAllowed);
    // The picture area lies between the menu bar and the status bar.
    EXPECT_EQ(shown.left, 0);
    EXPECT_GT(shown.top, 0);
    EXPECT_LT(shown.top + kDotsHigh * kZoomScale, before.height);
    EXPECT_LE(DifferingCells(quick, answered), kCellsAllowed);

    // The box that tells about the screenshot closes with RET; the emulator
    // goes on running.
    std::string box;
    for (long long deadline = NowMs() + 10000; box.empty() && NowMs() < deadline; SleepMs(100)) {
        for (const std::string& w : s.Windows())
            if (w != window) box = w;
    }
    ASSERT_FALSE(box.empty()) << "no box after F12";
    s.Tool({s.xdotool, "windowfocus", "--sync", box});
    s.Tool({s.xdotool, "key", std::to_string(kX11KeyReturn)});
    bool closed = false;
    for (long long deadline = NowMs() + 10000; !closed && NowMs() < deadline; SleepMs(100))
        closed = s.Windows().size() == 1;
    EXPECT_TRUE(closed);
    ASSERT_EQ(waitpid(s.emulator, nullptr, WNOHANG), 0) << "korvex ended";

    // SIGTERM ends the program as closing the window does: the settings
    // file is written again on the way out.
    std::filesystem::last_write_time(ini, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    auto iniBefore = std::filesystem::last_write_time(ini);
    kill(s.emulator, SIGTERM);
    int status = 0;
    pid_t ended = 0;
    for (long long deadline = NowMs() + 10000; ended == 0 && NowMs() < deadline; SleepMs(50))
        ended = waitpid(s.emulator, &status, WNOHANG);
    EXPECT_EQ(ended, s.emulator) << "korvex still running 10 s after SIGTERM";
    if (ended == s.emulator) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        s.emulator = -1;
        EXPECT_GT(std::filesystem::last_write_time(ini), iniBefore) << "korvex.ini not written at SIGTERM";
    }
}

// Quick taps all arrive, and a key whose key-up went to another window does
// not stay held (the firmware would repeat it forever).
TEST(DesktopWindow, QuickTapsArriveAndAKeyReleasedElsewhereDoesNotRepeat) {
    std::string xvfb = FindProgram("Xvfb"), xlogo = FindProgram("xlogo");
    DisplaySession s;
    s.xdotool = FindProgram("xdotool");
    s.xwd = FindProgram("xwd");
    if (xvfb.empty() || xlogo.empty() || s.xdotool.empty() || s.xwd.empty())
        GTEST_SKIP() << "Xvfb, xdotool, xlogo or xwd is not installed (scripts/packages.txt lists xvfb, xdotool and "
                        "x11-apps): the window test cannot run";
    char pattern[] = "/tmp/korvex-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    s.dir = pattern;

    Picture prompt, answered, oneA;
    std::string text;
    ASSERT_TRUE(HeadlessPicture(s.dir, {"--frames", "150"}, "prompt.bmp", prompt, text));
    ASSERT_TRUE(HeadlessPicture(s.dir, {"--type", "PRINT 2+2\\r", "--settle", "50"}, "answered.bmp", answered, text));
    ASSERT_TRUE(HeadlessPicture(s.dir, {"--type", "PRINT 2+2\\rA", "--settle", "50"}, "a.bmp", oneA, text));
    Session settingsSession;  // only for the settings it writes
    SettingsDefaults(settingsSession);
    std::string ini = s.dir + "/korvex.ini";
    ASSERT_TRUE(SettingsWrite(settingsSession, ini.c_str()));

    ASSERT_TRUE(s.StartServer(xvfb)) << "Xvfb did not report a display";
    ChildOptions options = s.X();
    options.environment.push_back("QT_QPA_PLATFORM=xcb");
    s.emulator = StartChild({KORVEX_DESKTOP}, options);
    ASSERT_GT(s.emulator, 0);
    pid_t other = StartChild({xlogo, "-geometry", "100x100+900+600"}, s.X());
    ASSERT_GT(other, 0);
    std::string window;
    for (long long deadline = NowMs() + 20000; window.empty() && NowMs() < deadline; SleepMs(100)) {
        std::vector<std::string> w = s.Windows("VG5000");
        if (!w.empty()) window = w.front();
    }
    ASSERT_FALSE(window.empty()) << "no korvex window within 20 s";
    std::string logo;
    for (long long deadline = NowMs() + 10000; logo.empty() && NowMs() < deadline; SleepMs(100)) {
        std::vector<std::string> w = Lines(s.Tool({s.xdotool, "search", "--onlyvisible", "--pid",
                                                   std::to_string(other), "--name", "."}));
        if (!w.empty()) logo = w.front();
    }
    ASSERT_FALSE(logo.empty()) << "no xlogo window";
    ScaledMatch match;
    ASSERT_TRUE(s.WaitForPicture(window, prompt, 30000, match)) << "the prompt never showed";

    // Taps as xdotool makes them: down and up at once, 5 ms apart.
    s.Tool({s.xdotool, "windowfocus", "--sync", window});
    std::vector<std::string> taps = {s.xdotool, "key", "--delay", "5"};
    for (const char* name : kTypedKeys) taps.push_back(std::to_string(X11KeyCodeOf(name)));
    s.Tool(taps, 20000);
    EXPECT_TRUE(s.WaitForPicture(window, answered, 15000, match))
        << "quick taps were lost: " << match.differingCells << " cells differ";

    // A down here, up in the other window, then back: one A, no repeats.
    std::string a = std::to_string(X11KeyCodeOf("A"));
    s.Tool({s.xdotool, "keydown", a});
    SleepMs(200);
    s.Tool({s.xdotool, "windowfocus", "--sync", logo});
    s.Tool({s.xdotool, "keyup", a});
    SleepMs(2000);  // a held key would repeat after half a second
    s.Tool({s.xdotool, "windowfocus", "--sync", window});
    EXPECT_TRUE(s.WaitForPicture(window, oneA, 5000, match))
        << "the key kept repeating: " << match.differingCells << " cells differ";
    StopChild(other, 2000);
}

// --help and --version answer on standard output without any display.
TEST(DesktopWindow, HelpAndVersionNeedNoDisplay) {
    struct Case {
        const char* option;
        const char* expected;
    };
    const Case cases[] = {{"--help", "Usage:"}, {"--version", "korvex "}, {"-h", "[FILE]"}};
    for (const Case& c : cases) {
        std::string out;
        ChildOptions options;
        options.environment = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};
        EXPECT_EQ(RunCapture({KORVEX_DESKTOP, c.option}, 10000, out, options), 0) << c.option;
        EXPECT_NE(out.find(c.expected), std::string::npos) << c.option << ": " << out;
    }
}

// Without any display the command line is still read first: a mistyped
// option is a usage error (2), and a good one ends with a line naming the
// missing display (1), never Qt's abort. A file that cannot be read opens the
// emulator with a box that names it.
TEST(DesktopWindow, CommandLineErrorsAreTold) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* told;
        const char* advice;
    };
    const Case cases[] = {
        {{"--bogus"}, 2, "Unknown option 'bogus'", "--help"},
        {{"-x"}, 2, "'x'", "--help"},
        {{"a.k7", "b.k7"}, 2, "only one FILE", "--help"},
        {{"-platform", "xcb", "--bogus"}, 2, "'bogus'", "--help"},
        {{"-style", "fusion", "a.k7", "b.k7"}, 2, "only one FILE", "--help"},
        {{}, 1, "no display to open the window on", "korvex-headless"},
        {{"a.k7"}, 1, "no display to open the window on", "korvex-headless"},
        {{"-platform", "xcb", "a.k7"}, 1, "no display to open the window on", "korvex-headless"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {KORVEX_DESKTOP};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const std::string name = c.arguments.empty() ? "(none)" : c.arguments.back();
        ChildOptions options;
        options.environment = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};
        options.stderrToStdout = true;
        std::string out;
        EXPECT_EQ(RunCapture(argv, 20000, out, options), c.status) << name << ": " << out;
        EXPECT_NE(out.find(c.told), std::string::npos) << name << ": " << out;
        EXPECT_NE(out.find(c.advice), std::string::npos) << name << ": " << out;
    }

    std::string xvfb = FindProgram("Xvfb");
    DisplaySession s;
    s.xdotool = FindProgram("xdotool");
    s.xwd = FindProgram("xwd");
    if (xvfb.empty() || s.xdotool.empty())
        GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/packages.txt lists xvfb and xdotool)";
    char pattern[] = "/tmp/korvex-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    s.dir = pattern;
    Session settingsSession;
    SettingsDefaults(settingsSession);
    settingsSession.settings.language = kEnglish;
    ASSERT_TRUE(SettingsWrite(settingsSession, (s.dir + "/korvex.ini").c_str()));
    ASSERT_TRUE(s.StartServer(xvfb)) << "Xvfb did not report a display";
    // Qt's own options still reach Qt.
    ChildOptions options = s.X();
    options.environment.push_back("QT_QPA_PLATFORM=");
    s.emulator = StartChild({KORVEX_DESKTOP, "-platform", "xcb", "nonexist.k7"}, options);
    ASSERT_GT(s.emulator, 0);
    std::string box;
    for (long long deadline = NowMs() + 20000; box.empty() && NowMs() < deadline; SleepMs(100)) {
        std::vector<std::string> w = s.Windows("File cannot be read");
        if (!w.empty()) box = w.front();
    }
    EXPECT_FALSE(box.empty()) << "no box for the missing file within 20 s";
    EXPECT_FALSE(s.Windows("VG5000").empty()) << "the emulator's window is not there";
}

// Typing by character on a French layout: the letters keep the case they
// are typed in, and a dead key composes with the next letter (^ then e is ê).
TEST(DesktopWindow, TypedByCharacterWithADeadKeyShowsAsTyped) {
    DisplaySession s;
    std::string xvfb, setxkbmap = FindProgram("setxkbmap");
    if (!s.Begin(xvfb) || setxkbmap.empty())
        GTEST_SKIP() << "Xvfb, xdotool, xwd, xprop or setxkbmap is not installed (scripts/packages.txt lists them)";
    Picture prompt, typed;
    std::string text;
    ASSERT_TRUE(HeadlessPicture(s.dir, {"--frames", "150"}, "prompt.bmp", prompt, text));
    // RET after the line: its answer shows only once the machine has taken
    // every key before it, the accents included (the window's comparison
    // cannot see a missing accent, and a key still waiting would be missing
    // from the screenshot).
    ASSERT_TRUE(
        HeadlessPicture(s.dir, {"--type", "Hello\xC3\xAA\xC3\xAA\\r", "--settle", "50"}, "typed.bmp", typed, text));
    ASSERT_NE(text.find("Hello\xC3\xAA\xC3\xAA"), std::string::npos) << text;
    ASSERT_NE(text.find("?SN ERROR"), std::string::npos) << text;
    Session settingsSession;
    SettingsDefaults(settingsSession);
    settingsSession.settings.typeByCharacter = true;
    ASSERT_TRUE(SettingsWrite(settingsSession, (s.dir + "/korvex.ini").c_str()));
    settingsSession.settings.typeByCharacter = false;
    ASSERT_TRUE(s.StartServer(xvfb)) << "Xvfb did not report a display";
    s.Tool({setxkbmap, "-layout", "fr"});
    // The input method composes with the tables of a UTF-8 locale.
    ChildOptions options = s.X();
    options.environment.push_back("QT_QPA_PLATFORM=xcb");
    options.environment.push_back("LANG=C.UTF-8");
    s.emulator = StartChild({KORVEX_DESKTOP}, options);
    ASSERT_GT(s.emulator, 0);
    std::string window = s.WaitForWindow("VG5000");
    ASSERT_FALSE(window.empty()) << "no korvex window within 20 s";
    ScaledMatch match;
    ASSERT_TRUE(s.WaitForPicture(window, prompt, 15000, match)) << "the prompt never showed";
    s.Tool({s.xdotool, "windowfocus", "--sync", window});
    s.Tool({s.xdotool, "type", "--delay", "80", "Hello"}, 20000);
    // Twice: one cell may differ for the blinking cursor.
    s.Tool({s.xdotool, "key", "--delay", "80", "dead_circumflex", "e", "dead_circumflex", "e", "Return"}, 20000);
    ASSERT_TRUE(s.WaitForPicture(window, typed, 30000, match))
        << "Hello, two e circumflex and the answer did not show: " << match.differingCells << " cells differ";
    // The window's comparison forgives a dot here and there (scaling); the
    // emulator's own screenshot is exact: an accent missing shows there.
    s.Tool({s.xdotool, "key", "F12"});
    std::string bmpPath = s.dir + "/korvex01.bmp", bytes, error;
    for (long long deadline = NowMs() + 10000; NowMs() < deadline; SleepMs(100)) {
        struct stat st {};
        if (stat(bmpPath.c_str(), &st) == 0 && st.st_size == 54 + kDotsWide * kDotsHigh * 4) break;
    }
    Picture quick;
    ASSERT_TRUE(ReadFileBytes(bmpPath, bytes)) << "F12 wrote no korvex01.bmp";
    ASSERT_TRUE(ReadBmp32(bytes, quick, error)) << error;
    EXPECT_LE(DifferingCells(quick, typed), kCellsAllowed);
}
