// RunCycles: instruction stepping, the sound accumulator and the periodic
// events with their surplus carried over.
#include "core/shell/cold_start.h"
#include "core/shell/settings_file.h"
#include "tests/machine/machine_fixture.h"

class MachineScheduler : public MachineFixture {
protected:
    static uint8_t rom[kRomSize];

    void SetUp() override {
        MachineFixture::SetUp();
        std::memset(rom, 0, sizeof rom);
        m.rom = rom;
        m.config.ramExtension = 2;
        m.ramTop = 0xFFFF;
        MachineMapMemory(m);
        std::memset(m.ram, 0, sizeof m.ram);
        Z80Reset(m.cpu);
        Ef9345Reset(m.ef9345);
        m.ef9345.busyCycles = 0;
        m.framePeriod = 80000;
        m.blinkPeriod = 2000000;
        m.linePeriod = m.config.cpuKHz * 20 / 31;
        InitProgram(m);
        m.cpu.pc = 0x4000;
        presents = 0;
        host.presentFrame = CountPresent;
    }

    static inline int presents;
    static void CountPresent(void*) { ++presents; }

    // RAM full of HALTs: after the first, each call of the CPU is one halt
    // cycle of 4, and requests are refused (interrupts being off).
    void FillWithHalts() { std::memset(m.ram, 0x76, sizeof m.ram); }
};

uint8_t MachineScheduler::rom[kRomSize];

TEST_F(MachineScheduler, FrameInterruptAfterMoreThan80000Cycles) {
    // NOPs and a budget of 200: every call runs exactly 200 cycles.
    m.cpu.iff = kIffIff1 | kIffIff2 | kIffMode1;
    m.cpu.sp = 0xF000;
    for (int call = 1; call <= 400; ++call) RunCycles(m, 200, runOptions);
    EXPECT_EQ(m.frameCounter, 80000);
    EXPECT_TRUE(m.cpu.iff & kIffIff1) << "80,000 cycles are not yet more than the period";
    EXPECT_EQ(m.cpu.sp, 0xF000);
    RunCycles(m, 200, runOptions);
    EXPECT_EQ(m.frameCounter, 200) << "the surplus carries over";
    EXPECT_FALSE(m.cpu.iff & kIffIff1);
    EXPECT_EQ(m.cpu.pc, 0x0038);
    EXPECT_EQ(m.cpu.sp, 0xEFFE);
}

TEST_F(MachineScheduler, ThirtyOneRowSlotsMakeExactlyOneFrame) {
    // Each slot is the frame's 31st rounded down or up, and the 31 add up to
    // the frame at every frequency, the odd ones included.
    for (int kHz : {400, 401, 1000, 3000, 4000, 4321, 7777, 8000, 12345, 39999, 40000}) {
        const int32_t frame = kHz * 20;
        int64_t sum = 0;
        for (int slot = 0; slot <= 30; ++slot) {
            const int32_t cycles = MachineRowSlotCycles(frame, slot);
            EXPECT_TRUE(cycles == frame / 31 || cycles == frame / 31 + 1) << kHz << " kHz, slot " << slot;
            sum += cycles;
        }
        EXPECT_EQ(sum, frame) << kHz << " kHz";
    }
}

TEST_F(MachineScheduler, EachPictureComesWithItsFrameInterrupt) {
    // HALTs run in calls of `step` cycles; a frame request shows as the
    // frame counter dropping by its period. Picture n and interrupt n both
    // come in the first call that passes n frames, at every frequency, and
    // 50 of them take one emulated second.
    FillWithHalts();
    const std::pair<int, int> cases[] = {{400, 4}, {3000, 8}, {4000, 40}, {7777, 40}, {40000, 200}};
    for (auto [kHz, step] : cases) {
        SCOPED_TRACE(testing::Message() << kHz << " kHz");
        m.config.cpuKHz = kHz;
        MachineSetPeriods(m);
        InitProgram(m);
        m.cpu.pc = 0x4000;
        m.cpu.halted = 0;
        presents = 0;
        const int64_t frame = kHz * 20;
        std::vector<int64_t> presentTimes, interruptTimes;
        int lastPresents = 0;
        int32_t lastFrame = m.frameCounter;
        for (int64_t t = 0; t < 50 * frame + step;) {
            t += RunCycles(m, step, runOptions);
            if (presents != lastPresents) presentTimes.push_back(t);
            if (m.frameCounter < lastFrame) interruptTimes.push_back(t);
            lastPresents = presents;
            lastFrame = m.frameCounter;
        }
        ASSERT_EQ(presentTimes.size(), 50u);
        ASSERT_EQ(interruptTimes.size(), 50u);
        for (int n = 1; n <= 50; ++n) {
            EXPECT_EQ(presentTimes[n - 1], interruptTimes[n - 1]) << "picture " << n;
            EXPECT_GT(presentTimes[n - 1], n * frame) << "picture " << n;
            EXPECT_LE(presentTimes[n - 1], n * frame + step) << "picture " << n;
        }
        EXPECT_EQ(m.lineIndex, 0);
        EXPECT_EQ(m.linePeriod, MachineRowSlotCycles(m.framePeriod, 0));
    }
    m.config.cpuKHz = 4000;
}

