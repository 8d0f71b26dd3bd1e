// The debugger's history before its opening: a front end that notes its
// runs in the rewind ring lets steps back and run back go on past the
// opening, landing exactly where the run passed; a stretch that does not
// replay is where the history starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <ostream>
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

void PrintTo(const Regs& r, std::ostream* os) {
    *os << std::hex << "pc " << r.pc << " sp " << r.sp << " af " << r.af << " bc " << r.bc << " de " << r.de
        << " hl " << r.hl << " ix " << r.ix << " iy " << r.iy << " r " << int{r.r} << std::dec
        << (r.halted ? " halted" : "");
}

// The scheduler's fields a landing must leave as the run had them.
struct Clock {
    int32_t frameCounter, lineCounter, blinkCounter, lineIndex, cycleDebt;
    int64_t elapsedCycles;
    uint32_t frameInterrupts;
    bool operator==(const Clock&) const = default;
};

Clock ClockOf(const Vg5000& m) {
    return {m.frameCounter, m.lineCounter,   m.blinkCounter,   m.lineIndex,
            m.cycleDebt,    m.elapsedCycles, m.frameInterrupts};
}

void PrintTo(const Clock& c, std::ostream* os) {
    *os << "frame " << c.frameCounter << " line " << c.lineCounter << " blink " << c.blinkCounter << " slot "
        << c.lineIndex << " debt " << c.cycleDebt << " elapsed " << c.elapsedCycles << " interrupts "
        << c.frameInterrupts;
}

// The machine as the run was about to execute one of its instructions.
struct Passed {
    Regs regs;
    Clock clock;
    std::vector<uint8_t> state;
};

