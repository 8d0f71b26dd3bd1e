// The window's tape against its file across a rewind: a CSAVE made before
// Alt+Backspace stays in the file.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>

#include "core/shell/session.h"
#include "core/shell/settings_file.h"
#include "processes.h"
#include "session.h"
#include "setup.h"

// A CSAVE typed to the writable tape, then Alt+Backspace until the machine
// is back before it (the prompt without the CSAVE shows): the tape was
// written back before the machine went back, so quitting then leaves the
// CSAVE in mine.k7 and korvex.ini still names the tape as writable.
TEST(DesktopMedia, RewindAfterACsaveKeepsItInTheTapesFile) {
    DisplaySession s;
    std::string xvfb, openbox, text, refBytes;
    if (!FindTools(s, xvfb, openbox)) GTEST_SKIP() << kToolsMissing;
    Picture prompt, saved;
    ASSERT_TRUE(WriteFileBytes(s.dir + "/ref.k7", ""));
    ASSERT_TRUE(WriteFileBytes(s.dir + "/mine.k7", ""));
    ASSERT_TRUE(HeadlessPicture(s.dir, {"--frames", "150"}, "prompt.bmp", prompt, text));
    ASSERT_TRUE(HeadlessPicture(s.dir, {"--tape", s.dir + "/ref.k7", "--tape-writable", "--type", "CSAVE\\r",
                                        "--settle", "50"},
                                "saved.bmp", saved, text));
    ASSERT_TRUE(ReadFileBytes(s.dir + "/ref.k7", refBytes));
    ASSERT_GT(refBytes.size(), 20u) << text;
    ASSERT_TRUE(WriteSettings(s.dir, s.dir + "/mine.k7"));
    ASSERT_TRUE(s.StartServer(xvfb)) << "Xvfb did not report a display";
    ASSERT_TRUE(s.StartWindowManager(openbox)) << "openbox did not take the screen";
    ASSERT_TRUE(s.StartEmulator());
    const std::string main = s.WaitForWindow("VG5000");
    ASSERT_FALSE(main.empty()) << "no korvex window";
    ScaledMatch match;
    ASSERT_TRUE(s.WaitForPicture(main, prompt, 30000, match)) << "no prompt";
    // Typed key by key in the window.
    ASSERT_TRUE(TypeVgKeys(s, main, {"C", "S", "A", "V", "E", "RET"}));
    ASSERT_TRUE(s.WaitForPicture(main, saved, 30000, match)) << "the CSAVE never ended";
    // Each press goes back to an earlier second than the last (the oldest
    // state kept, the window's first, at most): pressed in quick turns until
    // the prompt before the CSAVE shows again.
    bool wentBack = false;
    for (long long deadline = NowMs() + 30000; NowMs() < deadline && !wentBack;) {
        PressKeys(s, main, {"alt+BackSpace", "alt+BackSpace", "alt+BackSpace"});
        wentBack = s.WaitForPicture(main, prompt, 3000, match);
    }
    ASSERT_TRUE(wentBack) << "Alt+Backspace never went back to before the CSAVE";
    EXPECT_EQ(SignalAndWait(s, SIGTERM), 0);
    std::string mine;
    ASSERT_TRUE(ReadFileBytes(s.dir + "/mine.k7", mine));
    EXPECT_EQ(mine, refBytes) << "the CSAVE was lost by the rewind";
    EXPECT_FALSE(std::filesystem::exists(s.dir + "/mine-korvex.k7"));
    Session read;
    SettingsRead(read, (s.dir + "/korvex.ini").c_str());
    EXPECT_EQ(read.media.tapePath, s.dir + "/mine.k7") << "korvex.ini forgot the tape";
    EXPECT_FALSE(read.machine->config.tapeWriteProtect);
}
