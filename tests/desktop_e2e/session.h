// The end-to-end tests' session: an X server of its own (Xvfb), the
// emulator, the X tools that drive and look at it, and the headless
// program's reference pictures.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "pictures.h"
#include "processes.h"

constexpr int kZoomScale = 2;  // the default zoom of 200 %
constexpr int kDotsWide = 336;
constexpr int kDotsHigh = 270;
// A cursor that blinks between two captures changes one cell; more than
// that, or a picture one window pixel off (thousands of pixels), is a fault.
constexpr int kCellsAllowed = 1;
constexpr long kPixelsAllowed = kCellDotsWide * kCellDotsHigh * kZoomScale * kZoomScale + 80;
inline std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

struct DisplaySession {
    std::string dir;
    std::string display;
    pid_t server = -1;
    pid_t emulator = -1;
    pid_t manager = -1;  // a window manager, when the test needs one
    std::string xdotool, xwd, xprop;
    std::string screen = "1024x768x24";
    std::vector<std::string> launcher;  // runs the emulator (prlimit and its options), when set
    std::vector<std::string> environment;  // NAME=VALUE for the emulator

    ~DisplaySession() {
        StopChild(emulator, 3000);
        StopChild(manager, 3000);
        StopChild(server, 3000);
        if (!dir.empty()) {
            std::string out;
            RunCapture({FindProgram("rm"), "-rf", dir}, 10000, out);
        }
    }

    ChildOptions X() const { return ChildOptions{dir, {"DISPLAY=" + display}, -1, -1}; }

    // Xvfb picks a free display itself and reports its number.
    bool StartServer(const std::string& xvfb) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return false;
        ChildOptions options;
        options.extraFd = fds[1];
        server = StartChild({xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                             "-nolisten", "tcp", "-noreset"},
                            options);
        close(fds[1]);
        std::string number;
        long long deadline = NowMs() + 15000;
        while (NowMs() < deadline && number.find('\n') == std::string::npos) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 200) <= 0) continue;
            char c[16];
            ssize_t n = read(fds[0], c, sizeof c);
            if (n <= 0) break;
            number.append(c, static_cast<size_t>(n));
        }
        close(fds[0]);
        number = Trim(number.substr(0, number.find('\n')));
        if (number.empty()) return false;
        display = ":" + number;
        return true;
    }

    // The tools found and a scratch directory made; false when one of
    // Xvfb, xdotool, xwd and xprop is missing (the caller skips).
    bool Begin(std::string& xvfb) {
        xvfb = FindProgram("Xvfb");
        xdotool = FindProgram("xdotool");
        xwd = FindProgram("xwd");
        xprop = FindProgram("xprop");
        if (xvfb.empty() || xdotool.empty() || xwd.empty() || xprop.empty()) return false;
        char pattern[] = "/tmp/korvex-e2e-XXXXXX";
        if (!mkdtemp(pattern)) return false;
        dir = pattern;
        return true;
    }

    // openbox on the server, ready once it has claimed the screen.
    bool StartWindowManager(const std::string& openbox) {
        manager = StartChild({openbox, "--sm-disable"}, X());
        if (manager <= 0) return false;
        for (long long deadline = NowMs() + 15000; NowMs() < deadline; SleepMs(100))
            if (Tool({xprop, "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") != std::string::npos)
                return true;
        return false;
    }

    // korvex on the server, from the scratch directory or the one given.
    bool StartEmulator(const std::vector<std::string>& arguments = {}, const std::string& directory = {}) {
        ChildOptions options = X();
        if (!directory.empty()) options.directory = directory;
        options.environment.push_back("QT_QPA_PLATFORM=xcb");
        options.environment.insert(options.environment.end(), environment.begin(), environment.end());
        std::vector<std::string> argv = launcher;
        argv.push_back(KORVEX_DESKTOP);
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        emulator = StartChild(argv, options);
        return emulator > 0;
    }

    // The first visible window of the emulator whose title matches, empty
    // when none shows within the time.
    std::string WaitForWindow(const char* title, int timeoutMs = 20000) const {
        for (long long deadline = NowMs() + timeoutMs; NowMs() < deadline; SleepMs(100)) {
            std::vector<std::string> w = Windows(title);
            if (!w.empty()) return w.front();
        }
        return std::string();
    }

    // The window manager's or the program's property as xprop prints it.
    std::string Property(const std::string& window, const char* name) const {
        return Tool({xprop, "-id", window, name});
    }

    std::string Tool(const std::vector<std::string>& argv, int timeoutMs = 10000) const {
        std::string out;
        RunCapture(argv, timeoutMs, out, X());
        return out;
    }

    // The emulator's visible top-level windows whose title matches.
    std::vector<std::string> Windows(const char* title = ".") const {
        return Lines(Tool({xdotool, "search", "--all", "--onlyvisible", "--pid", std::to_string(emulator), "--name", title}));
    }

    bool Capture(const std::string& window, Picture& picture) const {
        std::string path = dir + "/window.xwd", bytes, error;
        std::remove(path.c_str());
        Tool({xwd, "-silent", "-id", window, "-out", path});
        return ReadFileBytes(path, bytes) && ReadXwd(bytes, picture, error);
    }

    // Polls the window until its picture area shows dots (up to the blinking
    // cursor, or to cellsAllowed cells); the last comparison is left in match.
    bool WaitForPicture(const std::string& window, const Picture& dots, int timeoutMs, ScaledMatch& match,
                        int cellsAllowed = kCellsAllowed) const {
        long long deadline = NowMs() + timeoutMs;
        do {
            Picture shown;
            if (Capture(window, shown)) {
                match = FindScaled(shown, dots, kZoomScale);
                if (match.differingCells <= cellsAllowed && match.exactMismatches <= kPixelsAllowed) return true;
            }
            SleepMs(200);
        } while (NowMs() < deadline);
        return false;
    }

    // Polls the window until its picture area shows one of the pictures;
    // which one, or -1 when none shows within the time.
    int WaitForOneOf(const std::string& window, const std::vector<const Picture*>& pictures, int timeoutMs) const {
        long long deadline = NowMs() + timeoutMs;
        do {
            Picture shown;
            if (Capture(window, shown)) {
                for (size_t i = 0; i < pictures.size(); ++i) {
                    ScaledMatch match = FindScaled(shown, *pictures[i], kZoomScale);
                    if (match.differingCells <= kCellsAllowed && match.exactMismatches <= kPixelsAllowed)
                        return static_cast<int>(i);
                }
            }
            SleepMs(200);
        } while (NowMs() < deadline);
        return -1;
    }
};

// The same machine without a window: the reference pictures.
inline bool HeadlessPicture(const std::string& dir, const std::vector<std::string>& input, const std::string& name,
                     Picture& picture, std::string& text) {
    std::vector<std::string> argv = {KORVEX_HEADLESS, "--no-settings", "--screen-text",
                                     "--screenshot", dir + "/" + name};
    argv.insert(argv.end(), input.begin(), input.end());
    if (RunCapture(argv, 30000, text) != 0) return false;
    std::string bytes, error;
    return ReadFileBytes(dir + "/" + name, bytes) && ReadBmp32(bytes, picture, error);
}
