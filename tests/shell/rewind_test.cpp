// The rewind ring: a second back per call, exactly the state of then (kept
// as differences, ticks' entries folded away), the media's writes of the
// rewound time undone, as many seconds kept as the setting says.
#include "core/shell/cold_start.h"
#include "core/shell/rewind.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "core/host/sound.h"
#include "core/keyboard/typing.h"
#include "core/machine/machine.h"
#include "core/machine/run.h"
#include "core/machine/typing_steps.h"
#include "core/shell/save_state.h"
#include "core/shell/settings_file.h"
#include "core/storage/tape_deck.h"
#include "tests/shell/cold_machine.h"

namespace {

class Rewind : public ColdMachine {
protected:
    void SetUp() override {
        ColdMachine::SetUp();
        RewindReset(ring);
    }

    // Runs the machine for that many emulated seconds through the run
    // loop, the ring ticking between runs as a front end does it.
    // With `seen`, the state of each entry taken is kept there by its cycle.
    void RunSeconds(double seconds, bool tick = true, std::map<int64_t, std::vector<uint8_t>>* seen = nullptr) {
        int left = static_cast<int>(std::lround(seconds * kSoundSampleRate));  // whole samples: a computed length may fall a hair short
        while (left > 0) {
            if (tick) {
                RewindTick(m, ring);
                if (seen && !ring.entries.empty()) (*seen)[ring.entries.back().cycle] = SaveStateCapture(m, kStateWhole);
            }
            int n = std::min(left, kSoundBufferSamples);
            left -= RunFor(m, n, RunSink{nullptr, nullptr, 0}, runOptions).samples;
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
        RewindCapture(m, ring);
        states.push_back(SaveStateCapture(m, kStateWhole));
    }
    const int64_t at3 = m.elapsedCycles;
    RunSeconds(0.7, false);
    const int64_t second = static_cast<int64_t>(m.config.cpuKHz) * 1000;

    ASSERT_TRUE(RewindBack(m, ring, runOptions));  // 0.7 s after the last state: back to it
    EXPECT_EQ(m.elapsedCycles, at3);
    EXPECT_TRUE(SaveStateCapture(m, kStateWhole) == states[2]);
    ASSERT_TRUE(RewindBack(m, ring, runOptions));
    EXPECT_NEAR(static_cast<double>(m.elapsedCycles), static_cast<double>(at3 - second), 30);
    EXPECT_TRUE(SaveStateCapture(m, kStateWhole) == states[1]);
    ASSERT_TRUE(RewindBack(m, ring, runOptions));
    EXPECT_TRUE(SaveStateCapture(m, kStateWhole) == states[0]);
    EXPECT_FALSE(RewindBack(m, ring, runOptions)) << "nothing older";
    EXPECT_TRUE(SaveStateCapture(m, kStateWhole) == states[0]);
}

// A state holds no picture: going back draws the one of then from the video
// memory and registers into the presenter it is given, and the drawing
// leaves the state as it was.
TEST_F(Rewind, GoingBackDrawsThePictureOfThen) {
    RunSeconds(1.5, false);  // the prompt
    RewindCapture(m, ring);
    const std::vector<uint8_t> then = SaveStateCapture(m, kStateWhole);
    auto thenScreen = NewScreen();
    RefreshScreen(m, RunOptions{thenScreen.get()});
    ASSERT_TRUE(SaveStateRestore(m, then.data(), then.size(), kSaveStateVersion, kStateWhole));
    for (int y = 8; y < 32; ++y)
        for (int x = 0; x < 40; ++x) m.ef9345.memory[64 * y + x] = 'X';
    RunSeconds(0.7, false);
    ASSERT_NE(std::memcmp(screen.pixels, thenScreen->pixels, sizeof screen.pixels), 0) << "the X are shown";

    ASSERT_TRUE(RewindBack(m, ring, runOptions));
    EXPECT_TRUE(SaveStateCapture(m, kStateWhole) == then);
    EXPECT_EQ(std::memcmp(screen.pixels, thenScreen->pixels, sizeof screen.pixels), 0);
}

TEST_F(Rewind, TheRunFromARewoundStateEndsAsTheFirstTime) {
    RunSeconds(2.5);
    const std::vector<uint8_t> ended = SaveStateCapture(m, kStateWhole);
    const int64_t cycles = m.elapsedCycles;
    ASSERT_TRUE(RewindBack(m, ring, runOptions));
    const int64_t back = cycles - m.elapsedCycles;
    ASSERT_GT(back, 0);
    RunSeconds(static_cast<double>(back) / (m.config.cpuKHz * 1000.0));
    EXPECT_EQ(m.elapsedCycles, cycles);
    EXPECT_TRUE(SaveStateCapture(m, kStateWhole) == ended);
}

TEST_F(Rewind, TapeWritesOfTheRewoundTimeAreUndoneInMemory) {
    std::vector<uint8_t> before(3000);
    for (size_t k = 0; k < before.size(); ++k) before[k] = static_cast<uint8_t>(k * 7);
    ASSERT_TRUE(TapeRestore(m, before.data(), 3000, 100, true, false));
    RunSeconds(1.2);
    // The program writes over part of the tape and past its end.
    for (int k = 2000; k < 2100; ++k) m.tapeDeck.data[k] ^= 0xFF;
    std::vector<uint8_t> grown(m.tapeDeck.data, m.tapeDeck.data + m.tapeDeck.length);
    grown.resize(3200, 0x42);
    ASSERT_TRUE(TapeRestore(m, grown.data(), 3200, 3200, true, true));
    RunSeconds(1.4);  // a state with the written tape, 0.6 s ago
    m.tapeDeck.data[10] = 0x99;  // and a write after it

    ASSERT_TRUE(RewindBack(m, ring, runOptions));  // to the state after the writes
    ASSERT_EQ(m.tapeDeck.length, 3200);
    EXPECT_EQ(std::vector<uint8_t>(m.tapeDeck.data, m.tapeDeck.data + 3200), grown);
    EXPECT_TRUE(m.tapeDeck.modified);
    ASSERT_TRUE(RewindBack(m, ring, runOptions));  // before them
    ASSERT_EQ(m.tapeDeck.length, 3000);
    EXPECT_EQ(std::vector<uint8_t>(m.tapeDeck.data, m.tapeDeck.data + 3000), before);
    EXPECT_EQ(m.tapeDeck.position, 100);
    EXPECT_FALSE(m.tapeDeck.modified) << "nothing to write back";
    // Only changes are kept, not copies of the tape.
    size_t kept = 0;
    for (const RewindEntry& e : ring.entries)
        for (const RewindUndo& u : e.tapeUndo)
            for (const auto& run : u.runs) kept += run.size();
    EXPECT_LT(kept, 1000u);
}

TEST_F(Rewind, AnotherTapeStartsTheRingAfresh) {
    RunSeconds(2.2);
    ASSERT_GE(RewindDepth(ring), 2);
    std::vector<uint8_t> t(10, 1);
    ASSERT_TRUE(TapeRestore(m, t.data(), 10, 0, true, false));  // a tape goes in
    EXPECT_FALSE(RewindBack(m, ring, runOptions)) << "the states are of the machine without it";
    EXPECT_EQ(m.tapeDeck.length, 10);
    RunSeconds(1.1);
    EXPECT_TRUE(RewindBack(m, ring, runOptions));
    EXPECT_EQ(m.tapeDeck.length, 10);
}

TEST_F(Rewind, TheSettingsSecondsAreKeptAndTheLastTicksBesideThem) {
    ring.seconds = kRewindMinSeconds;
    const int64_t start = m.elapsedCycles;
    const int64_t second = static_cast<int64_t>(m.config.cpuKHz) * 1000;
    RunSeconds(kRewindMinSeconds + 5.5);
    EXPECT_EQ(RewindSecondsHeld(ring), kRewindMinSeconds);
    // Before the last 50 (taken at each tick, a buffer apart) only seconds'.
    const int64_t tick = static_cast<int64_t>(kSoundBufferSamples) * m.config.cpuKHz / 20;
    const int depth = RewindDepth(ring);
    ASSERT_GT(depth, kRewindFrames);
    for (int k = 1; k < depth; ++k) {
        const RewindEntry& e = ring.entries[static_cast<size_t>(k)];
        const int64_t gap = e.cycle - ring.entries[static_cast<size_t>(k) - 1].cycle;
        if (k < depth - kRewindFrames) {
            EXPECT_TRUE(e.second) << k;
            EXPECT_GE(gap, second) << k;
            EXPECT_LE(gap, second + tick) << k;
        } else if (k > depth - kRewindFrames) {
            EXPECT_LE(gap, tick + 100) << k;
        }
    }
    int back = 0;
    while (RewindBack(m, ring, runOptions) && back < 100) ++back;
    EXPECT_GE(back, kRewindMinSeconds - 1);
    EXPECT_LE(back, kRewindMinSeconds);
    // The oldest states were dropped.
    EXPECT_GT(m.elapsedCycles - start, 3 * second);
}

// A program that types itself in and scrolls the screen: states of
// changing lengths (the typed text) and contents, every tick's entry but
// the last 50 folded into the next second's.
TEST_F(Rewind, EveryEntryKeptComesBackExactlyAsItWasTaken) {
    LoadTypingText(m, "10 PRINT I:I=I+1:GOTO 10\rRUN\r");
    m.typing.batch = 256;
    host.typingRefreshScreen = nullptr;
    m.typing.state = 1;
    std::map<int64_t, std::vector<uint8_t>> seen;
    RunSeconds(4.3, true, &seen);
    ASSERT_GE(RewindSecondsHeld(ring), 4);
    std::vector<size_t> sizes;
    for (const RewindEntry& e : ring.entries) sizes.push_back(e.size);
    EXPECT_NE(*std::min_element(sizes.begin(), sizes.end()), *std::max_element(sizes.begin(), sizes.end()))
        << "the fixture should vary the state's length";
    // Back through the ticks' entries one at a time, then the seconds'.
    for (int k = RewindDepth(ring) - 1; k >= 0; --k) {
        const int64_t cycle = ring.entries[static_cast<size_t>(k)].cycle;
        ASSERT_TRUE(RewindTo(m, ring, k, runOptions)) << k;
        ASSERT_EQ(m.elapsedCycles, cycle);
        ASSERT_TRUE(SaveStateCapture(m, kStateWhole) == seen.at(cycle)) << "entry " << k;
    }
    EXPECT_EQ(RewindDepth(ring), 1);
    EXPECT_FALSE(RewindTo(m, ring, 1, runOptions));
    TypingRelease(m);
}

TEST_F(Rewind, AnIdleSecondCostsLittle) {
    RunSeconds(1.5);  // the boot's screen drawn
    const size_t before = RewindBytes(ring) - ring.newest.size();
    RunSeconds(5);
    const size_t perSecond = (RewindBytes(ring) - ring.newest.size() - before) / 5;
    EXPECT_LT(perSecond, ring.newest.size() / 20) << "differences, not copies";
}