TEST_F(MachineScheduler, SoundAccumulatorCountsCyclesAfterTheOut) {
    // LD A,08h (7); OUT (0AFh),A (11); NOP (4) x3: the OUT itself counts at
    // the old level.
    Poke(0x4000, {0x3E, 0x08, 0xD3, 0xAF, 0x00, 0x00, 0x00});
    RunCycles(m, 30, runOptions);
    EXPECT_EQ(m.soundLevel, 1);
    EXPECT_EQ(m.soundAccumulator, 12);
    // Next call: LD A,06h (7) at level 1, OUT (11) at level 1, NOP at 0.
    Poke(0x4007, {0x3E, 0x06, 0xD3, 0xAF, 0x00});
    RunCycles(m, 19, runOptions);
    EXPECT_EQ(m.soundLevel, 0);
    EXPECT_EQ(m.soundAccumulator, 18) << "reset at each call, then 7 + 11";
    EXPECT_EQ(m.cpu.pc, 0x400C);
}

TEST_F(MachineScheduler, SoundLevelChangesCountFromTheirCycleInOneCallOrPerInstruction) {
    // The whole call runs in one Z80Execute; each OUT to port AFh must count
    // from its own cycle exactly as when the CPU is called per instruction.
    struct Case {
        const char* name;
        std::vector<uint8_t> program;
        int budget, ran;
        int32_t accumulator;
    };
    const Case cases[] = {
        // LD A,08h (7); EI (4); OUT (0AFh),A (11), the instruction after EI;
        // NOPs: high from cycle 22 to 30.
        {"OUT right after EI", {0x3E, 0x08, 0xFB, 0xD3, 0xAF, 0x00, 0x00, 0x00}, 30, 30, 8},
        // LD BC,03AFh (10); LD HL,4100h (10); OTIR of 08 00 08 (21, 21, 16),
        // each OUT at the end of its iteration's 16 cycles (a repeat's 5
        // come after it): high from 36 to 57 and from 78 to the end (90).
        {"OTIR", {0x01, 0xAF, 0x03, 0x21, 0x00, 0x41, 0xED, 0xB3, 0, 0, 0, 0, 0}, 90, 90, 21 + 12},
        // LD BC,00AFh (10); LD A,09h (7); OUT (C),A (12): high from 29;
        // LD A,00h (7); OUT (C),A (12): low from 48; LD A,09h (7); DI (4);
        // EI (4); OUT (C),A (12): high from 75; NOPs to 83.
        {"OUT (C),r with DI and EI",
         {0x01, 0xAF, 0x00, 0x3E, 0x09, 0xED, 0x79, 0x3E, 0x00, 0xED, 0x79, 0x3E, 0x09, 0xF3, 0xFB, 0xED, 0x79,
          0x00, 0x00},
         80, 83, (48 - 29) + (83 - 75)},
    };
    for (const Case& c : cases) {
        for (bool slices : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.name << (slices ? ", one call" : ", per instruction"));
            std::memset(m.ram, 0, sizeof m.ram);
            Z80Reset(m.cpu);
            InitProgram(m);
            m.cpu.pc = 0x4000;
            Poke(0x4000, c.program);
            Poke(0x4100, {0x08, 0x00, 0x08});
            RunOptions run = runOptions;
            run.sliceRuns = slices;
            int ran = RunCycles(m, c.budget, run);
            EXPECT_EQ(ran, c.ran);
            EXPECT_EQ(m.soundAccumulator, c.accumulator);
        }
    }
}

