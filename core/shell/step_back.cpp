// The debugger's history; see step_back.h.
#include "core/shell/step_back.h"

#include "core/debugger/debugger.h"
#include "core/debugger/fields.h"
#include "core/machine/machine.h"
#include "core/machine/run.h"
#include "core/shell/save_state.h"

namespace {

// What the machine is, for telling whether it changed between two calls:
// its whole state (the picture is not part of it).
std::vector<uint8_t> Fingerprint(Vg5000& m) { return SaveStateCapture(m, kStateWhole); }

void Checkpoint(Vg5000& m, StepHistory& h) {
    RewindCapture(m, h.ring, true);
    h.ring.entries.back().mark = h.steps;
    h.lastMark = h.steps;
}

int64_t OldestMark(const StepHistory& h) { return h.ring.entries.empty() ? h.steps : h.ring.entries.front().mark; }

// The newest state at or before position `target`; -1 when none.
int StateAtOrBefore(const StepHistory& h, int64_t target) {
    for (int k = RewindDepth(h.ring) - 1; k >= 0; --k)
        if (h.ring.entries[static_cast<size_t>(k)].mark <= target) return k;
    return -1;
}

// Restores state k and counts from its mark.
bool Restore(Vg5000& m, StepHistory& h, int k) {
    const int64_t mark = h.ring.entries[static_cast<size_t>(k)].mark;
    // No picture: the debugger draws the screen after the step.
    if (!RewindTo(m, h.ring, k, RunOptions{})) return false;
    h.steps = h.lastMark = mark;
    return true;
}

void Forward(Vg5000& m, StepHistory& h, int64_t target) {
    while (h.steps < target) {
        RunCycles(m, 1);
        ++h.steps;
    }
}

// To position `target`: the nearest state at or before it, then forward.
bool GoTo(Vg5000& m, StepHistory& h, int64_t target) {
    const int k = StateAtOrBefore(h, target);
    if (k < 0 || !Restore(m, h, k)) return false;
    Forward(m, h, target);
    return true;
}

bool IsHit(Vg5000& m, uint16_t breakpoint) { return m.cpu.pc == breakpoint && !m.cpu.halted; }

StepBackOutcome Lost(Vg5000& m, StepHistory& h, const std::vector<uint8_t>& state) {
    SaveStateRestore(m, state.data(), state.size(), kSaveStateVersion, kStateWhole);
    StepHistoryStart(m, h);
    return kBackLost;
}

void PutBack(Vg5000& m, const std::vector<uint8_t>& state) {
    SaveStateRestore(m, state.data(), state.size(), kSaveStateVersion, kStateWhole);
}

// --- Before the history: the rewind ring's stretches replayed ---

// What a replay watches before each instruction: it stops before
// instruction `stopAt` (counted from 0 at the stretch's start; -1 never),
// the whole machine taken there into `landing`, and notes the last
// position before it where pc is the breakpoint.
struct Watch {
    Vg5000* m;
    int64_t count;
    int64_t stopAt;
    int breakpoint;  // -1: none
    int64_t lastHit;
    bool stopped;
    std::vector<uint8_t> landing;
};

bool BeforeReplayed(void* context) {
    Watch& w = *static_cast<Watch*>(context);
    if (w.stopped) return true;
    if (w.count == w.stopAt) {
        // The machine as the run had it here. Once stopped, the replay
        // ends the sample and takes what fell due in it (the frame
        // interrupt, a row slot), which the run took at the sample's end,
        // after instructions the landing has not run.
        w.landing = SaveStateCapture(*w.m, kStateWhole);
        w.stopped = true;
        return true;
    }
    if (w.count > 0 && w.breakpoint >= 0 && IsHit(*w.m, static_cast<uint16_t>(w.breakpoint))) w.lastHit = w.count;
    ++w.count;
    return false;
}

// Entry k of the ring put back, then the runs noted after it, with their
// keys, as the front end ran them; nothing reaches the front end (no
// picture, no printer, no hook of its own).
bool Replay(Vg5000& m, RewindRing& ring, int k, Watch& w) {
    std::vector<uint8_t> state;
    if (!RewindStateOf(ring, k, state) ||
        !SaveStateRestore(m, state.data(), state.size(), kSaveStateVersion, kStateWhole))
        return false;
    w.m = &m;
    w.count = 0;
    w.lastHit = -1;
    w.stopped = false;
    // A host of the replay's own, without a printer: what was printed is
    // not printed again.
    HostInterface host;
    host.context = &w;
    host.beforeInstruction = BeforeReplayed;
    host.typingRefreshScreen = nullptr;
    // Paused runs are replayed paused: they run nothing. Nothing is shown.
    Pause pause;
    RunOptions run;
    run.host = &host;
    run.pause = &pause;
    const std::vector<uint8_t>& notes = ring.entries[static_cast<size_t>(k)].notes;
    size_t at = 0;
    RewindRun r;
    while (!w.stopped && RewindNextRun(notes, at, r)) {
        for (const auto& [port, value] : r.latches) m.portLatch[port] = value;
        if (r.samples == 0) continue;
        pause.paused = r.paused;
        RunFor(m, r.samples, RunSink{nullptr, nullptr, 0}, run);
    }
    return true;
}

// Instructions in the stretch after entry k, replayed whole once and
// checked to end on entry k + 1; -1 when it does not. The machine is left
// anywhere. `lastHit` is the last position in it where pc is `breakpoint`
// when it replays now (-1: none), kNotReplayed when it was known before.
constexpr int64_t kNotReplayed = -2;
int64_t Stretch(Vg5000& m, StepHistory& h, int k, int breakpoint, int64_t& lastHit) {
    lastHit = kNotReplayed;
    auto known = h.stretches.find(k);
    if (known != h.stretches.end()) return known->second;
    RewindRing& ring = *h.before;
    int64_t length = -1;
    std::vector<uint8_t> next;
    Watch w{};
    w.stopAt = -1;
    w.breakpoint = breakpoint;
    if (k >= 0 && k + 1 < RewindDepth(ring) && ring.entries[static_cast<size_t>(k)].replayable &&
        RewindStateOf(ring, k + 1, next) && Replay(m, ring, k, w) && SaveStateCapture(m, kStateWhole) == next) {
        length = w.count;
        lastHit = w.lastHit;
    } else {
        lastHit = -1;
    }
    h.stretches[k] = length;
    return length;
}

// The machine `n` instructions past entry k, the ring's later entries
// dropped; the history starts again there.
bool Land(Vg5000& m, StepHistory& h, int k, int64_t n) {
    RewindRing& ring = *h.before;
    // The rewind's own way back (media included); the stretch's runs kept
    // for the positions before the landing.
    std::vector<uint8_t> notes = ring.entries[static_cast<size_t>(k)].notes;
    if (!RewindTo(m, ring, k, RunOptions{})) return false;
    ring.entries.back().notes = std::move(notes);
    h.stretches.erase(h.stretches.lower_bound(k), h.stretches.end());
    if (n > 0) {
        Watch w{};
        w.stopAt = n;
        w.breakpoint = -1;
        if (!Replay(m, ring, k, w) || !w.stopped ||
            !SaveStateRestore(m, w.landing.data(), w.landing.size(), kSaveStateVersion, kStateWhole))
            return false;
    }
    StepHistoryStart(m, h);
    h.entry = k;
    h.into = n;
    return true;
}

bool ReachesBefore(const StepHistory& h) {
    return h.before && h.entry >= 0 && h.entry < RewindDepth(*h.before) && !h.ring.entries.empty() &&
           h.ring.entries.front().mark == 0;
}

// One instruction back from the history's start, into the ring.
StepBackOutcome StepBackBefore(Vg5000& m, StepHistory& h) {
    if (!ReachesBefore(h)) return kBackAtStart;
    const std::vector<uint8_t> was = SaveStateCapture(m, kStateWhole);
    int k = h.entry;
    int64_t n = h.into;
    while (n == 0) {
        int64_t unused;
        const int64_t length = k > 0 ? Stretch(m, h, k - 1, -1, unused) : -1;
        if (length < 0) {
            PutBack(m, was);
            return kBackAtStart;
        }
        k -= 1;
        n = length;
    }
    if (!Land(m, h, k, n - 1)) return Lost(m, h, was);
    return kBackDone;
}

// Run back on from the history's start into the ring: the latest position
// before it where pc is the breakpoint, else the ring's earliest place that
// replays. False when the history does not reach the ring.
bool RunBackBefore(Vg5000& m, StepHistory& h, uint16_t breakpoint, bool& hit, bool& lost) {
    lost = false;
    if (!ReachesBefore(h)) return false;
    const std::vector<uint8_t> was = SaveStateCapture(m, kStateWhole);
    int k = h.entry;
    int64_t limit = h.into;  // positions before it are searched
    const int startEntry = h.entry;
    const int64_t startInto = h.into;
    int64_t found = kNotReplayed;  // the stretch's last hit, when its check replayed it already
    for (;;) {
        if (limit > 1 && found == kNotReplayed) {
            Watch w{};
            w.stopAt = limit;
            w.breakpoint = breakpoint;
            if (Replay(m, *h.before, k, w)) found = w.lastHit;
        }
        if (limit > 1 && found > 0) {
            hit = true;
            if (!Land(m, h, k, found)) break;
            return true;
        }
        std::vector<uint8_t> state;
        if (limit > 0 && RewindStateOf(*h.before, k, state)) {
            PutBack(m, state);
            if (IsHit(m, breakpoint)) {
                hit = true;
                if (!Land(m, h, k, 0)) break;
                return true;
            }
        }
        const int64_t length = k > 0 ? Stretch(m, h, k - 1, breakpoint, found) : -1;
        if (length < 0) {
            // The start of what replays.
            if (k == startEntry && startInto == 0) {
                PutBack(m, was);
                return true;
            }
            if (!Land(m, h, k, 0)) break;
            return true;
        }
        k -= 1;
        limit = length;
    }
    Lost(m, h, was);
    lost = true;
    return true;
}

}  // namespace

