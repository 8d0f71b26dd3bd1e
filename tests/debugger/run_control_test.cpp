#include "core/debugger/debugger.h"
#include "core/settings/settings.h"

#include <gtest/gtest.h>

#include "machine_fixture.h"

namespace {

class RunControl : public DebuggerMachine {
protected:
    void SetUp() override {
        DebuggerMachine::SetUp();
        m.config.cpuKHz = 4000;
        m.framePeriod = 80000;
        m.linePeriod = m.config.cpuKHz * 20 / 31;
        m.blinkPeriod = 2000000;
        m.frameCounter = m.lineCounter = m.lineIndex = m.blinkCounter = 0;
        Z80Reset(m.cpu);
        m.cpu.pc = 0x4000;
        m.cpu.sp = 0xF000;
        debugger = Debugger{};
        ASSERT_TRUE(DebuggerOpen(m, debugger));
    }
    void TearDown() override {
        DebuggerClose(debugger, nullptr, nullptr, nullptr);
        DebuggerMachine::TearDown();
    }
    // Ticks until the run stops; false if it was still running after limit ticks.
    bool TickUntilStopped(int limit) {
        for (int k = 0; k < limit && debugger.running; ++k) DebugTick(m, debugger);
        return !debugger.running;
    }
    // Mode 1 interrupts enabled, and a handler at 0038 that re-enables and returns.
    void InterruptsOn() {
        Poke(0x0038, {0xFB, 0xED, 0x4D});  // EI; RETI
        m.cpu.iff = kIffIff1 | kIffIff2 | kIffMode1;
    }
};

TEST_F(RunControl, OpeningStepsAndClosingReadsTheFields) {
    // SetUp opened it.
    EXPECT_EQ(debugger.runMode, kRunNextStep);
    debugger.runMode = kRunStepOut;
    EXPECT_FALSE(DebuggerOpen(m, debugger));  // a second opening does nothing
    EXPECT_EQ(debugger.runMode, kRunStepOut);
    debugger.running = true;
    DebuggerClose(debugger, "12X4", "", "-1");
    EXPECT_FALSE(debugger.open);
    EXPECT_FALSE(debugger.running);
    EXPECT_EQ(debugger.memoryAddress, 0x0012);
    EXPECT_EQ(debugger.loadAddress, 0x0000);
    EXPECT_EQ(debugger.fillByte, 0xFF);
    ASSERT_TRUE(DebuggerOpen(m, debugger));  // for TearDown
    EXPECT_EQ(debugger.runMode, kRunNextStep);
}

TEST_F(RunControl, NextLineAddressOfCallsAndHalts) {
    struct Case {
        uint16_t address;
        std::vector<uint8_t> bytes;
        int next;
    };
    const Case cases[] = {
        {0x4000, {0xCD, 0x00, 0x50}, 0x4003}, {0x4010, {0xC4, 0x00, 0x50}, 0x4013},
        {0x4020, {0x76}, 0x4021},             {0x4030, {0xDD, 0xCD, 0x00, 0x50}, 0x4034},
        {0x4040, {0xFF}, -1},                 {0x4050, {0x3E, 0xCD}, -1},
        {0x4060, {0xC3, 0x00, 0x50}, -1},     {0xFFFE, {0xCD, 0x00}, 0x0001},
    };
    for (const Case& c : cases) {
        Poke(c.address, c.bytes);
        EXPECT_EQ(NextLineAddress(m, c.address), c.next) << std::hex << c.address;
    }
}

TEST_F(RunControl, NextStepOnANop) {
    DebugExec(m, debugger, kRunNextStep, "1234");
    EXPECT_EQ(m.cpu.pc, 0x4001);
    EXPECT_FALSE(debugger.running);
    EXPECT_EQ(debugger.breakpoint, 0x1234);
    EXPECT_EQ(debugger.activeBreak, 0x1234);
}

TEST_F(RunControl, NextLineRunsOverACall) {
    Poke(0x4000, {0xCD, 0x10, 0x40, 0x00});  // CALL 4010h; NOP
    Poke(0x4010, {0x00, 0x00, 0xC9});        // NOP; NOP; RET
    DebugExec(m, debugger, kRunNextLine, "12X4");
    EXPECT_TRUE(debugger.running);
    EXPECT_EQ(debugger.activeBreak, 0x4003);
    EXPECT_EQ(debugger.breakpoint, 0x0012);  // the field keeps the user's breakpoint
    EXPECT_EQ(DebugTick(m, debugger), 4);
    EXPECT_FALSE(debugger.running);
    EXPECT_EQ(debugger.stopReason, kStopBreakpoint);
    EXPECT_EQ(m.cpu.pc, 0x4003);
    EXPECT_EQ(m.cpu.sp, 0xF000);
}

TEST_F(RunControl, NextLineOnAnythingElseIsOneStep) {
    Poke(0x4000, {0x3E, 0x42, 0x00});  // LD A,42h
    DebugExec(m, debugger, kRunNextLine, "");
    EXPECT_FALSE(debugger.running);
    EXPECT_EQ(m.cpu.pc, 0x4002);
    EXPECT_EQ(Hi(m.cpu.af), 0x42);
}

TEST_F(RunControl, NextLineOnAHaltWaitsForTheInterrupt) {
    InterruptsOn();
    Poke(0x4000, {0x76, 0x00});  // HALT
    DebugExec(m, debugger, kRunNextLine, "");
    EXPECT_EQ(debugger.activeBreak, 0x4001);
    ASSERT_TRUE(TickUntilStopped(100));
    EXPECT_EQ(m.cpu.pc, 0x4001);
    EXPECT_EQ(m.cpu.sp, 0xF000);
    EXPECT_FALSE(m.cpu.halted);
}

TEST_F(RunControl, StaticStopsRightAfterTheFrameInterrupt) {
    InterruptsOn();
    Poke(0x4000, {0x18, 0xFE});  // JR -02h
    DebugExec(m, debugger, kRunStatic, "0038");
    ASSERT_TRUE(TickUntilStopped(100));
    EXPECT_EQ(m.cpu.pc, 0x0038);
    EXPECT_EQ(debugger.stopReason, kStopBreakpoint);
    // The return address of the interrupt is on the stack.
    EXPECT_EQ(m.cpu.sp, 0xEFFE);
    EXPECT_EQ(MemRead(m, 0xEFFE) | MemRead(m, 0xEFFF) << 8, 0x4000);
}

TEST_F(RunControl, ATickRunsAtMost5000Instructions) {
    Poke(0x4000, {0x18, 0xFE});  // JR -02h, never leaves 4000
    // Static towards an address never reached.
    DebugExec(m, debugger, kRunStatic, "5000");
    EXPECT_EQ(DebugTick(m, debugger), kTickInstructions);
    EXPECT_TRUE(debugger.running);
    // Inactive ignores the breakpoint, even one on the loop itself.
    DebugExec(m, debugger, kRunInactive, "4000");
    EXPECT_EQ(DebugTick(m, debugger), kTickInstructions);
    EXPECT_EQ(DebugTick(m, debugger), kTickInstructions);
    EXPECT_TRUE(debugger.running);
    DebugStop(m, debugger);
    EXPECT_FALSE(debugger.running);
    EXPECT_EQ(debugger.stopReason, kStopUser);
    EXPECT_EQ(DebugTick(m, debugger), 0);  // no run, no instruction
    EXPECT_EQ(m.cpu.pc, 0x4000);
}

TEST_F(RunControl, AStepEndsARun) {
    Poke(0x4000, {0x00, 0x00, 0x18, 0xFE});
    DebugExec(m, debugger, kRunInactive, "");
    EXPECT_TRUE(debugger.running);
    DebugStep(m, debugger);
    EXPECT_FALSE(debugger.running);
    EXPECT_EQ(m.cpu.pc, 0x4001);
}

TEST_F(RunControl, StepOutStopsAtTheReturnOfTheCurrentRoutine) {
    Poke(0x4000, {0xCD, 0x00, 0x41, 0x00});  // CALL 4100h; NOP
    Poke(0x4100, {0xF6, 0x01,                // OR 01h: Z clear
                  0xC8,                      // RET Z, not taken
                  0xCD, 0x00, 0x42,          // CALL 4200h, which returns
                  0xC9});                    // RET
    Poke(0x4200, {0xC9});
    DebugExec(m, debugger, kRunNextStep, "");  // into the routine
    ASSERT_EQ(m.cpu.pc, 0x4100);
    DebugExec(m, debugger, kRunStepOut, "");
    EXPECT_EQ(debugger.stepOutSp, 0xEFFE);
    EXPECT_EQ(DebugTick(m, debugger), 5);
    EXPECT_FALSE(debugger.running);
    EXPECT_EQ(debugger.stopReason, kStopReturn);
    EXPECT_EQ(m.cpu.pc, 0x4003);
    EXPECT_EQ(m.cpu.sp, 0xF000);
}

TEST_F(RunControl, StepOutTakesAConditionalReturnAndIgnoresPops) {
    Poke(0x4000, {0xCD, 0x00, 0x41, 0x00, 0x18, 0xFE});  // CALL 4100h; NOP; JR -02h
    Poke(0x4100, {0xE1,                                  // POP HL: sp above the start, not a return
                  0xE5,                                  // PUSH HL
                  0xF6, 0x01,                            // OR 01h
                  0xC0});                                // RET NZ, taken
    DebugExec(m, debugger, kRunNextStep, "");
    ASSERT_EQ(m.cpu.pc, 0x4100);
    DebugExec(m, debugger, kRunStepOut, "");
    EXPECT_EQ(DebugTick(m, debugger), 4);
    EXPECT_EQ(debugger.stopReason, kStopReturn);
    EXPECT_EQ(m.cpu.pc, 0x4003);
    EXPECT_EQ(m.cpu.sp, 0xF000);
}

TEST_F(RunControl, StepOutIsNotFooledByAnInterruptReturn) {
    InterruptsOn();
    Poke(0x4000, {0xCD, 0x00, 0x41, 0x00});  // CALL 4100h; NOP
    Poke(0x4100, {0x10, 0xFE,                // DJNZ -02h, 256 times
                  0x10, 0xFE, 0x10, 0xFE, 0x10, 0xFE, 0xC9});
    DebugExec(m, debugger, kRunNextStep, "");
    ASSERT_EQ(m.cpu.pc, 0x4100);
    m.frameCounter = m.framePeriod - 100;  // an interrupt inside the routine
    DebugExec(m, debugger, kRunStepOut, "");
    ASSERT_TRUE(TickUntilStopped(10));
    EXPECT_EQ(debugger.stopReason, kStopReturn);
    EXPECT_EQ(m.cpu.pc, 0x4003);
    EXPECT_EQ(m.cpu.sp, 0xF000);
    EXPECT_LT(m.frameCounter, m.framePeriod - 100);  // the interrupt did happen
}

TEST_F(RunControl, StepOutStillStopsAtTheBreakpoint) {
    Poke(0x4000, {0x00, 0x00, 0x00, 0xC9});
    DebugExec(m, debugger, kRunStepOut, "4002");
    EXPECT_EQ(DebugTick(m, debugger), 2);
    EXPECT_EQ(debugger.stopReason, kStopBreakpoint);
    EXPECT_EQ(m.cpu.pc, 0x4002);
}

TEST_F(RunControl, WatchStopsAfterTheWriteThatChangesTheByte) {
    Poke(0x4000, {0x3E, 0x00,        // LD A,00h
                  0x32, 0x00, 0x50,  // LD (5000h),A: same value, no change
                  0x3C,              // INC A
                  0x32, 0x00, 0x50,  // LD (5000h),A: changes it
                  0x00, 0x18, 0xFE});
    DebugExec(m, debugger, kRunWatch, "", "5000");
    EXPECT_EQ(debugger.watchAddress, 0x5000);
    EXPECT_EQ(DebugTick(m, debugger), 4);
    EXPECT_EQ(debugger.stopReason, kStopWatch);
    EXPECT_EQ(m.cpu.pc, 0x4009);
    EXPECT_EQ(MemRead(m, 0x5000), 0x01);
}

TEST_F(RunControl, WatchSeesABlockCopyAndStackWrites) {
    // LDIR copying 3 bytes to 6000h-6002h: stops after the iteration that
    // writes the watched 6001h.
    Poke(0x5000, {0x11, 0x22, 0x33});
    Poke(0x4000, {0x21, 0x00, 0x50, 0x11, 0x00, 0x60, 0x01, 0x03, 0x00, 0xED, 0xB0, 0x18, 0xFE});
    DebugExec(m, debugger, kRunWatch, "", "6001");
    ASSERT_TRUE(TickUntilStopped(1));
    EXPECT_EQ(MemRead(m, 0x6001), 0x22);
    EXPECT_EQ(MemRead(m, 0x6002), 0x00);
    EXPECT_EQ(m.cpu.bc, 1);

    // A PUSH writing the watched stack byte.
    m.cpu.pc = 0x4100;
    m.cpu.bc = 0x1234;
    Poke(0x4100, {0x00, 0xC5, 0x18, 0xFE});
    DebugExec(m, debugger, kRunWatch, "", "EFFF");
    ASSERT_TRUE(TickUntilStopped(1));
    EXPECT_EQ(m.cpu.pc, 0x4102);
    EXPECT_EQ(MemRead(m, 0xEFFF), 0x12);
    // The watch address stays when the field is not given.
    DebugExec(m, debugger, kRunWatch, "", nullptr);
    EXPECT_EQ(debugger.watchAddress, 0xEFFF);
    DebugStop(m, debugger);
}

TEST_F(RunControl, AnUnknownModeIsAStep) {
    DebugExec(m, debugger, 17, "");
    EXPECT_EQ(debugger.runMode, kRunNextStep);
    EXPECT_EQ(m.cpu.pc, 0x4001);
    EXPECT_FALSE(debugger.running);
}

}  // namespace
