// The dialogs under a real window manager (openbox): each is a dialog over
// the main window, and those of a fixed layout can be neither resized nor
// maximised.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "processes.h"
#include "session.h"

namespace {
struct Frame {
    bool dialog = false;       // window type DIALOG
    bool transient = false;    // over another window
    bool resizable = false;    // the window manager offers resizing
    bool maximisable = false;  // ... and maximising
    bool qtOffersMinimise = false;  // the program's Motif hints allow minimising or maximising
    std::string raw;
};

Frame FrameOf(const DisplaySession& s, const std::string& window) {
    Frame f;
    std::string type = s.Property(window, "_NET_WM_WINDOW_TYPE");
    std::string actions = s.Property(window, "_NET_WM_ALLOWED_ACTIONS");
    std::string transient = s.Property(window, "WM_TRANSIENT_FOR");
    std::string motif = s.Property(window, "_MOTIF_WM_HINTS");
    f.raw = type + actions + transient + motif;
    f.dialog = type.find("_NET_WM_WINDOW_TYPE_DIALOG") != std::string::npos;
    f.transient = transient.find("window id") != std::string::npos;
    f.resizable = actions.find("_NET_WM_ACTION_RESIZE") != std::string::npos;
    f.maximisable = actions.find("_NET_WM_ACTION_MAXIMIZE") != std::string::npos;
    // "flags, functions, decorations, ...": functions 0x08 minimise, 0x10 maximise.
    size_t comma = motif.find(", ");
    if (comma != std::string::npos) {
        unsigned long functions = std::stoul(motif.substr(comma + 2), nullptr, 16);
        f.qtOffersMinimise = (functions & 0x18) != 0;
    }
    return f;
}
}  // namespace

TEST(DesktopDialogs, DialogsAreDialogsOverTheMainWindow) {
    DisplaySession s;
    std::string xvfb, openbox = FindProgram("openbox");
    if (!s.Begin(xvfb) || openbox.empty())
        GTEST_SKIP() << "Xvfb, xdotool, xwd, xprop or openbox is not installed (scripts/packages.txt lists them)";
    s.screen = "1366x768x24";
    ASSERT_TRUE(s.StartServer(xvfb)) << "Xvfb did not report a display";
    ASSERT_TRUE(s.StartWindowManager(openbox)) << "openbox did not take the screen";
    // No settings file: the first start shows the About box, in the
    // locale's language (French here, as the titles below are).
    setenv("LC_ALL", "fr_FR.UTF-8", 1);
    ASSERT_TRUE(s.StartEmulator());
    std::string main = s.WaitForWindow("VG5000");
    ASSERT_FALSE(main.empty()) << "no korvex window within 20 s";

    struct Opened {
        const char* what;
        const char* title;
        std::vector<std::string> keys;  // pressed in the main window to open it; none: it opens by itself
        bool fixed;
        const char* closeKey;
    };
    const Opened dialogs[] = {
        {"About box at the first start", "propos", {}, true, "Return"},
        {"screenshot box", "copie", {"F12"}, true, "Return"},
        {"settings dialog", "Param", {"F10", "Right", "Return"}, true, "Escape"},
        {"tape window", "Magn", {"F10", "Right", "Right", "Down", "Return"}, false, ""},
    };
    for (const Opened& d : dialogs) {
        if (!d.keys.empty()) {
            s.Tool({s.xdotool, "windowfocus", "--sync", main});
            for (const std::string& key : d.keys) {
                s.Tool({s.xdotool, "key", key});
                SleepMs(150);  // each menu opens before the next key
            }
        }
        std::string window = s.WaitForWindow(d.title, 10000);
        ASSERT_FALSE(window.empty()) << d.what << " did not open";
        Frame f = FrameOf(s, window);
        EXPECT_TRUE(f.dialog) << d.what << ": " << f.raw;
        EXPECT_TRUE(f.transient) << d.what << ": " << f.raw;
        EXPECT_FALSE(f.qtOffersMinimise) << d.what << ": " << f.raw;
        if (d.fixed) {
            EXPECT_FALSE(f.resizable) << d.what << ": " << f.raw;
            EXPECT_FALSE(f.maximisable) << d.what << ": " << f.raw;
        }
        if (*d.closeKey) {
            s.Tool({s.xdotool, "windowfocus", "--sync", window});
            s.Tool({s.xdotool, "key", d.closeKey});
            bool closed = false;
            for (long long deadline = NowMs() + 10000; !closed && NowMs() < deadline; SleepMs(100))
                closed = s.Windows(d.title).empty();
            ASSERT_TRUE(closed) << d.what << " did not close with " << d.closeKey;
        }
    }
}