TEST_F(MachineScheduler, FrequencyChangeKeepsEachCounterAtItsPhase) {
    // Half way through each period at 4,000 kHz; at 8,000 kHz the periods
    // double and the counters follow, so the next events come half a period
    // of the new clock later.
    m.config.cpuKHz = 4000;
    MachineSetPeriods(m);
    m.frameCounter = 40000;
    m.lineCounter = 1290;
    m.blinkCounter = 1000000;
    m.config.cpuKHz = 8000;
    RunCycles(m, 1, runOptions);  // one NOP
    EXPECT_EQ(m.framePeriod, 160000);
    EXPECT_EQ(m.linePeriod, 5161);
    EXPECT_EQ(m.blinkPeriod, 4000000);
    EXPECT_EQ(m.frameCounter, 80000 + 4);
    EXPECT_EQ(m.lineCounter, 1290 * 5161 / 2580 + 4);
    EXPECT_EQ(m.blinkCounter, 2000000 + 4);
    m.config.cpuKHz = 400;
    ApplyLinePeriod(m);  // the settings dialog's path
    EXPECT_EQ(m.framePeriod, 8000);
    EXPECT_EQ(m.frameCounter, (80000 + 4) / 20);
    m.config.cpuKHz = 4000;
}

TEST_F(MachineScheduler, AtLeastOneInstructionAndBudgetOverrun) {
    Poke(0x4000, {0xCD, 0x00, 0x50});  // CALL 5000h: 17 cycles
    m.cpu.sp = 0x9000;
    EXPECT_EQ(RunCycles(m, 1), 17) << "the cycles run";
    EXPECT_EQ(m.cpu.pc, 0x5000);
    EXPECT_EQ(m.frameCounter, 17);
    EXPECT_EQ(m.lineCounter, 17);
    EXPECT_EQ(m.blinkCounter, 17);
}

TEST_F(MachineScheduler, RunCyclesOfOneRunsEiAlone) {
    Poke(0x4000, {0xFB, 0x01, 0x34, 0x12, 0x00});
    RunCycles(m, 1, runOptions);
    EXPECT_EQ(m.cpu.pc, 0x4001);
    EXPECT_EQ(m.frameCounter, 4);
    EXPECT_TRUE(m.cpu.iff & kIffIff1);
    RunCycles(m, 1, runOptions);
    EXPECT_EQ(m.cpu.pc, 0x4004);
    EXPECT_EQ(m.cpu.bc, 0x1234);
    EXPECT_EQ(m.frameCounter, 14);
}

TEST_F(MachineScheduler, RunCyclesOfOneCanFireEveryEvent) {
    m.cpu.iff = kIffIff1 | kIffIff2 | kIffMode1;
    m.cpu.sp = 0x9000;
    m.frameCounter = 80000;
    m.lineCounter = m.linePeriod;
    m.lineIndex = 30;
    m.blinkCounter = 2000000;
    int phase = m.ef9345.blinkPhase;
    RunCycles(m, 1, runOptions);  // one NOP
    EXPECT_EQ(m.cpu.pc, 0x0038) << "frame interrupt";
    EXPECT_EQ(m.frameCounter, 4);
    EXPECT_EQ(m.lineCounter, 4);
    EXPECT_EQ(m.lineIndex, 0) << "slot 30 rendered, picture presented";
    EXPECT_EQ(presents, 1);
    EXPECT_EQ(m.blinkCounter, 4);
    EXPECT_NE(m.ef9345.blinkPhase, phase);
}

TEST_F(MachineScheduler, EventsAreDueOnlyAboveTheirPeriod) {
    m.frameCounter = 80000 - 4;
    m.lineCounter = m.linePeriod - 4;
    m.blinkCounter = 2000000 - 4;
    m.cpu.iff = kIffIff1 | kIffMode1;
    int phase = m.ef9345.blinkPhase;
    RunCycles(m, 1, runOptions);  // brings every counter exactly to its period
    EXPECT_EQ(m.cpu.pc, 0x4001);
    EXPECT_EQ(m.lineIndex, 0);
    EXPECT_EQ(m.ef9345.blinkPhase, phase);
    RunCycles(m, 1, runOptions);
    EXPECT_EQ(m.cpu.pc, 0x0038);
    EXPECT_EQ(m.lineIndex, 1);
    EXPECT_NE(m.ef9345.blinkPhase, phase);
}