void StepHistoryOpen(Vg5000& m, StepHistory& h, RewindRing* before) {
    StepHistoryClear(h);
    StepHistoryStart(m, h);
    h.before = before;
    if (!before) return;
    // A state of the opening (its keys in it).
    RewindCapture(m, *before, false);
    h.entry = RewindDepth(*before) - 1;
    h.into = 0;
}

void StepHistoryClose(Vg5000& m, StepHistory& h) {
    if (h.before && !h.before->entries.empty() && SaveStateCapture(m, kStateWhole) != h.before->newest)
        RewindNoteUnreplayable(*h.before);
    StepHistoryClear(h);
}

void StepHistoryStart(Vg5000& m, StepHistory& h) {
    RewindReset(h.ring);
    h.steps = h.lastMark = 0;
    h.entry = -1;
    h.ring.seconds = kStepCheckpoints;
    Checkpoint(m, h);
    h.left = Fingerprint(m);
}

void StepHistoryClear(StepHistory& h) {
    RewindReset(h.ring);
    h.steps = h.lastMark = 0;
    h.left = {};
    h.before = nullptr;
    h.entry = -1;
    h.into = 0;
    h.stretches.clear();
}

void StepHistoryCallStart(Vg5000& m, StepHistory& h) {
    if (h.ring.entries.empty()) {
        StepHistoryStart(m, h);  // the media changed under the history, or it never began
        return;
    }
    if (Fingerprint(m) != h.left) Checkpoint(m, h);
}

