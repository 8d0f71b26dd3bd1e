// The rewind ring: a second back per call, exactly the state of then, the
// media's writes of the rewound time undone, at most a minute kept.
#include "core/shell/cold_start.h"
#include "core/shell/rewind.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/host/sound.h"
#include "core/machine/machine.h"
#include "core/machine/run.h"
#include "core/shell/save_state.h"
#include "core/shell/settings_file.h"
#include "core/storage/tape_deck.h"

namespace {

class Rewind : public ::testing::Test {
protected:
    void SetUp() override {
        SettingsDefaults(vg);
        settings.tapePath[0] = 0;
        settings.sdPath[0] = 0;
        TapeClear(vg);
        vg.ramTop = RamTopFor(0);
        vg.paused = false;
        ColdStart(vg);
        InitSound();
        RewindReset(ring);
    }
    void TearDown() override { TapeClear(vg); }

    // Runs the machine for that many emulated seconds through the run
    // loop, the ring ticking between runs as a front end does it.
    void RunSeconds(double seconds, bool tick = true) {
        int left = static_cast<int>(std::lround(seconds * kSoundSampleRate));  // whole samples: a computed length may fall a hair short
        while (left > 0) {
            if (tick) RewindTick(vg, ring);
            int n = std::min(left, kSoundBufferSamples);
            left -= RunFor(vg, n, RunSink{nullptr, nullptr}).samples;
        }
    }

    RewindRing ring;
};

}  // namespace

TEST_F(Rewind, EachCallGoesBackASecondToTheStateOfThen) {
    RunSeconds(0.1, false);
    std::vector<std::vector<uint8_t>> states;  // a second apart
    for (int s = 1; s <= 3; ++s) {
        RunSeconds(1, false);
        RewindCapture(vg, ring);
        states.push_back(SaveStateCapture(vg, kStateWhole));
    }
    const int64_t at3 = vg.elapsedCycles;
    RunSeconds(0.7, false);
    const int64_t second = static_cast<int64_t>(vg.config.cpuKHz) * 1000;

    ASSERT_TRUE(RewindBack(vg, ring));  // 0.7 s after the last state: back to it
    EXPECT_EQ(vg.elapsedCycles, at3);
    EXPECT_TRUE(SaveStateCapture(vg, kStateWhole) == states[2]);
    ASSERT_TRUE(RewindBack(vg, ring));
    EXPECT_NEAR(static_cast<double>(vg.elapsedCycles), static_cast<double>(at3 - second), 30);
    EXPECT_TRUE(SaveStateCapture(vg, kStateWhole) == states[1]);
    ASSERT_TRUE(RewindBack(vg, ring));
    EXPECT_TRUE(SaveStateCapture(vg, kStateWhole) == states[0]);
    EXPECT_FALSE(RewindBack(vg, ring)) << "nothing older";
    EXPECT_TRUE(SaveStateCapture(vg, kStateWhole) == states[0]);
}

TEST_F(Rewind, TheRunFromARewoundStateEndsAsTheFirstTime) {
    RunSeconds(2.5);
    const std::vector<uint8_t> ended = SaveStateCapture(vg, kStateWhole);
    const int64_t cycles = vg.elapsedCycles;
    ASSERT_TRUE(RewindBack(vg, ring));
    const int64_t back = cycles - vg.elapsedCycles;
    ASSERT_GT(back, 0);
    RunSeconds(static_cast<double>(back) / (vg.config.cpuKHz * 1000.0));
    EXPECT_EQ(vg.elapsedCycles, cycles);
    EXPECT_TRUE(SaveStateCapture(vg, kStateWhole) == ended);
}

TEST_F(Rewind, TapeWritesOfTheRewoundTimeAreUndoneInMemory) {
    std::vector<uint8_t> before(3000);
    for (size_t k = 0; k < before.size(); ++k) before[k] = static_cast<uint8_t>(k * 7);
    ASSERT_TRUE(TapeRestore(vg, before.data(), 3000, 100, true, false));
    RunSeconds(1.2);
    // The program writes over part of the tape and past its end.
    for (int k = 2000; k < 2100; ++k) vg.tapeDeck.data[k] ^= 0xFF;
    std::vector<uint8_t> grown(vg.tapeDeck.data, vg.tapeDeck.data + vg.tapeDeck.length);
    grown.resize(3200, 0x42);
    ASSERT_TRUE(TapeRestore(vg, grown.data(), 3200, 3200, true, true));
    RunSeconds(1.4);  // a state with the written tape, 0.6 s ago
    vg.tapeDeck.data[10] = 0x99;  // and a write after it

    ASSERT_TRUE(RewindBack(vg, ring));  // to the state after the writes
    ASSERT_EQ(vg.tapeDeck.length, 3200);
    EXPECT_EQ(std::vector<uint8_t>(vg.tapeDeck.data, vg.tapeDeck.data + 3200), grown);
    EXPECT_TRUE(vg.tapeDeck.modified);
    ASSERT_TRUE(RewindBack(vg, ring));  // before them
    ASSERT_EQ(vg.tapeDeck.length, 3000);
    EXPECT_EQ(std::vector<uint8_t>(vg.tapeDeck.data, vg.tapeDeck.data + 3000), before);
    EXPECT_EQ(vg.tapeDeck.position, 100);
    EXPECT_FALSE(vg.tapeDeck.modified) << "nothing to write back";
    // Only changes are kept, not copies of the tape.
    size_t kept = 0;
    for (const RewindEntry& e : ring.entries)
        for (const auto& run : e.tapeUndo.runs) kept += run.size();
    EXPECT_LT(kept, 1000u);
}

TEST_F(Rewind, AnotherTapeStartsTheRingAfresh) {
    RunSeconds(2.2);
    ASSERT_GE(RewindDepth(ring), 2);
    std::vector<uint8_t> t(10, 1);
    ASSERT_TRUE(TapeRestore(vg, t.data(), 10, 0, true, false));  // a tape goes in
    EXPECT_FALSE(RewindBack(vg, ring)) << "the states are of the machine without it";
    EXPECT_EQ(vg.tapeDeck.length, 10);
    RunSeconds(1.1);
    EXPECT_TRUE(RewindBack(vg, ring));
    EXPECT_EQ(vg.tapeDeck.length, 10);
}

TEST_F(Rewind, AMinuteIsKept) {
    const int64_t start = vg.elapsedCycles;
    const int64_t second = static_cast<int64_t>(vg.config.cpuKHz) * 1000;
    RunSeconds(kRewindSeconds + 5.5);
    EXPECT_EQ(RewindDepth(ring), kRewindSeconds);
    int back = 0;
    while (RewindBack(vg, ring) && back < 100) ++back;
    EXPECT_GE(back, kRewindSeconds - 1);
    EXPECT_LE(back, kRewindSeconds);
    // The oldest states were dropped: the ring reaches back a minute (states
    // are taken between buffers, so a little more than a second apart).
    EXPECT_GT(vg.elapsedCycles - start, 3 * second);
}
