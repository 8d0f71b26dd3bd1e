// The debugger's history; see step_back.h.
#include "core/shell/step_back.h"

#include "core/debugger/debugger.h"
#include "core/debugger/fields.h"
#include "core/machine/machine.h"
#include "core/settings/settings.h"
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

}  // namespace

void StepHistoryStart(Vg5000& m, StepHistory& h) {
    StepHistoryClear(h);
    h.ring.seconds = kStepCheckpoints;
    Checkpoint(m, h);
    h.left = Fingerprint(m);
}

void StepHistoryClear(StepHistory& h) {
    RewindReset(h.ring);
    h.steps = h.lastMark = 0;
    h.left = {};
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
    if (h.ring.entries.empty() || h.steps <= OldestMark(h)) return kBackAtStart;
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
    if (h.ring.entries.empty() || h.steps <= OldestMark(h)) return kBackAtStart;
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
    settings.debugBreakpoint = debugger.activeBreak;
    StepHistoryCallStart(m, h);
    bool hit = false;
    StepBackOutcome outcome = RunBack(m, h, debugger.activeBreak, hit);
    debugger.stopReason = outcome == kBackLost ? kStopNone : hit ? kStopBreakpoint : kStopHistoryStart;
    DebugRefreshCode(m, debugger);
    return outcome;
}