void StepHistoryCallEnd(Vg5000& m, StepHistory& h) { h.left = Fingerprint(m); }

void StepHistoryBeforeInstruction(Vg5000& m, StepHistory& h) {
    if (h.steps - h.lastMark >= kStepCheckpointEvery) Checkpoint(m, h);
    ++h.steps;
}

StepBackOutcome StepBack(Vg5000& m, StepHistory& h) {
    if (h.ring.entries.empty()) return kBackAtStart;
    if (h.steps <= OldestMark(h)) return StepBackBefore(m, h);
    const int64_t from = h.steps;
    // A state taken here after a change is not what the instruction before
    // led to: the check is only for an instruction's own result.
    const bool check = h.ring.entries.back().mark < from;
    const std::vector<uint8_t> was = SaveStateCapture(m, kStateWhole);
    const std::vector<uint8_t> wasPrint = Fingerprint(m);
    if (!GoTo(m, h, from - 1)) return Lost(m, h, was);
    if (check) {
        Checkpoint(m, h);  // the landing place, to come back to after the check
        RunCycles(m, 1);
        const bool same = Fingerprint(m) == wasPrint;
        if (!same || !Restore(m, h, RewindDepth(h.ring) - 1)) return Lost(m, h, was);
    }
    StepHistoryCallEnd(m, h);
    return kBackDone;
}

