// F11 and F12 in the window: a quick snapshot killed while it is written
// leaves no file under its number, and the next one cleans what the killed
// write left; a data directory that is a file is told in the command's
// error box, the file left as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "processes.h"
#include "session.h"
#include "setup.h"

namespace fs = std::filesystem;

TEST(DesktopQuickFiles, AnF11KilledMidwayTakesNoNumberAndIsCleanedUpNextTime) {
    DisplaySession s;
    std::string xvfb, openbox, out;
    const std::string prlimit = FindProgram("prlimit");
    if (!FindTools(s, xvfb, openbox) || prlimit.empty()) GTEST_SKIP() << kToolsMissing << ", or prlimit";
    ASSERT_TRUE(WriteSettings(s.dir));  // a portable copy: the quick files in s.dir
    ASSERT_TRUE(s.StartServer(xvfb)) << "Xvfb did not report a display";
    ASSERT_TRUE(s.StartWindowManager(openbox)) << "openbox did not take the screen";

    // A file size limit below a snapshot's size: the kernel ends the
    // program (SIGXFSZ) in the middle of the write. The shared-memory files
    // of X pictures and of the sound server are larger: none used.
    s.launcher = {prlimit, "--fsize=40000"};
    s.environment = {"QT_XCB_NO_MITSHM=1", "SDL_AUDIODRIVER=dummy"};
    ASSERT_TRUE(s.StartEmulator());
    std::string main = s.WaitForWindow("VG5000");
    ASSERT_FALSE(main.empty()) << "no korvex window within 20 s";
    PressKeys(s, main, {"F11"});
    int raw = 0;
    pid_t ended = 0;
    for (long long deadline = NowMs() + 20000; ended == 0 && NowMs() < deadline; SleepMs(50))
        ended = waitpid(s.emulator, &raw, WNOHANG);
    ASSERT_EQ(ended, s.emulator) << "the write was not killed";
    s.emulator = -1;
    ASSERT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == SIGXFSZ) << raw;
    EXPECT_FALSE(fs::exists(s.dir + "/korvex01.mrx")) << "a partial snapshot took the number";
    std::vector<fs::path> partial;
    for (const auto& entry : fs::directory_iterator(s.dir))
        if (entry.path().filename().string().rfind(".korvex01.mrx.", 0) == 0) partial.push_back(entry.path());
    ASSERT_EQ(partial.size(), 1u) << "the killed write left no temporary";
    EXPECT_EQ(fs::file_size(partial[0]), 40000u);
    // Old enough not to be a write still going on.
    fs::last_write_time(partial[0], fs::last_write_time(partial[0]) - std::chrono::hours(1));

    s.launcher.clear();
    s.environment.clear();
    ASSERT_TRUE(s.StartEmulator());
    main = s.WaitForWindow("VG5000");
    ASSERT_FALSE(main.empty()) << "no korvex window at the second start";
    PressKeys(s, main, {"F11"});
    EXPECT_FALSE(s.WaitForWindow("New snapshot saved", 15000).empty()) << "the second F11 said nothing";
    EXPECT_EQ(SignalAndWait(s, SIGTERM), 0);
    EXPECT_FALSE(fs::exists(partial[0])) << "the killed write's temporary was not cleaned";
    // The snapshot is whole: the runner restores it exactly, without a word.
    const std::string snapshot = s.dir + "/korvex01.mrx";
    EXPECT_EQ(RunCapture({KORVEX_HEADLESS, "--no-settings", "--load-snapshot", snapshot, "--frames", "1"}, 30000, out,
                         ChildOptions{{}, {}, -1, -1, true}),
              0)
        << out;
    EXPECT_EQ(out, "");
}

namespace {
// The height of a window as xdotool gives it ("Geometry: WxH"), 0 when
// unknown.
int HeightOf(const DisplaySession& s, const std::string& window) {
    const std::string geometry = s.Tool({s.xdotool, "getwindowgeometry", window});
    const size_t at = geometry.find("Geometry: ");
    const size_t x = at == std::string::npos ? at : geometry.find('x', at);
    return x == std::string::npos ? 0 : std::atoi(geometry.c_str() + x + 1);
}
}  // namespace

// The box cannot be read from outside; its height tells its text's lines:
// the cause (three lines: what failed, the file, why) is taller than the
// one line of "all 99 numbers taken", which a data directory that is a file
// once showed.
TEST(DesktopQuickFiles, ADataDirectoryThatIsAFileIsToldAndLeftAlone) {
    struct Case {
        const char* key;
        const char* extension;
        const char* title;
    };
    const Case cases[] = {{"F11", ".mrx", "Snapshot error"}, {"F12", ".bmp", "Screenshot error"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        int heights[2] = {0, 0};  // the data directory a file; all 99 names taken
        for (int full = 0; full < 2; ++full) {
            DisplaySession s;
            std::string xvfb, openbox;
            if (!FindTools(s, xvfb, openbox)) GTEST_SKIP() << kToolsMissing;
            // Installed, not portable: the settings in the configuration
            // directory, nothing in the start directory.
            fs::create_directories(s.dir + "/config/korvex");
            fs::create_directories(s.dir + "/start");
            ASSERT_TRUE(WriteSettings(s.dir + "/config/korvex"));
            if (full) {
                fs::create_directories(s.dir + "/data/korvex");
                for (int n = 1; n <= 99; ++n) {
                    const std::string name = std::string("/data/korvex/korvex") + char('0' + n / 10) +
                                             char('0' + n % 10) + c.extension;
                    ASSERT_TRUE(WriteFileBytes(s.dir + name, "taken"));
                }
            } else {
                ASSERT_TRUE(WriteFileBytes(s.dir + "/data", "a file of the user's"));
            }
            s.environment = {"XDG_CONFIG_HOME=" + s.dir + "/config", "XDG_DATA_HOME=" + s.dir + "/data"};
            ASSERT_TRUE(s.StartServer(xvfb)) << "Xvfb did not report a display";
            ASSERT_TRUE(s.StartWindowManager(openbox)) << "openbox did not take the screen";
            ASSERT_TRUE(s.StartEmulator({}, s.dir + "/start"));
            std::string main = s.WaitForWindow("VG5000");
            ASSERT_FALSE(main.empty()) << "no korvex window within 20 s";
            PressKeys(s, main, {c.key});
            const std::string box = s.WaitForWindow(c.title, 15000);
            ASSERT_FALSE(box.empty()) << "no box titled " << c.title;
            heights[full] = HeightOf(s, box);
            EXPECT_EQ(SignalAndWait(s, SIGTERM), 0);
            EXPECT_TRUE(fs::is_empty(s.dir + "/start")) << "the window wrote in its start directory";
            if (!full) {
                std::string data;
                ASSERT_TRUE(ReadFileBytes(s.dir + "/data", data));
                EXPECT_EQ(data, "a file of the user's");
            }
        }
        EXPECT_GT(heights[0], heights[1]) << "the box does not give the cause, only that all numbers are taken";
        EXPECT_GT(heights[1], 0);
    }
}
