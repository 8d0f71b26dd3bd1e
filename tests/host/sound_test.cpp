// The sound pacing's buffer fill: sample values, stalls, pause, stops.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/ef9345/ef9345.h"
#include "core/host/sound.h"
#include "core/machine/machine.h"
#include "core/machine/run.h"
#include "core/settings/settings.h"
#include "core/storage/tape_deck.h"
#include "core/z80/z80.h"
#include "tests/support/machine_record.h"

namespace {

uint8_t testRom[kRomSize];
int presentCount;
void CountPresent(void*) { ++presentCount; }

// A machine running a tiny program from testRom, everything else quiet.
class SoundFill : public MachineTest {
protected:
    void SetUp() override {
        std::memset(testRom, 0, sizeof testRom);
        m.config.cpuKHz = 4000;
        session.settings.volume = 4;
        m.config.sdInterface = false;
        m.rom = testRom;
        m.ramTop = 0x7FFF;
        m.writeFloor = 0x4000;
        MachineMapMemory(m);
        m.framePeriod = 80000;
        m.blinkPeriod = 2000000;
        m.linePeriod = m.config.cpuKHz * 20 / 31;
        Z80Reset(m.cpu);
        InitProgram(m);
        m.cpu.pc = 0;
        m.tapeStallCycles = 0;
        presentCount = 0;
        host = HostInterface{};
        pause = Pause{};
        stop = false;
        runOptions.pause = &pause;
        runOptions.stop = &stop;
    }
    void TearDown() override { host = HostInterface{}; }

    void Program(std::initializer_list<uint8_t> bytes) {
        int at = 0;
        for (uint8_t b : bytes) testRom[at++] = b;
    }
    // DI; LD A,level; OUT (AFh),A; loop: JP loop. The JP takes 10 cycles, so
    // every sample after the first at 4,000 kHz is exactly 20 of them.
    void SoundLevelProgram(uint8_t level) { Program({0xF3, 0x3E, level, 0xD3, 0xAF, 0xC3, 0x05, 0x00}); }

    // The front end's side of the runs: its pause and a stop flag a hook
    // may set (through the host interface's context).
    Pause pause;
    bool stop = false;
    void StopAtNextPicture() {
        host.context = &stop;
        host.presentFrame = [](void* context) { *static_cast<bool*>(context) = true; };
    }
};

}  // namespace

TEST(SoundSample, LevelsGrowWithTheVolumeFromSilenceAndNeverWrap) {
    auto owned = NewMachine();
    Vg5000& m = *owned;
    // At every frequency: silence is 0x80 whatever the volume, the output held
    // high for a whole sample gives 0x80 + 14 x volume (0xFE at 9), half a
    // sample lies in between, and an accumulator past the sample's cycles
    // (the overshoot of its last instruction) gives no more than full.
    for (int kHz : {400, 1200, 4000, 8000, 40000}) {
        m.config.cpuKHz = kHz;
        const int cycles = kHz / 20;
        int lastFull = -1;
        for (int volume = 0; volume <= 9; ++volume) {
            SCOPED_TRACE(testing::Message() << kHz << " kHz, volume " << volume);
            EXPECT_EQ(SoundSampleValue(m, 0, volume), 0x80);
            int full = SoundSampleValue(m, cycles, volume);
            EXPECT_EQ(full, 0x80 + 14 * volume);
            if (volume > 0) { EXPECT_GT(full, lastFull); }
            lastFull = full;
            int half = SoundSampleValue(m, cycles / 2, volume);
            EXPECT_EQ(half, 0x80 + 7 * volume);
            EXPECT_EQ(SoundSampleValue(m, cycles + 23, volume), full);
            for (int32_t high = 0; high <= cycles; high += cycles / 10) {
                ASSERT_GE(SoundSampleValue(m, high, volume), 0x80);
                ASSERT_LE(SoundSampleValue(m, high, volume), full);
            }
        }
        EXPECT_EQ(lastFull, 0xFE);
    }
}

