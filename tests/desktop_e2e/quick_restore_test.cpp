// F8 on a quick snapshot that cannot be restored as it was saved: a file
// cut in its fixed part or one that is no file is refused with a box, one
// cut inside its state block is restored from its memory with a box that
// says so. Each ends the wait for its own box title.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "processes.h"
#include "session.h"
#include "setup.h"

TEST(DesktopQuickRestore, F8OnACutOrUnreadableQuickFileSaysSo) {
    struct Case {
        const char* what;
        long long keep;  // bytes of the whole snapshot kept; -1: a directory of that name
        const char* title;
    };
    const Case cases[] = {
        {"cut in its fixed part", 100, "Snapshot error"},
        {"a directory", -1, "Snapshot error"},
        // The window takes the snapshot's language, the runner's French.
        {"cut inside its state block", 67000, "Sauvegarde restaurée"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        std::string xvfb, openbox, whole, out;
        if (!FindTools(s, xvfb, openbox)) GTEST_SKIP() << kToolsMissing;
        ASSERT_EQ(RunCapture({KORVEX_HEADLESS, "--no-settings", "--frames", "20", "--save-snapshot",
                              s.dir + "/whole.mrx"},
                             30000, out),
                  0)
            << out;
        ASSERT_TRUE(ReadFileBytes(s.dir + "/whole.mrx", whole));
        ASSERT_GT(static_cast<long long>(whole.size()), 67000) << "no state block to cut";
        if (c.keep < 0)
            ASSERT_EQ(mkdir((s.dir + "/korvex01.mrx").c_str(), 0755), 0);
        else
            ASSERT_TRUE(WriteFileBytes(s.dir + "/korvex01.mrx", whole.substr(0, static_cast<size_t>(c.keep))));
        ASSERT_TRUE(WriteSettings(s.dir));
        ASSERT_TRUE(s.StartServer(xvfb)) << "Xvfb did not report a display";
        ASSERT_TRUE(s.StartWindowManager(openbox)) << "openbox did not take the screen";
        ASSERT_TRUE(s.StartEmulator());
        std::string main = s.WaitForWindow("VG5000");
        ASSERT_FALSE(main.empty()) << "no korvex window within 20 s";
        PressKeys(s, main, {"F8"});
        EXPECT_FALSE(s.WaitForWindow(c.title, 15000).empty()) << "no box titled " << c.title;
        EXPECT_EQ(SignalAndWait(s, SIGTERM), 0);
    }
}
