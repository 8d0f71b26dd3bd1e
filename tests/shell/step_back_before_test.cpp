// The debugger's history before its opening: a front end that notes its
// runs in the rewind ring lets steps back and run back go on past the
// opening, landing exactly where the run passed; a stretch that does not
// replay is where the history starts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/debugger/debugger.h"
#include "core/host/sound.h"
#include "core/keyboard/typing.h"
#include "core/machine/machine.h"
#include "core/machine/run.h"
#include "core/shell/rewind.h"
#include "core/shell/save_state.h"
#include "core/shell/step_back.h"
#include "tests/shell/cold_machine.h"

namespace {

// What a position shows of the processor.
struct Regs {
    uint16_t pc, sp, af, bc, de, hl, ix, iy;
    uint8_t r, halted;
    bool operator==(const Regs&) const = default;
};

Regs RegsOf(const Z80State& c) { return {c.pc, c.sp, c.af, c.bc, c.de, c.hl, c.ix, c.iy, c.r, c.halted}; }

// Each instruction's registers as the run reaches it.
struct Recording {
    Vg5000* m;
    std::vector<Regs>* path;
};
bool Record(void* context) {
    auto* r = static_cast<Recording*>(context);
    r->path->push_back(RegsOf(r->m->cpu));
    return false;
}

constexpr int kRuns = 24;        // the front end's runs before the opening
constexpr int kRunSamples = 16;  // each a few hundred instructions
constexpr int kRunsAState = 3;   // a state of the ring every few runs

class StepBackBeforeTest : public ColdMachine {
protected:
    Debugger debugger{};
    void SetUp() override {
        ColdMachine::SetUp();
        host = HostInterface{};
        host.typingRefreshScreen = nullptr;
        runOptions.pause = &session.pause;
        // A program that prints and scrolls, running.
        LoadTypingText(m, "10 PRINT I:I=I+1:GOTO 10\rRUN\r");
        m.typing.batch = 256;
        m.typing.state = 1;
        for (int k = 0; k < 60; ++k) RunFor(m, kSoundBufferSamples, RunSink{nullptr, nullptr, 0});
        TypingRelease(m);
        m.typing.state = 0;
        start = SaveStateCapture(m, kStateWhole);
    }
    void TearDown() override {
        StepHistoryDetach(debugger);
        if (debugger.open) DebuggerClose(debugger, nullptr, nullptr, nullptr);
        host = HostInterface{};
        ColdMachine::TearDown();
    }

    // The front end's runs from the start, a joystick byte changed now and
    // then between them, also where no run follows before a state (`poke`:
    // a RAM byte changed too before run `poke`, which the ring does not
    // note; `pauses`: every fifth run paused by the front end). With a path,
    // each instruction's registers are recorded (the slow path, as one per
    // instruction).
    void FrontEnd(std::vector<Regs>* path, int poke = -1, bool pauses = false) {
        ASSERT_TRUE(SaveStateRestore(m, start.data(), start.size(), kSaveStateVersion, kStateWhole));
        RewindReset(ring);
        Recording recording{&m, path};
        host.context = &recording;
        host.beforeInstruction = path ? Record : nullptr;
        for (int k = 0; k < kRuns; ++k) {
            if (k == 6) m.portLatch[8] ^= 0x01;  // a key just before a state, no run between
            if (k % kRunsAState == 0) RewindCapture(m, ring, false);
            if (k % 4 == 1) m.portLatch[7] ^= 0x10;
            if (k == poke) MemWrite(m, 0x7000, static_cast<uint8_t>(MemRead(m, 0x7000) + 1));
            session.pause.paused = pauses && k % 5 == 3;
            RewindNoteInput(m, ring, session.pause.paused);
            RewindNoteRun(ring, RunFor(m, kRunSamples, RunSink{nullptr, nullptr, 0}, runOptions).samples);
        }
        session.pause.paused = false;
        host.beforeInstruction = nullptr;
        host.context = nullptr;
        m.portLatch[8] ^= 0x02;  // and one just before the opening
    }
    void Open() {
        ASSERT_TRUE(DebuggerOpen(m, debugger));
        StepHistoryOpen(m, history, &ring);
        StepHistoryAttach(debugger, history);
    }
    std::vector<uint8_t> Picture() {
        RedrawScreen(m, runOptions);
        const auto* p = reinterpret_cast<const uint8_t*>(screen.pixels);
        return std::vector<uint8_t>(p, p + sizeof screen.pixels);
    }
    // The latest position before `end` on the path where pc is at the
    // breakpoint, the processor not halted; -1 when none.
    static int LastHit(const std::vector<Regs>& path, int end, uint16_t at) {
        for (int k = end - 1; k >= 0; --k)
            if (path[static_cast<size_t>(k)].pc == at && !path[static_cast<size_t>(k)].halted) return k;
        return -1;
    }

    std::vector<uint8_t> start;
    RewindRing ring;
    StepHistory history;
};

}  // namespace