TEST(SoundSample, OutOfRangeRecordsStayWithinTheLevels) {
    auto owned = NewMachine();
    Vg5000& m = *owned;
    m.config.cpuKHz = 10;  // 0 cycles per sample by the plain formula
    int volume = 4;
    EXPECT_EQ(SoundSampleValue(m, 0, volume), 0x80);
    m.config.cpuKHz = 4000;
    volume = 12;  // not reachable through the settings file
    EXPECT_EQ(SoundSampleValue(m, 200, volume), 0xFE);
    volume = -3;
    EXPECT_EQ(SoundSampleValue(m, 200, volume), 0x80);
    volume = 9;
    EXPECT_EQ(SoundSampleValue(m, -50, volume), 0x80);
}

TEST_F(SoundFill, OutputHighGivesFullSamplesAtEachVolume) {
    const struct {
        int volume;
        uint8_t full;
    } cases[] = {{4, 0xB8}, {6, 0xD4}, {7, 0xE2}, {9, 0xFE}};
    for (const auto& c : cases) {
        SetUp();
        session.settings.volume = c.volume;
        SoundLevelProgram(0x08);
        uint8_t samples[kSoundBufferSamples];
        ASSERT_EQ(SoundFillBuffer(m, samples, kSoundBufferSamples, session.settings.volume, runOptions), kSoundBufferSamples);
        SCOPED_TRACE(c.volume);
        // The first sample counts the set-up at the old level (0).
        EXPECT_NE(samples[0], c.full);
        for (int i = 1; i < kSoundBufferSamples; ++i) ASSERT_EQ(samples[i], c.full) << i;
    }
}

TEST_F(SoundFill, OutputLowOrMaskedBitsGiveSilence) {
    for (uint8_t level : {uint8_t{0x00}, uint8_t{0x06}, uint8_t{0xF6}}) {
        SetUp();
        SoundLevelProgram(level);
        uint8_t samples[kSoundBufferSamples];
        SoundFillBuffer(m, samples, kSoundBufferSamples, session.settings.volume, runOptions);
        for (int i = 0; i < kSoundBufferSamples; ++i) ASSERT_EQ(samples[i], 0x80) << int(level) << " " << i;
    }
}

TEST_F(SoundFill, OneBufferRunsOneBuffersWorthOfCycles) {
    // Set-up 22 cycles, then JPs of 10: the first sample takes 202 cycles,
    // the 511 others exactly 200, 102,402 in all. The frame counter passes
    // 80,000 once; the row slots (2,580 cycles) fire 39 times, so one
    // picture is presented and the next slot index is 8.
    SoundLevelProgram(0x00);
    host.presentFrame = CountPresent;
    uint8_t samples[kSoundBufferSamples];
    SoundFillBuffer(m, samples, kSoundBufferSamples, session.settings.volume, runOptions);
    EXPECT_EQ(m.frameCounter, 102402 - 80000);
    EXPECT_EQ(presentCount, 1);
    EXPECT_EQ(m.lineIndex, 8);
}

TEST_F(SoundFill, StalledSamplesRunNothingAndRepeatTheLastValue) {
    SoundLevelProgram(0x08);
    uint8_t first[4];
    SoundFillBuffer(m, first, 4, session.settings.volume, runOptions);  // output on and looping
    m.tapeStallCycles = 1000;     // five samples of 200 cycles
    uint16_t pc = m.cpu.pc;
    int32_t frame = m.frameCounter;
    uint8_t stalled[5];
    SoundFillBuffer(m, stalled, 5, session.settings.volume, runOptions);
    EXPECT_EQ(m.cpu.pc, pc);
    EXPECT_EQ(m.frameCounter, frame);
    EXPECT_LE(m.tapeStallCycles, 0);
    for (uint8_t s : stalled) EXPECT_EQ(s, first[3]);
    uint8_t after[1];
    SoundFillBuffer(m, after, 1, session.settings.volume, runOptions);
    EXPECT_GT(m.frameCounter, frame);  // the machine runs again
}

