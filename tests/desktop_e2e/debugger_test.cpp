// The debugger window in a real X server: steps forward with F5 and as
// many back with F7 leave the machine as it was at the opening (the quick
// snapshots F11 takes of the paused machine are the same bytes), and steps
// back from the opening go on into the time before it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "processes.h"
#include "session.h"
#include "setup.h"

namespace {

// F11 in the main window, the box that says where the snapshot went
// closed, and the quick snapshot it wrote.
bool QuickSnapshot(const DisplaySession& s, const std::string& main, int number, std::string& bytes) {
    char name[32];
    std::snprintf(name, sizeof name, "/korvex%02d.mrx", number);
    PressKeys(s, main, {"F11"});
    const std::string box = s.WaitForWindow("New snapshot saved");
    if (box.empty()) return false;
    PressKeys(s, box, {"Return"});
    for (long long deadline = NowMs() + 20000; NowMs() < deadline && !s.Windows("New snapshot saved").empty();)
        SleepMs(100);
    return ReadFileBytes(s.dir + name, bytes) && !bytes.empty();
}

std::vector<std::string> Times(const char* key, int n) { return std::vector<std::string>(static_cast<size_t>(n), key); }

}  // namespace

TEST(DesktopDebugger, StepsBackInTheWindowUndoTheStepsAndGoOnBeforeTheOpening) {
    DisplaySession s;
    std::string xvfb, openbox;
    if (!FindTools(s, xvfb, openbox)) GTEST_SKIP() << kToolsMissing;
    // The prompt, as the runner shows it after the start.
    Picture atPrompt;
    std::string text;
    ASSERT_TRUE(HeadlessPicture(s.dir, {"--frames", "150"}, "prompt.bmp", atPrompt, text));
    ASSERT_TRUE(WriteSettings(s.dir));
    ASSERT_TRUE(s.StartServer(xvfb)) << "Xvfb did not report a display";
    ASSERT_TRUE(s.StartWindowManager(openbox)) << "openbox did not take the screen";
    ASSERT_TRUE(s.StartEmulator());
    const std::string main = s.WaitForWindow("VG5000");
    ASSERT_FALSE(main.empty()) << "no korvex window within 20 s";
    // The machine has run up to its prompt: the rewind has a history.
    ScaledMatch match;
    ASSERT_TRUE(s.WaitForPicture(main, atPrompt, 30000, match))
        << "the prompt never showed: " << match.differingCells << " cells differ";
    PressKeys(s, main, {"F9"});
    const std::string debugger = s.WaitForWindow("Debugger");
    ASSERT_FALSE(debugger.empty()) << "no debugger window";

    std::string opening, forward, back, before;
    ASSERT_TRUE(QuickSnapshot(s, main, 1, opening));
    PressKeys(s, debugger, Times("F5", 12));
    ASSERT_TRUE(QuickSnapshot(s, main, 2, forward));
    EXPECT_NE(forward, opening) << "the steps moved the machine";
    PressKeys(s, debugger, Times("F7", 12));
    ASSERT_TRUE(QuickSnapshot(s, main, 3, back));
    EXPECT_EQ(back, opening) << "as many steps back are the opening's machine";
    PressKeys(s, debugger, Times("F7", 3));
    ASSERT_TRUE(QuickSnapshot(s, main, 4, before));
    EXPECT_NE(before, opening) << "steps back from the opening go on before it";
    EXPECT_EQ(SignalAndWait(s, SIGTERM), 0);
}
