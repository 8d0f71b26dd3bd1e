// SIGTERM and SIGINT while a modal box or a file dialog is open: the box
// closes as Cancel and the program ends as closing the window does (the
// settings written), with status 0 and no crash.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "processes.h"
#include "session.h"
#include "setup.h"

TEST(DesktopSignals, ABoxOpenAtSigtermOrSigintClosesAndTheProgramEndsCleanly) {
    struct Case {
        const char* what;
        std::vector<std::string> keys;  // pressed in the main window to open the box
        const char* title;              // the box's
        int signal;
    };
    const Case cases[] = {
        {"F12's screenshot box, SIGTERM", {"F12"}, "New screenshot saved", SIGTERM},
        {"F11's snapshot box, SIGINT", {"F11"}, "New snapshot saved", SIGINT},
        {"F11's snapshot box, SIGTERM", {"F11"}, "New snapshot saved", SIGTERM},
        {"the load tape file dialog, SIGTERM", {"F10", "Down", "Return"}, "Open", SIGTERM},
        {"the save screenshot file dialog, SIGINT", {"F10", "Down", "Down", "Down", "Down", "Down", "Return"}, "Save",
         SIGINT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DisplaySession s;
        std::string xvfb, openbox;
        if (!FindTools(s, xvfb, openbox)) GTEST_SKIP() << kToolsMissing;
        ASSERT_TRUE(WriteSettings(s.dir));
        std::string ini = s.dir + "/korvex.ini";
        std::filesystem::last_write_time(ini, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
        auto iniBefore = std::filesystem::last_write_time(ini);

        ASSERT_TRUE(s.StartServer(xvfb)) << "Xvfb did not report a display";
        ASSERT_TRUE(s.StartWindowManager(openbox)) << "openbox did not take the screen";
        ASSERT_TRUE(s.StartEmulator());
        std::string main = s.WaitForWindow("VG5000");
        ASSERT_FALSE(main.empty()) << "no korvex window within 20 s";
        PressKeys(s, main, c.keys);
        ASSERT_FALSE(s.WaitForWindow(c.title, 15000).empty()) << "the box never showed";
        EXPECT_EQ(SignalAndWait(s, c.signal), 0) << "korvex did not end cleanly";
        EXPECT_GT(std::filesystem::last_write_time(ini), iniBefore) << "korvex.ini not written on the way out";
    }
}

// A writable tape written by CSAVE, then changed on disk by another
// program: a signal never overwrites the other program's bytes nor loses
// the machine's, whether it comes before the quit or while the quit's
// question about the changed file is open.
TEST(DesktopSignals, ATapeChangedOnDiskGoesBesideItWhenASignalEndsTheProgram) {
    struct Case {
        const char* what;
        bool quitFirst;  // quit from the menu and wait for the question first
        int signal;
    };
    const Case cases[] = {
        {"SIGTERM while running", false, SIGTERM},
        {"SIGINT while the changed-file question is open", true, SIGINT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DisplaySession s;
        std::string xvfb, openbox;
        if (!FindTools(s, xvfb, openbox)) GTEST_SKIP() << kToolsMissing;
        std::string main, refBytes, problem = CsaveIntoWritableTape(s, xvfb, openbox, main, refBytes);
        ASSERT_TRUE(problem.empty()) << problem;
        ASSERT_TRUE(WriteFileBytes(s.dir + "/mine.k7", "OTHER PROGRAM"));

        if (c.quitFirst) {
            PressKeys(s, main, {"F10", "Up", "Return"});  // File, its last entry (Exit)
            ASSERT_FALSE(s.WaitForWindow("Warning", 15000).empty()) << "no question about the changed file";
        }
        EXPECT_EQ(SignalAndWait(s, c.signal), 0) << "korvex did not end cleanly";
        std::string mine, beside;
        ASSERT_TRUE(ReadFileBytes(s.dir + "/mine.k7", mine));
        EXPECT_EQ(mine, "OTHER PROGRAM") << "the other program's bytes were overwritten";
        ASSERT_TRUE(ReadFileBytes(s.dir + "/mine-korvex.k7", beside)) << "no mine-korvex.k7 beside the tape";
        EXPECT_EQ(beside, refBytes);
    }
}
