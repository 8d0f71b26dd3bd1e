// Cold start of our ROM: RAM sizes, banner, prompt, frame interrupt, key wait.
#include "tests/firmware/headless_run.h"

namespace {

// System variables of the ROM as machine addresses; the tests read each one as a word from the RAM
// dump.
constexpr int kSysRamTop = 0x4000;
constexpr int kSysFrames = 0x400E;

struct RamCase {
    const char* ram;
    int ramTop;
};

class BootWithRam : public FirmwareRun, public testing::WithParamInterface<RamCase> {};

TEST_P(BootWithRam, ReachesThePromptWithinOneSecondAndKnowsTheRamTop) {
    const RamCase& c = GetParam();
    // The run ends on the text, so the status is the time check: 0 means that Ok came up within
    // the second.
    HeadlessResult r = Run(std::string("--ram ") + c.ram + " --until-text Ok --seconds 1 --dump-ram ram.bin");
    ASSERT_EQ(r.status, 0) << Screen(r);
    ASSERT_EQ(r.rows.size(), 25u);
    EXPECT_EQ(r.rows[0], "Korvex BASIC 1.1");
    EXPECT_EQ(r.rows[3], "Ok");
    std::string ram = Read(dir / "ram.bin");
    // The dump is 48 KB for each --ram value, so the RAM size has to be read from the ROM's own
    // variable.
    ASSERT_EQ(ram.size(), 49152u);
    EXPECT_EQ(RamWord(ram, kSysRamTop), c.ramTop);
}

// RAM starts at 4000h, so its top is 4000h + size - 1; 16 KB gives 4000h + 4000h - 1 = 7FFFh.
INSTANTIATE_TEST_SUITE_P(Sizes, BootWithRam,
                         testing::Values(RamCase{"16", 0x7FFF}, RamCase{"32", 0xBFFF}, RamCase{"48", 0xFFFF}));

TEST_F(FirmwareRun, TheBannerShowsTheVersionOfTheSlot) {
    HeadlessResult r10 = Run("--rom basic10 --until-text Ok --seconds 1");
    HeadlessResult r11 = Run("--rom basic11 --until-text Ok --seconds 1");
    ASSERT_EQ(r10.status, 0) << Screen(r10);
    ASSERT_EQ(r11.status, 0) << Screen(r11);
    EXPECT_EQ(r10.rows[0], "Korvex BASIC 1.0");
    EXPECT_EQ(r11.rows[0], "Korvex BASIC 1.1");
    EXPECT_NE(r11.rows[1].find("Korvex"), std::string::npos);  // our copyright line
}

TEST_F(FirmwareRun, TheFrameInterruptRunsFiftyTimesASecond) {
    HeadlessResult r = Run("--seconds 2 --dump-ram ram.bin");
    ASSERT_EQ(r.status, 0) << Screen(r);
    // 50 interrupts a second for 2 s make 100, and the bounds leave two either way.
    int frames = RamWord(Read(dir / "ram.bin"), kSysFrames);
    EXPECT_GE(frames, 98);
    EXPECT_LE(frames, 102);  // the run may end a little after 2 s
}

TEST_F(FirmwareRun, WaitingForAKeyPassesTheKeyWaitPoint) {
    // The status carries the check: the program counter must get to 2A7 (hex) within the second.
    HeadlessResult r = Run("--until-pc 2A7 --seconds 1");
    EXPECT_EQ(r.status, 0) << Screen(r);
    // The prompt is printed before the first wait.
    EXPECT_EQ(r.rows[3], "Ok");
}

}  // namespace