TEST_F(MachineScheduler, BusyCountdown) {
    const std::pair<int32_t, int32_t> cases[] = {{100, 96}, {2, -2}, {0, 0}, {-3, -3}};
    for (auto [before, after] : cases) {
        m.cpu.pc = 0x4000;
        m.ef9345.busyCycles = before;
        RunCycles(m, 1, runOptions);  // one NOP
        EXPECT_EQ(m.ef9345.busyCycles, after) << before;
    }
}

TEST_F(MachineScheduler, HaltedCpuRunsHaltCyclesOfFour) {
    FillWithHalts();
    RunCycles(m, 200, runOptions);
    EXPECT_EQ(m.frameCounter, 200);
    EXPECT_EQ(m.cpu.pc, 0x4001);
    EXPECT_TRUE(m.cpu.halted);
    EXPECT_EQ(m.cpu.r, 50);  // the HALT and 49 halt cycles
}

TEST_F(MachineScheduler, PeriodsFollowTheFrequency) {
    // The frame is 1/50 s and the blink 1/2 s whatever the clock; the first
    // row slot is a 31st of the frame, rounded down.
    const std::pair<int, int> cases[] = {{400, 258}, {4000, 2580}, {8000, 5161}, {40000, 25806}};
    for (auto [kHz, period] : cases) {
        m.config.cpuKHz = kHz;
        ColdStart(session);
        EXPECT_EQ(m.linePeriod, period) << kHz;
        EXPECT_EQ(m.framePeriod, kHz * 20) << kHz;
        EXPECT_EQ(m.blinkPeriod, kHz * 500) << kHz;
    }
}

TEST_F(MachineScheduler, CountersAtTheEndsOfTheirTypeDoNotOverflow) {
    // Whatever a record was given, the events' arithmetic stays defined (the
    // sanitizer build would stop here) and brings the counters back within
    // 0 .. INT32_MAX and the slot within 0 .. 30, on both paths.
    struct Case {
        const char* name;
        int32_t Vg5000::*field;
        int32_t value;
    };
    const Case cases[] = {
        {"frame counter at INT32_MAX", &Vg5000::frameCounter, INT32_MAX},
        {"frame counter at INT32_MIN", &Vg5000::frameCounter, INT32_MIN},
        {"row slot counter at INT32_MAX", &Vg5000::lineCounter, INT32_MAX},
        {"row slot counter at INT32_MIN", &Vg5000::lineCounter, INT32_MIN},
        {"blink counter at INT32_MAX", &Vg5000::blinkCounter, INT32_MAX},
        {"blink counter at INT32_MIN", &Vg5000::blinkCounter, INT32_MIN},
        {"row slot at INT32_MAX", &Vg5000::lineIndex, INT32_MAX},
        {"row slot at INT32_MIN", &Vg5000::lineIndex, INT32_MIN},
    };
    FillWithHalts();
    for (const Case& c : cases) {
        for (bool slice : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (slice ? ", sound slice" : ", RunCycles"));
            MachineSetPeriods(m);
            InitProgram(m);
            m.cpu.pc = 0x4000;
            m.*c.field = c.value;
            if (c.field == &Vg5000::lineIndex) {
                // The slot is due now, with the period of no slot.
                m.lineCounter = m.linePeriod;
            }
            for (int call = 0; call < 3; ++call) {
                if (slice) {
                    ASSERT_TRUE(MachineSliceFits(m, runOptions));
                    uint8_t samples[4];
                    MachineRunSlice(m, samples, 4, 200, 0);
                } else {
                    RunCycles(m, 200, runOptions);
                }
            }
            for (int32_t counter : {m.frameCounter, m.lineCounter, m.blinkCounter}) EXPECT_GE(counter, 0);
            EXPECT_GE(m.lineIndex, 0);
            EXPECT_LE(m.lineIndex, 30);
            EXPECT_EQ(m.linePeriod, MachineRowSlotCycles(m.framePeriod, m.lineIndex));
        }
    }
}
