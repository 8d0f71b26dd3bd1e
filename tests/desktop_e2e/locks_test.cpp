// The window and the runner on one tape or SD image: a writable medium is
// locked by whoever opened it first. The window holding it, a runner on the
// same file ends at once with status 2 naming the window's process; a
// runner holding the tape, the window opens it read-only and says who
// holds it, and its quit leaves the runner's save alone.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "processes.h"
#include "session.h"
#include "setup.h"

namespace {
bool WaitNotEmpty(const std::string& path) {
    for (long long deadline = NowMs() + 60000; NowMs() < deadline; SleepMs(50)) {
        std::string bytes;
        if (ReadFileBytes(path, bytes) && !bytes.empty()) return true;
    }
    return false;
}
}  // namespace

TEST(DesktopLocks, ARunnerOnAMediumTheWindowWritesIsRefusedNamingTheWindow) {
    struct Case {
        const char* what;
        bool sd;
    };
    for (const Case& c : {Case{"the tape", false}, Case{"the SD image", true}}) {
        SCOPED_TRACE(c.what);
        DisplaySession s;
        std::string xvfb, openbox, out;
        if (!FindTools(s, xvfb, openbox)) GTEST_SKIP() << kToolsMissing;
        const std::string tape = s.dir + "/mine.k7", disk = s.dir + "/mine.sd";
        ASSERT_TRUE(WriteFileBytes(tape, ""));
        ASSERT_EQ(RunCapture({KORVEX_HEADLESS, "--sd-new", disk}, 30000, out), 0) << out;
        ASSERT_TRUE(WriteSettings(s.dir, c.sd ? std::string() : tape, kEnglish, c.sd ? disk : std::string()));
        ASSERT_TRUE(s.StartServer(xvfb)) << "Xvfb did not report a display";
        ASSERT_TRUE(s.StartWindowManager(openbox)) << "openbox did not take the screen";
        ASSERT_TRUE(s.StartEmulator());
        ASSERT_FALSE(s.WaitForWindow("VG5000").empty()) << "no korvex window within 20 s";

        const std::vector<std::string> runner =
            c.sd ? std::vector<std::string>{KORVEX_HEADLESS, "--no-settings", "--sd-interface", "--sd", disk,
                                            "--sd-writable", "--frames", "1"}
                 : std::vector<std::string>{KORVEX_HEADLESS, "--no-settings", "--tape", tape, "--tape-writable",
                                            "--frames", "1"};
        ChildOptions both;
        both.stderrToStdout = true;
        EXPECT_EQ(RunCapture(runner, 30000, out, both), 2) << out;
        EXPECT_NE(out.find("locked by process " + std::to_string(s.emulator)), std::string::npos) << out;
        EXPECT_EQ(SignalAndWait(s, SIGTERM), 0);
        // Released with the window.
        EXPECT_EQ(RunCapture(runner, 30000, out, both), 0) << out;
    }
}

TEST(DesktopLocks, ATapeARunnerWritesOpensReadOnlyInTheWindowWithABox) {
    DisplaySession s;
    std::string xvfb, openbox, out;
    if (!FindTools(s, xvfb, openbox)) GTEST_SKIP() << kToolsMissing;
    const std::string tape = s.dir + "/mine.k7";
    ASSERT_TRUE(WriteFileBytes(tape, ""));
    ASSERT_TRUE(WriteSettings(s.dir, tape));
    // The runner saves, then holds the tape until it is told to stop.
    ChildOptions options;
    options.directory = s.dir;
    pid_t runner = StartChild({KORVEX_HEADLESS, "--no-settings", "--tape", tape, "--tape-writable", "--type",
                               "10 REM 1\\rCSAVE \"FIRST\"\\rLPRINT 1\\r", "--printer", s.dir + "/first.txt",
                               "--realtime", "--seconds", "600"},
                              options);
    ASSERT_GT(runner, 0);
    ASSERT_TRUE(WaitNotEmpty(s.dir + "/first.txt")) << "the runner never got to its LPRINT";

    ASSERT_TRUE(s.StartServer(xvfb)) << "Xvfb did not report a display";
    ASSERT_TRUE(s.StartWindowManager(openbox)) << "openbox did not take the screen";
    ASSERT_TRUE(s.StartEmulator());
    ASSERT_FALSE(s.WaitForWindow("VG5000").empty()) << "no korvex window within 20 s";
    EXPECT_FALSE(s.WaitForWindow("KORVEX - Warning", 20000).empty()) << "no box about the tape in use";
    EXPECT_EQ(SignalAndWait(s, SIGTERM), 0);

    kill(runner, SIGTERM);
    EXPECT_EQ(WaitChild(runner, 30000), 143);
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(tape, bytes));
    EXPECT_NE(bytes.find("FIRST"), std::string::npos) << "the runner's CSAVE was lost";
    Session settingsSession;
    SettingsRead(settingsSession, (s.dir + "/korvex.ini").c_str());
    EXPECT_TRUE(settingsSession.machine->config.tapeWriteProtect)
        << "korvex.ini remembers as writable a tape the window could not lock";
}