// Steps back from the opening land on the registers the run had at each
// instruction, across several of the ring's states; as many steps forward
// from there and back again come back to the same registers, memory and
// screen.
TEST_F(StepBackBeforeTest, StepsBackFromTheOpeningLandWhereTheRunPassed) {
    std::vector<Regs> path;
    FrontEnd(&path);
    const std::vector<uint8_t> end = SaveStateCapture(m, kStateWhole);
    FrontEnd(nullptr);  // again, as the program runs: the fast paths
    ASSERT_EQ(SaveStateCapture(m, kStateWhole), end) << "the recorded run is the run";
    const int total = static_cast<int>(path.size());
    const int n = total * 3 / 4;  // over several of the ring's states
    ASSERT_GT(n, 1000);
    Open();
    for (int k = 1; k <= n; ++k) {
        ASSERT_EQ(StepBack(m, history), kBackDone) << k;
        ASSERT_EQ(RegsOf(m.cpu), path[static_cast<size_t>(total - k)]) << k << " steps back";
    }
    const Regs landed = RegsOf(m.cpu);
    const std::vector<uint8_t> ram(m.ram, m.ram + kRamSize);
    const std::vector<uint8_t> video(m.ef9345.memory, m.ef9345.memory + kEf9345MemorySize);
    const std::vector<uint8_t> picture = Picture();
    const int steps = 1500;
    for (int k = 0; k < steps; ++k) DebugStep(m, debugger);
    for (int k = 0; k < steps; ++k) ASSERT_EQ(StepBack(m, history), kBackDone) << k;
    EXPECT_EQ(RegsOf(m.cpu), landed);
    EXPECT_TRUE(std::memcmp(m.ram, ram.data(), ram.size()) == 0);
    EXPECT_TRUE(std::memcmp(m.ef9345.memory, video.data(), video.size()) == 0);
    EXPECT_EQ(Picture(), picture);
}

// Run back stops at each earlier breakpoint hit in turn, in the debugger's
// own steps and then before the opening, and at the start of the history
// when there is none left.
TEST_F(StepBackBeforeTest, RunBackStopsAtTheLastHitAlsoBeforeTheOpening) {
    std::vector<Regs> path;
    FrontEnd(&path);
    FrontEnd(nullptr);
    const int total = static_cast<int>(path.size());
    // A place the run passes now and then, last some way before the end.
    const uint16_t at = path[static_cast<size_t>(total / 2)].pc;
    Open();
    // A few steps of the debugger's own, then back past its opening.
    for (int k = 0; k < 50; ++k) DebugStep(m, debugger);
    bool hit = false;
    int expected = LastHit(path, total, at);
    ASSERT_GE(expected, 0);
    int hits = 0;
    while (expected >= 0 && hits < 4) {
        ASSERT_EQ(RunBack(m, history, at, hit), kBackDone);
        ASSERT_TRUE(hit) << hits;
        ASSERT_EQ(RegsOf(m.cpu), path[static_cast<size_t>(expected)]) << hits;
        expected = LastHit(path, expected, at);
        ++hits;
    }
    EXPECT_GE(hits, 2);
    // A place never passed: the start of the ring's history.
    std::vector<uint8_t> first;
    ASSERT_TRUE(RewindStateOf(ring, 0, first));
    ASSERT_EQ(RunBack(m, history, 0x0001, hit), kBackDone);
    EXPECT_FALSE(hit);
    EXPECT_EQ(SaveStateCapture(m, kStateWhole), first);
    EXPECT_EQ(RunBack(m, history, 0x0001, hit), kBackAtStart);
    EXPECT_EQ(StepBack(m, history), kBackAtStart);
}

// A change the ring did not note (a poke between two runs) is where the
// history starts: steps back stop at the first state after it, which they
// land on exactly.
TEST_F(StepBackBeforeTest, AStretchThatDoesNotReplayIsWhereTheHistoryStarts) {
    const int poke = 10;  // in the stretch after the ring's fourth state (runs 9-11)
    FrontEnd(nullptr, poke);
    std::vector<uint8_t> after;
    ASSERT_TRUE(RewindStateOf(ring, poke / kRunsAState + 1, after));
    Open();
    bool hit = false;
    ASSERT_EQ(RunBack(m, history, 0x0001, hit), kBackDone);
    EXPECT_FALSE(hit);
    EXPECT_EQ(SaveStateCapture(m, kStateWhole), after);
    EXPECT_EQ(StepBack(m, history), kBackAtStart);
    EXPECT_EQ(SaveStateCapture(m, kStateWhole), after) << "nothing moved";
}

// The debugger that moved the machine leaves the ring's time since the
// opening as not replaying; one that only looked leaves it as it was.
TEST_F(StepBackBeforeTest, ClosingAfterStepsMarksTheOpeningsTimeAsNotReplaying) {
    for (bool steps : {false, true}) {
        FrontEnd(nullptr);
        Open();
        if (steps) DebugStep(m, debugger);
        StepHistoryDetach(debugger);
        StepHistoryClose(m, history);
        DebuggerClose(debugger, nullptr, nullptr, nullptr);
        EXPECT_EQ(ring.entries.back().replayable, !steps) << steps;
    }
}

// Runs the front end's pause held back replay held back: every stretch
// still ends on the ring's next state, so run back reaches the first one.
TEST_F(StepBackBeforeTest, PausedRunsReplayPaused) {
    FrontEnd(nullptr, -1, true);
    std::vector<uint8_t> first;
    ASSERT_TRUE(RewindStateOf(ring, 0, first));
    Open();
    bool hit = false;
    ASSERT_EQ(RunBack(m, history, 0x0001, hit), kBackDone);
    EXPECT_FALSE(hit);
    EXPECT_EQ(SaveStateCapture(m, kStateWhole), first);
    EXPECT_EQ(StepBack(m, history), kBackAtStart);
}