StepBackOutcome RunBack(Vg5000& m, StepHistory& h, uint16_t breakpoint, bool& hit) {
    hit = false;
    if (h.ring.entries.empty()) return kBackAtStart;
    bool lost = false;
    if (h.steps <= OldestMark(h)) {
        const int64_t into = h.into;
        const int entry = h.entry;
        if (!RunBackBefore(m, h, breakpoint, hit, lost)) return kBackAtStart;
        if (lost) return kBackLost;
        if (!hit && h.entry == entry && h.into == into) return kBackAtStart;
        StepHistoryCallEnd(m, h);
        return kBackDone;
    }
    const std::vector<uint8_t> was = SaveStateCapture(m, kStateWhole);
    int64_t end = h.steps;  // positions before it are searched, newest first
    for (;;) {
        const int k = StateAtOrBefore(h, end - 1);
        if (k < 0 || !Restore(m, h, k)) return Lost(m, h, was);
        int64_t found = -1;
        for (;;) {
            if (IsHit(m, breakpoint)) found = h.steps;
            if (h.steps + 1 >= end) break;
            RunCycles(m, 1);
            ++h.steps;
        }
        if (found >= 0) {
            if (!GoTo(m, h, found)) return Lost(m, h, was);
            hit = true;
            break;
        }
        if (k == 0) {
            if (!Restore(m, h, 0)) return Lost(m, h, was);
            // On into the time before the history.
            if (RunBackBefore(m, h, breakpoint, hit, lost) && lost) return kBackLost;
            break;
        }
        end = h.ring.entries[static_cast<size_t>(k)].mark;
    }
    StepHistoryCallEnd(m, h);
    return kBackDone;
}

void StepHistoryAttach(Debugger& debugger, StepHistory& h) {
    debugger.history = DebugHistoryHooks{
        &h,
        [](void* c, Vg5000& m) { StepHistoryCallStart(m, *static_cast<StepHistory*>(c)); },
        [](void* c, Vg5000& m) { StepHistoryBeforeInstruction(m, *static_cast<StepHistory*>(c)); },
        [](void* c, Vg5000& m) { StepHistoryCallEnd(m, *static_cast<StepHistory*>(c)); },
    };
}

void StepHistoryDetach(Debugger& debugger) { debugger.history = DebugHistoryHooks{}; }

StepBackOutcome DebugStepBack(Vg5000& m, Debugger& debugger, StepHistory& h) {
    debugger.running = false;
    debugger.stopReason = kStopNone;
    StepHistoryCallStart(m, h);
    StepBackOutcome outcome = StepBack(m, h);
    if (outcome == kBackAtStart) debugger.stopReason = kStopHistoryStart;
    DebugRefreshCode(m, debugger);
    return outcome;
}

StepBackOutcome DebugRunBack(Vg5000& m, Debugger& debugger, StepHistory& h, const char* breakpointField) {
    debugger.running = false;
    debugger.activeBreak = ReadAddressField(breakpointField);
    debugger.breakpoint = debugger.activeBreak;
    StepHistoryCallStart(m, h);
    bool hit = false;
    StepBackOutcome outcome = RunBack(m, h, debugger.activeBreak, hit);
    debugger.stopReason = outcome == kBackLost ? kStopNone : hit ? kStopBreakpoint : kStopHistoryStart;
    DebugRefreshCode(m, debugger);
    return outcome;
}