// Each instruction's registers and clock as the run reaches it, and the
// whole machine at the positions wanted.
struct Recording {
    Vg5000* m;
    std::vector<Regs>* path;
    std::vector<Clock>* clocks = nullptr;
    std::map<int, Passed>* wanted = nullptr;
};
bool Record(void* context) {
    auto* r = static_cast<Recording*>(context);
    if (r->wanted) {
        auto at = r->wanted->find(static_cast<int>(r->path->size()));
        if (at != r->wanted->end())
            at->second = Passed{RegsOf(r->m->cpu), ClockOf(*r->m), SaveStateCapture(*r->m, kStateWhole)};
    }
    r->path->push_back(RegsOf(r->m->cpu));
    if (r->clocks) r->clocks->push_back(ClockOf(*r->m));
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
    // instruction); with `clocks` and `wanted`, the scheduler at each
    // instruction and the whole machine at the positions wanted; with
    // `states`, the position of each of the ring's states.
    void FrontEnd(std::vector<Regs>* path, int poke = -1, bool pauses = false, std::vector<Clock>* clocks = nullptr,
                  std::map<int, Passed>* wanted = nullptr, std::vector<int>* states = nullptr) {
        ASSERT_TRUE(SaveStateRestore(m, start.data(), start.size(), kSaveStateVersion, kStateWhole));
        RewindReset(ring);
        Recording recording{&m, path, clocks, wanted};
        host.context = &recording;
        host.beforeInstruction = path ? Record : nullptr;
        for (int k = 0; k < kRuns; ++k) {
            if (k == 6) m.portLatch[8] ^= 0x01;  // a key just before a state, no run between
            if (k % kRunsAState == 0) {
                RewindCapture(m, ring, false);
                if (states && path) states->push_back(static_cast<int>(path->size()));
            }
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
// land on exactly. Runs the front end's pause held back replay held back:
// every stretch still ends on the ring's next state, so the history starts
// at the first one.
TEST_F(StepBackBeforeTest, RunBackGoesToWhereTheHistoryStarts) {
    const struct {
        const char* name;
        int poke;
        bool pauses;
        int start;  // the ring's entry the history starts at
    } cases[] = {
        {"a poke in the stretch after the fourth state (runs 9-11)", 10, false, 10 / kRunsAState + 1},
        {"every fifth run paused", -1, true, 0},
    };
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!first) {
            TearDown();
            SetUp();
        }
        first = false;
        FrontEnd(nullptr, c.poke, c.pauses);
        std::vector<uint8_t> landing;
        ASSERT_TRUE(RewindStateOf(ring, c.start, landing));
        Open();
        bool hit = false;
        ASSERT_EQ(RunBack(m, history, 0x0001, hit), kBackDone);
        EXPECT_FALSE(hit);
        EXPECT_EQ(SaveStateCapture(m, kStateWhole), landing);
        EXPECT_EQ(StepBack(m, history), kBackAtStart);
        EXPECT_EQ(SaveStateCapture(m, kStateWhole), landing) << "nothing moved";
    }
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

// A landing inside the ring's past is the machine exactly as the run was
// about to execute that instruction, whatever fell due later in the same
// sound sample: the frame interrupt and the row slot come at the sample's
// end, not at the landing. From there the debugger's steps go as they go
// from the run's own machine, and as many steps back return to it.
TEST_F(StepBackBeforeTest, ALandingIsTheRunsMachineAtThatInstruction) {
    // The frame interrupt due in the stretch before the last (runs 18-20):
    // a few thousand steps back from the opening.
    ASSERT_TRUE(SaveStateRestore(m, start.data(), start.size(), kSaveStateVersion, kStateWhole));
    const int32_t cyclesPerSample = m.config.cpuKHz / 20;
    m.frameCounter = m.framePeriod - (19 * kRunSamples + 5) * cyclesPerSample - cyclesPerSample / 2;
    start = SaveStateCapture(m, kStateWhole);

    std::vector<Regs> path;
    std::vector<Clock> clocks;
    std::vector<int> states;
    FrontEnd(&path, -1, false, &clocks, nullptr, &states);
    const int total = static_cast<int>(path.size());
    // The slow path runs one sample per scheduler call: a sample is a run
    // of positions with the same cycle count, what fell due in it shows at
    // the next one.
    struct Span {
        int first, last;
    };
    auto cycles = [&](int at) { return clocks[static_cast<size_t>(at)].elapsedCycles; };
    auto spanOf = [&](int at) {
        Span s{at, at};
        while (s.first > 0 && cycles(s.first - 1) == cycles(at)) --s.first;
        while (s.last + 1 < total && cycles(s.last + 1) == cycles(at)) ++s.last;
        return s;
    };
    auto nextSample = [&](const Span& s) { return clocks[static_cast<size_t>(s.last + 1)]; };
    // The latest sample before `before` ending on an interrupt, a row slot,
    // or nothing.
    enum Event { kInterrupt, kRowSlot, kNothing };
    auto latest = [&](Event event, int before) {
        for (int at = before; at > 0;) {
            const Span s = spanOf(at);
            if (s.last + 1 < total) {
                const Clock& a = clocks[static_cast<size_t>(s.first)];
                const Clock b = nextSample(s);
                const bool frame = b.frameInterrupts != a.frameInterrupts, slot = b.lineIndex != a.lineIndex;
                if ((event == kInterrupt && frame) || (event == kRowSlot && slot && !frame) ||
                    (event == kNothing && !frame && !slot && s.last - s.first > 4))
                    return s;
            }
            at = s.first - 1;
        }
        return Span{-1, -1};
    };
    const Span interrupt = latest(kInterrupt, total - 1);
    ASSERT_GE(interrupt.first, 0) << "the frame interrupt falls in the run";
    ASSERT_GT(interrupt.first, states[states.size() - 3]) << "and in the stretches before the opening";
    const Span slot = latest(kRowSlot, interrupt.first - 1);
    const Span nothing = latest(kNothing, total - 1);
    ASSERT_GE(slot.first, 0);
    ASSERT_GE(nothing.first, 0);
    struct Place {
        const char* name;
        int at;
    };
    Place places[] = {
        {"an interrupt's sample, its last instruction", interrupt.last},
        {"an interrupt's sample, halfway", (interrupt.first + interrupt.last) / 2},
        {"an interrupt's sample, its first instruction", interrupt.first},
        {"a row slot's sample, its last instruction", slot.last},
        {"a row slot's sample, halfway", (slot.first + slot.last) / 2},
        {"a sample with no event, halfway", (nothing.first + nothing.last) / 2},
        {"the last instruction of a stretch", states[states.size() - 4] - 1},
        {"one of the ring's states", states[states.size() - 5]},
    };
    const int ringState = static_cast<int>(states.size()) - 5;
    // Stepped back to in turn from the opening.
    std::sort(std::begin(places), std::end(places), [](const Place& a, const Place& b) { return a.at > b.at; });
    std::map<int, Passed> wanted;
    for (const Place& p : places) wanted[p.at] = Passed{};
    ASSERT_EQ(wanted.size(), std::size(places)) << "places apart";
    // Run back from the last place to where pc was as at the end of an
    // earlier row slot's sample.
    const int lowest = places[std::size(places) - 1].at;
    const Span earlier = latest(kRowSlot, lowest - 1);
    ASSERT_GE(earlier.first, 0);
    const uint16_t breakpoint = path[static_cast<size_t>(earlier.last)].pc;
    const int hitAt = LastHit(path, lowest, breakpoint);
    ASSERT_GE(hitAt, earlier.last);
    wanted[hitAt] = Passed{};
    path.clear();
    clocks.clear();
    FrontEnd(&path, -1, false, &clocks, &wanted);
    ASSERT_EQ(static_cast<int>(path.size()), total);
    for (const auto& [at, passed] : wanted) ASSERT_FALSE(passed.state.empty()) << at;
    // On one of the ring's states the machine is that state, taken between
    // two runs (the cycles the last sample overran still owed).
    {
        Passed& passed = wanted[states[static_cast<size_t>(ringState)]];
        ASSERT_TRUE(RewindStateOf(ring, ringState, passed.state));
        ASSERT_TRUE(SaveStateRestore(m, passed.state.data(), passed.state.size(), kSaveStateVersion, kStateWhole));
        passed.regs = RegsOf(m.cpu);
        passed.clock = ClockOf(m);
    }

    // The debugger's steps from the run's own machine at each place.
    constexpr int kForward = 200;  // past the events of the sample
    std::map<int, std::vector<Regs>> ahead;
    std::map<int, std::vector<uint8_t>> aheadEnd;
    for (const auto& [at, passed] : wanted) {
        ASSERT_TRUE(SaveStateRestore(m, passed.state.data(), passed.state.size(), kSaveStateVersion, kStateWhole));
        for (int k = 0; k < kForward; ++k) {
            RunCycles(m, 1);
            ahead[at].push_back(RegsOf(m.cpu));
        }
        aheadEnd[at] = SaveStateCapture(m, kStateWhole);
    }
    FrontEnd(nullptr);
    Open();
    int position = total;
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        const Passed& passed = wanted[p.at];
        ASSERT_LT(p.at, position);
        while (position > p.at) {
            ASSERT_EQ(StepBack(m, history), kBackDone) << position;
            --position;
        }
        EXPECT_EQ(RegsOf(m.cpu), passed.regs);
        EXPECT_EQ(ClockOf(m), passed.clock);
        EXPECT_TRUE(SaveStateCapture(m, kStateWhole) == passed.state) << "RAM, video processor, devices";
        std::vector<Regs> went;
        for (int k = 0; k < kForward; ++k) {
            DebugStep(m, debugger);
            went.push_back(RegsOf(m.cpu));
        }
        const std::vector<Regs>& expected = ahead[p.at];
        const auto apart = std::mismatch(went.begin(), went.end(), expected.begin());
        EXPECT_TRUE(apart.first == went.end()) << "apart at step " << apart.first - went.begin() + 1;
        EXPECT_TRUE(SaveStateCapture(m, kStateWhole) == aheadEnd[p.at]) << "after the steps forward";
        for (int k = 0; k < kForward; ++k) ASSERT_EQ(StepBack(m, history), kBackDone) << k;
        EXPECT_TRUE(SaveStateCapture(m, kStateWhole) == passed.state) << "back again";
    }
    bool hit = false;
    ASSERT_EQ(RunBack(m, history, breakpoint, hit), kBackDone);
    EXPECT_TRUE(hit);
    EXPECT_EQ(RegsOf(m.cpu), wanted[hitAt].regs) << "run back";
    EXPECT_EQ(ClockOf(m), wanted[hitAt].clock) << "run back";
    EXPECT_TRUE(SaveStateCapture(m, kStateWhole) == wanted[hitAt].state) << "run back";
    // The frame interrupt the run took after the landing's sample is among
    // the debugger's steps from the places in it.
    for (int at : {interrupt.first, interrupt.last}) {
        bool taken = false;
        for (const Regs& r : ahead[at]) taken = taken || r.pc == 0x0038;
        EXPECT_TRUE(taken) << at;
    }
}
