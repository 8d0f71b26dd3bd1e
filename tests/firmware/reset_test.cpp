// DELTA, CTRL+DELTA and the emulator's program reset (Escape), and the ROM
// bytes the emulator patches.
#include "core/ef9345/screen_text.h"
#include "core/keyboard/key_events.h"
#include "core/machine/machine.h"
#include "core/shell/cold_start.h"
#include "core/shell/settings_file.h"
#include "core/z80/z80.h"
#include "tests/firmware/headless_run.h"
#include "tests/support/machine_record.h"

namespace {

TEST_F(FirmwareRun, DeltaAloneBreaksARunningCommand) {
    // Loading without a tape waits about a second for a byte; DELTA ends it.
    HeadlessResult r = Run("--type 'LOAD\\r' --key DELTA@15 --frames 150");
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(r.rows[5], "Break") << Screen(r);
    EXPECT_EQ(r.rows[6], "Ok");
    EXPECT_EQ(Screen(r).find("Not found"), std::string::npos);
}

TEST_F(FirmwareRun, DeltaAtThePromptBreaksAndTheEditorGoesOn) {
    HeadlessResult r = Run("--key DELTA@10 --type 'AFTER\\r' --frames 40");
    ASSERT_EQ(r.status, 0) << Screen(r);
    // The typed line may come before or after the break; both reach the prompt.
    std::string screen = Screen(r);
    EXPECT_NE(screen.find("Break\nOk\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find("AFTER\nAFTER\nOk\n"), std::string::npos) << screen;
}

TEST_F(FirmwareRun, ControlDeltaResetsTheProgramAndKeepsTheRam) {
    HeadlessResult r = Run("--type 'POKE 5000 5A A5\\r' --key CTRL@30 --key DELTA@32 --frames 60 --dump-ram ram.bin");
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(r.rows[0], "Ok") << Screen(r);  // a cleared screen and the prompt
    for (int row = 1; row < 25; ++row) EXPECT_EQ(r.rows[row], "") << row;
    EXPECT_EQ(RamWord(Read(dir / "ram.bin"), 0x5000), 0xA55A);
}

// The machine in this process, just after a cold start.
class ColdMachine : public MachineTest {
protected:
    void SetUp() override {
        SettingsDefaults(session);
        m.config.romChoice = 1;
        m.config.ramExtension = 0;
        m.config.sdInterface = false;
        MachineMapMemory(m);
        session.media.tapePath.clear();
        session.media.sdPath.clear();
        m.ramTop = RamTopFor(m.config.ramExtension);
        m.writeFloor = 0x4000;
        ColdStart(session);
    }
    void RunSeconds(double seconds) {
        for (int n = static_cast<int>(seconds * 20000); n > 0; --n) RunCycles(m, 200);
    }
};

// The same, with the ROM's command line running (CTRL held at start).
class Machine : public ColdMachine {
protected:
    void SetUp() override {
        ColdMachine::SetUp();
        KeyEvent(m, 0, 0);
        RunSeconds(0.2);
        KeyEvent(m, 0, 1);
    }
};

TEST_F(Machine, ProgramResetFromAnyStateReturnsToThePromptWithRamKept) {
    RunSeconds(0.3);
    ASSERT_EQ(ScreenTextRow(m.ef9345, 3).substr(0, 2), "Ok");
    MemWrite(m, 0x6000, 0x42);
    // Whatever the program was doing: a stack in the ROM, interrupts off.
    m.cpu.sp = 0x0123;
    m.cpu.iff = 0;  // interrupts off, mode 0
    InitProgram(m);
    EXPECT_EQ(m.cpu.pc, 0x0033);
    RunSeconds(0.5);
    EXPECT_EQ(ScreenTextRow(m.ef9345, 0).substr(0, 2), "Ok");
    EXPECT_EQ(ScreenTextRow(m.ef9345, 1).find_first_not_of(' '), std::string::npos);
    EXPECT_EQ(MemRead(m, 0x6000), 0x42);
    EXPECT_EQ(m.cpu.pc >= 0x0200 && m.cpu.pc < 0x0300, true) << std::hex << m.cpu.pc;  // in the key wait
    EXPECT_GT(m.cpu.sp, 0x7F00);  // the stack back at the top of RAM
    EXPECT_EQ(m.cpu.iff & (kIffIff1 | kIffMode1 | kIffMode2), kIffIff1 | kIffMode1);
}

TEST_F(Machine, DeltaBreaksSafelyWhateverTheStackAndRamTop) {
    RunSeconds(0.3);
    MemWrite(m, 0x4000, 0x34);  // SYS_RAMTOP spoiled by a program
    MemWrite(m, 0x4001, 0x12);
    m.cpu.sp = 0x0010;  // and the stack in the ROM
    KeyEvent(m, 11, 0);  // DELTA
    KeyEvent(m, 11, 1);
    RunSeconds(0.3);
    EXPECT_EQ(ScreenTextRow(m.ef9345, 4).substr(0, 5), "Break");
    EXPECT_EQ(ScreenTextRow(m.ef9345, 5).substr(0, 2), "Ok");
    EXPECT_EQ(MemRead(m, 0x4000) | MemRead(m, 0x4001) << 8, 0x7FFF);  // measured again
    EXPECT_GT(m.cpu.sp, 0x7F00);
}

// A held key: one character at once, repeats after half a second, then
// about every 3 frames.
struct HoldCase {
    double seconds;
    int lowest, highest;  // characters typed
};

class HeldKey : public Machine, public testing::WithParamInterface<HoldCase> {};

TEST_P(HeldKey, RepeatsAfterTheDelay) {
    RunSeconds(0.2);
    KeyEvent(m, 22, 0);  // A
    RunSeconds(GetParam().seconds);
    KeyEvent(m, 22, 1);
    RunSeconds(0.1);
    std::string row = ScreenTextRow(m.ef9345, 4);
    int count = static_cast<int>(row.find_first_not_of('A'));
    EXPECT_GE(count, GetParam().lowest) << row;
    EXPECT_LE(count, GetParam().highest) << row;
}

INSTANTIATE_TEST_SUITE_P(Times, HeldKey,
                         testing::Values(HoldCase{0.1, 1, 1}, HoldCase{0.45, 1, 1}, HoldCase{1.0, 8, 10}));

class Patches : public Machine, public testing::WithParamInterface<int> {};

TEST_P(Patches, TheEmulatorsPatchesLandOnOurInstructions) {
    m.config.romChoice = GetParam();
    ColdStart(session);  // reloads the image and patches it
    // JP at 1DFFh with the operand turned into 1FAFh.
    EXPECT_EQ(MemRead(m, 0x1DFF), 0xC3);
    EXPECT_EQ(MemRead(m, 0x1E00), 0xAF);
    EXPECT_EQ(MemRead(m, 0x1E01), 0x1F);
    EXPECT_EQ(MemRead(m, 0x3A81), 0xC9);  // the leader writer returns at once
    for (int trap : {0x3AA9, 0x3AF3, 0x3B48}) {
        EXPECT_EQ(MemRead(m, static_cast<uint16_t>(trap)), 0xED) << std::hex << trap;
        EXPECT_EQ(MemRead(m, static_cast<uint16_t>(trap + 1)), 0xFE) << std::hex << trap;
    }
    for (int ret : {0x3ACF, 0x3B47, 0x3B8D}) EXPECT_EQ(MemRead(m, static_cast<uint16_t>(ret)), 0xC9) << std::hex << ret;
    // The block end reached through the jump: LD A,FFh then the write routine.
    EXPECT_EQ(MemRead(m, 0x1FAF), 0x3E);
    EXPECT_EQ(MemRead(m, 0x1FB0), 0xFF);
}

INSTANTIATE_TEST_SUITE_P(Slots, Patches, testing::Values(0, 1));

}  // namespace