TEST_F(SoundFill, FiftyFramesAndTwoBlinksInEachEmulatedSecondAtEveryFrequency) {
    // Interrupt mode 1 with a handler counting the frame interrupts at 7000h;
    // the main loop's instructions (19, 19, 12 cycles) seldom end on a
    // sample's edge, and at 400 kHz one can be longer than a whole sample
    // (20 cycles). Over 2.01 s: 100 frame interrupts, 4 blink toggles, and
    // exactly 2.01 x cpuKHz x 1000 cycles within one instruction.
    for (int kHz : {400, 4000, 8000, 40000}) {
        SetUp();
        m.config.cpuKHz = kHz;
        Program({0x31, 0x00, 0x7F,  // LD SP,7F00h
                 0xED, 0x56,        // IM 1
                 0xFB,              // EI
                 0xE3, 0xE3,        // loop: EX (SP),HL twice
                 0x18, 0xFC});      // JR loop
        const uint8_t handler[] = {0xE5, 0x2A, 0x00, 0x70, 0x23, 0x22, 0x00, 0x70, 0xE1, 0xFB, 0xC9};
        std::memcpy(testRom + 0x38, handler, sizeof handler);
        MemWrite(m, 0x7000, 0);
        MemWrite(m, 0x7001, 0);
        int toggles = 0;
        int phase = m.ef9345.blinkPhase;
        uint8_t samples[201];
        for (int chunk = 0; chunk < 200; ++chunk) {
            ASSERT_EQ(SoundFillBuffer(m, samples, 201, session.settings.volume, runOptions), 201);
            if (m.ef9345.blinkPhase != phase) ++toggles;
            phase = m.ef9345.blinkPhase;
        }
        SCOPED_TRACE(kHz);
        int interrupts = MemRead(m, 0x7000) | MemRead(m, 0x7001) << 8;
        EXPECT_EQ(interrupts, 100);
        EXPECT_EQ(toggles, 4);
        EXPECT_EQ(m.framePeriod, kHz * 20);
        int64_t cycles = static_cast<int64_t>(interrupts) * m.framePeriod + m.frameCounter;
        EXPECT_NEAR(static_cast<double>(cycles), 2.01 * kHz * 1000, 19);
    }
}

TEST_F(SoundFill, TapeAtActualSpeedReadsOneByteEveryTenMilliseconds) {
    // A loop reading tape bytes through the read trap as fast as it can;
    // each turn costs about 50 cycles of its own besides the stall. Several
    // bytes fall within one sample at the higher frequencies: each must
    // stall.
    const RomPatches patches = kBuiltinRomPatches;
    for (int kHz : {400, 4000, 8000, 40000}) {
        SetUp();
        m.config.cpuKHz = kHz;
        m.config.tapeActualSpeed = true;
        m.romPatches = patches;
        m.bus.trap = MachineTapeTrap;
        Program({0xF3, 0x31, 0x00, 0x7F,  // DI; LD SP,7F00h
                 0xCD, 0x48, 0x3B,        // CALL the read trap
                 0x18, 0xFB});            // JR to the CALL
        testRom[patches.tapeReadTrap] = 0xED;
        testRom[patches.tapeReadTrap + 1] = 0xFE;
        testRom[kTapeReadContinue] = 0xC9;
        std::vector<uint8_t> tape(400, 0x55);
        ASSERT_TRUE(TapeRestore(m, tape.data(), static_cast<int32_t>(tape.size()), 0, true, false));
        std::vector<uint8_t> samples(kSoundSampleRate);  // one emulated second
        SoundFillBuffer(m, samples.data(), kSoundSampleRate, session.settings.volume, runOptions);
        SCOPED_TRACE(kHz);
        double perByte = 10.0 + 50.0 / kHz;  // ms, the first byte at once
        EXPECT_NEAR(m.tapeDeck.position, 1.0 + 1000.0 / perByte, 1.0);
        TapeClear(m, session.media);
        m.config.tapeActualSpeed = false;
    }
}

