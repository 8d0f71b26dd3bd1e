// The debugger's history: steps taken back land exactly where the steps
// forward passed, run back stops at the last breakpoint hit before, changes
// made between steps are part of the history, and a history that does not
// replay is said and leaves the machine where it was.
#include "core/shell/step_back.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "core/debugger/debugger.h"
#include "core/host/sound.h"
#include "core/keyboard/typing.h"
#include "core/machine/machine.h"
#include "core/machine/run.h"
#include "core/machine/typing_steps.h"
#include "core/shell/cold_start.h"
#include "core/shell/save_state.h"
#include "core/shell/settings_file.h"
#include "tests/shell/cold_machine.h"

namespace {

// What a position shows: the registers and the clock.
struct Seen {
    uint16_t pc, sp, af, bc, de, hl, ix, iy;
    uint8_t r;
    int64_t cycles;
    bool operator==(const Seen&) const = default;
};

class StepBackTest : public ColdMachine {
protected:
    Debugger debugger{};
    void SetUp() override {
        ColdMachine::SetUp();
        host = HostInterface{};
        // A program that prints and scrolls, running.
        LoadTypingText(m, "10 PRINT I:I=I+1:GOTO 10\rRUN\r");
        m.typing.batch = 256;
        host.typingRefreshScreen = nullptr;
        m.typing.state = 1;
        for (int k = 0; k < 60; ++k) RunFor(m, kSoundBufferSamples, RunSink{nullptr, nullptr, 0});
        TypingRelease(m);
        m.typing.state = 0;
        // Close to a frame's end, so that the steps below take its interrupt.
        const uint32_t frames = m.frameInterrupts;
        while (m.frameInterrupts == frames) RunCycles(m, 1);
        const int64_t interrupted = m.elapsedCycles;
        while (m.elapsedCycles - interrupted < m.framePeriod - 4000) RunCycles(m, 1);
        debugger = Debugger{};
        ASSERT_TRUE(DebuggerOpen(m, debugger));
        StepHistoryStart(m, history);
        StepHistoryAttach(debugger, history);
    }
    void TearDown() override {
        StepHistoryDetach(debugger);
        DebuggerClose(debugger, nullptr, nullptr, nullptr);
        host = HostInterface{};
        ColdMachine::TearDown();
    }
    // The picture drawn from the machine as it is.
    std::vector<uint8_t> Picture() {
        RefreshScreen(m, runOptions);
        const auto* p = reinterpret_cast<const uint8_t*>(screen.pixels);
        return std::vector<uint8_t>(p, p + sizeof screen.pixels);
    }
    Seen Now() const {
        const Z80State& c = m.cpu;
        return {c.pc, c.sp, c.af, c.bc, c.de, c.hl, c.ix, c.iy, c.r, m.elapsedCycles};
    }

    StepHistory history;
};

}  // namespace

TEST_F(StepBackTest, NStepsBackLandWhereNStepsForwardPassed) {
    const int n = kStepCheckpointEvery + 500;  // over a state of the history, and a frame interrupt
    const std::vector<uint8_t> picture = Picture();
    const std::vector<uint8_t> start = SaveStateCapture(m, kStateWhole);
    const uint32_t frames = m.frameInterrupts;
    std::vector<Seen> passed{Now()};
    std::map<int, std::vector<uint8_t>> whole;  // the whole state at a few positions
    for (int k = 1; k <= n; ++k) {
        DebugStep(m, debugger, runOptions);
        passed.push_back(Now());
        if (k % 701 == 0) whole[k] = SaveStateCapture(m, kStateWhole);
    }
    ASSERT_NE(m.frameInterrupts, frames) << "the fixture should cross a frame interrupt";
    ASSERT_NE(SaveStateCapture(m, kStateWhole), start);

    for (int k = n - 1; k >= 0; --k) {
        ASSERT_EQ(DebugStepBack(m, debugger, history), kBackDone) << k;
        ASSERT_EQ(Now(), passed[static_cast<size_t>(k)]) << "position " << k;
        if (whole.count(k)) {
            ASSERT_TRUE(SaveStateCapture(m, kStateWhole) == whole[k]) << "position " << k;
        }
    }
    EXPECT_EQ(DebugStepBack(m, debugger, history), kBackAtStart);
    EXPECT_TRUE(SaveStateCapture(m, kStateWhole) == start) << "every register, the memory and the video memory";

    // Forward again along the same path, and back to the start's picture.
    for (int k = 1; k <= 701; ++k) DebugStep(m, debugger, runOptions);
    EXPECT_EQ(Now(), passed[701]);
    EXPECT_TRUE(SaveStateCapture(m, kStateWhole) == whole[701]);
    for (int k = 0; k < 701; ++k) ASSERT_EQ(DebugStepBack(m, debugger, history), kBackDone);
    EXPECT_TRUE(Picture() == picture);
}

TEST_F(StepBackTest, RunBackStopsAtTheLastBreakpointHitThenAtTheStart) {
    // A place the program passes now and then, found by stepping.
    std::map<uint16_t, int> visits;
    std::vector<Seen> passed{Now()};
    for (int k = 1; k <= 3 * kStepCheckpointEvery; ++k) {
        DebugStep(m, debugger, runOptions);
        passed.push_back(Now());
        if (!m.cpu.halted) ++visits[m.cpu.pc];
    }
    uint16_t breakpoint = 0;
    for (const auto& [pc, count] : visits)
        if (count >= 3 && count <= 20 && pc != passed[0].pc) breakpoint = pc;
    ASSERT_NE(breakpoint, 0) << "no place passed a few times";
    std::vector<int> hits;
    for (size_t k = 0; k + 1 < passed.size(); ++k)
        if (passed[k].pc == breakpoint) hits.push_back(static_cast<int>(k));
    char field[8];
    std::snprintf(field, sizeof field, "%04X", breakpoint);

    for (auto hit = hits.rbegin(); hit != hits.rend(); ++hit) {
        ASSERT_EQ(DebugRunBack(m, debugger, history, field), kBackDone);
        EXPECT_EQ(debugger.stopReason, kStopBreakpoint);
        ASSERT_EQ(Now(), passed[static_cast<size_t>(*hit)]) << "hit at position " << *hit;
    }
    // No hit left before: the start of the history, then nothing to do.
    ASSERT_EQ(DebugRunBack(m, debugger, history, field), kBackDone);
    EXPECT_EQ(debugger.stopReason, kStopHistoryStart);
    EXPECT_EQ(Now(), passed[0]);
    EXPECT_EQ(DebugRunBack(m, debugger, history, field), kBackAtStart);
    EXPECT_EQ(debugger.breakpoint, breakpoint);

    // A run forward to the breakpoint stops where run back found the first hit.
    DebugExec(m, debugger, kRunStatic, field);
    for (int k = 0; k < 100 && debugger.running; ++k) DebugTick(m, debugger);
    EXPECT_EQ(Now(), passed[static_cast<size_t>(hits[0] == 0 ? hits.at(1) : hits[0])]);
}

TEST_F(StepBackTest, ChangesMadeBetweenStepsArePartOfTheHistory) {
    const uint16_t address = 0x7F00;  // above the program and its variables
    const uint8_t before = MemRead(m, address);
    for (int k = 0; k < 300; ++k) DebugStep(m, debugger, runOptions);
    MemWrite(m, address, static_cast<uint8_t>(before ^ 0x5A));  // a patch made by hand
    m.portLatch[0x80] &= 0xFE;                                  // and a key pressed
    for (int k = 0; k < 300; ++k) DebugStep(m, debugger, runOptions);
    const Seen end = Now();
    for (int k = 0; k < 100; ++k) ASSERT_EQ(DebugStepBack(m, debugger, history), kBackDone);
    EXPECT_EQ(MemRead(m, address), before ^ 0x5A) << "still after the patch";
    EXPECT_EQ(m.portLatch[0x80] & 1, 0);
    for (int k = 0; k < 100; ++k) DebugStep(m, debugger, runOptions);
    EXPECT_EQ(Now(), end);
    for (int k = 0; k < 400; ++k) ASSERT_EQ(DebugStepBack(m, debugger, history), kBackDone);
    EXPECT_EQ(MemRead(m, address), before) << "before the patch";
    EXPECT_EQ(m.portLatch[0x80] & 1, 1);
}

// A hook outside the machine writes into it once: the replay cannot do it
// again, and the step back says so instead of landing somewhere else.
int pokesLeft = 0;
bool PokeOnce(void* context) {
    if (pokesLeft > 0 && --pokesLeft == 0) static_cast<Vg5000*>(context)->ram[0x3F00] ^= 0xFF;
    return false;
}

TEST_F(StepBackTest, AHistoryThatDoesNotReplayIsSaidAndTheMachineStays) {
    for (int k = 0; k < 50; ++k) DebugStep(m, debugger, runOptions);
    pokesLeft = 20;
    host.context = &m;
    host.beforeInstruction = PokeOnce;
    for (int k = 0; k < 50; ++k) DebugStep(m, debugger, runOptions);
    host.beforeInstruction = nullptr;
    const std::vector<uint8_t> here = SaveStateCapture(m, kStateWhole);
    EXPECT_EQ(DebugStepBack(m, debugger, history), kBackLost);
    EXPECT_TRUE(SaveStateCapture(m, kStateWhole) == here);
    // The history starts again here.
    EXPECT_EQ(DebugStepBack(m, debugger, history), kBackAtStart);
    DebugStep(m, debugger, runOptions);
    EXPECT_EQ(DebugStepBack(m, debugger, history), kBackDone);
    EXPECT_TRUE(SaveStateCapture(m, kStateWhole) == here);
}