TEST_F(SoundFill, PausedBuffersAreCentredAndPresentEveryEleventh) {
    SoundLevelProgram(0x08);
    pause.paused = true;
    host.presentFrame = CountPresent;
    uint16_t pc = m.cpu.pc;
    std::vector<int> presentedAt;
    for (int buffer = 0; buffer < 23; ++buffer) {
        uint8_t samples[kSoundBufferSamples];
        std::memset(samples, 0x11, sizeof samples);
        int before = presentCount;
        ASSERT_EQ(SoundFillBuffer(m, samples, kSoundBufferSamples, session.settings.volume, runOptions), kSoundBufferSamples);
        for (uint8_t s : samples) ASSERT_EQ(s, 0x80);
        if (presentCount != before) presentedAt.push_back(buffer);
    }
    EXPECT_EQ(m.cpu.pc, pc);
    EXPECT_EQ(presentedAt, (std::vector<int>{0, 11, 22}));
}

TEST_F(SoundFill, PauseAndResumeStayAtTheQuietLevel) {
    // A quiet machine, paused and resumed: every byte the device gets is the
    // same, so nothing clicks.
    SoundLevelProgram(0x00);
    uint8_t before[kSoundBufferSamples], paused[kSoundBufferSamples], after[kSoundBufferSamples];
    SoundFillBuffer(m, before, kSoundBufferSamples, session.settings.volume, runOptions);
    pause.paused = true;
    SoundFillBuffer(m, paused, kSoundBufferSamples, session.settings.volume, runOptions);
    SoundFillBuffer(m, after, kSoundBufferSamples, session.settings.volume, runOptions);
    for (int i = 0; i < kSoundBufferSamples; ++i) {
        ASSERT_EQ(before[i], kSoundSilence) << i;
        ASSERT_EQ(paused[i], kSoundSilence) << i;
        ASSERT_EQ(after[i], kSoundSilence) << i;
    }
    EXPECT_EQ(kSoundPausedSample, kSoundSilence);  // the device's underrun filler
}

TEST_F(SoundFill, StopFlagEndsTheFillAfterTheCurrentSample) {
    // Sample by sample and as a slice: both stop at the same sample.
    for (bool sliced : {true, false}) {
        SetUp();
        runOptions.sliceRuns = sliced;
        SoundLevelProgram(0x00);
        StopAtNextPicture();
        uint8_t samples[kSoundBufferSamples * 2];
        int written = SoundFillBuffer(m, samples, kSoundBufferSamples * 2, session.settings.volume, runOptions);
        // The 31st row slot (the first picture) is due once the cycles pass
        // 31 x 2,580 = 79,980: after sample 400 (202 + 399 x 200 = 80,002).
        SCOPED_TRACE(sliced);
        EXPECT_EQ(written, 400);
        EXPECT_TRUE(stop) << "the flag stays as the hook left it";
        EXPECT_EQ(SoundFillBuffer(m, samples, 10, session.settings.volume, runOptions), 0);
        stop = false;
        EXPECT_EQ(SoundFillBuffer(m, samples, 10, session.settings.volume, runOptions), 10) << "cleared by the caller: runs again";
    }
    runOptions.sliceRuns = true;
}

TEST_F(SoundFill, RunForStopsWhereTheFlagIsSetAndSaysHowFar) {
    SoundLevelProgram(0x00);
    StopAtNextPicture();
    int delivered = 0;
    RunSink counted{&delivered, [](void* c, const uint8_t*, int n) { *static_cast<int*>(c) += n; }, 4};
    RunOutcome outcome = RunFor(m, kSoundBufferSamples * 3, counted, runOptions);
    EXPECT_EQ(outcome.samples, 400);
    EXPECT_EQ(delivered, 400);
}
