// The debugger's history: its steps can be taken back one instruction at a
// time ("Step back") or to the last breakpoint hit ("Run back").
//
// From the debugger's opening, the machine moves only by its single
// instructions (RunCycles(m, 1) each), so a position in the history is the
// count of instructions run since it began. The history keeps a state at
// its start, every kStepCheckpointEvery instructions, and wherever the
// machine was changed between two of the debugger's calls (a key pressed,
// memory patched, a register or a setting changed): going back restores
// the nearest state at or before the position wanted and runs forward to
// it. The states are kept in a rewind ring (as differences, packed), the
// count at each in its entry's mark.
//
// A step back checks itself: the instruction after the landing place must
// lead again to where it started from. When it does not (something the
// history did not see changed the machine), the machine is left where it
// was and the history starts again there.
//
// Before its start, the history goes on into the front end's rewind ring
// (core/shell/rewind.h) when the debugger is opened with it: the opening
// takes a state there, and the ring's states with the runs noted between
// them lead to every instruction the machine ran before, replayed exactly
// as it ran then (a run, its samples, the keys). A stretch between two of
// the ring's states is first replayed whole and checked to end on the later
// state: one that does not (something not noted changed the machine), or
// a change of tape or SD image, is where the history starts. Landing there
// drops the ring's later states (the time after it is a new one), and the
// history goes on from that place. A landing inside a run is the machine
// exactly as the run was about to execute that instruction: what fell due
// later in the same sound sample (the frame interrupt, a row slot) is not
// taken, and the sample's cycles so far are not on the scheduler's
// counters, as in the run until the sample's end.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "core/shell/rewind.h"

struct Debugger;
struct Vg5000;

constexpr int kStepCheckpointEvery = 2000;  // instructions between states
constexpr int kStepCheckpoints = 3000;      // states kept at most (the oldest go)

struct StepHistory {
    RewindRing ring;
    int64_t steps;              // instructions run since the history began
    int64_t lastMark;           // the count at the newest state
    std::vector<uint8_t> left;  // the machine as the debugger's last call left it
    // The rewind ring before the history (the front end's; null without
    // one) and where the history's start lies in it: `into` instructions
    // past its entry `entry` (-1: nowhere, the ring is not reached).
    RewindRing* before = nullptr;
    int entry = -1;
    int64_t into = 0;
    // Instructions in the stretch after each of the ring's entries, once
    // replayed (-1: it does not replay).
    std::map<int, int64_t> stretches;
};

enum StepBackOutcome : int {
    kBackDone = 0,   // moved back
    kBackAtStart,    // already at the history's start: nothing moved
    kBackLost,       // the history did not lead here again: it starts here anew
};

// The history begins now (the debugger opens); StepHistoryClear frees it.
// With a rewind ring, the history reaches back into it (see above).
void StepHistoryOpen(Vg5000& m, StepHistory& h, RewindRing* before);
// The debugger closes: when it moved the machine, the ring's time since the
// opening does not replay.
void StepHistoryClose(Vg5000& m, StepHistory& h);
// The history starts again here (its reach into the ring kept).
void StepHistoryStart(Vg5000& m, StepHistory& h);
void StepHistoryClear(StepHistory& h);
// At the start and the end of each debugger call that runs instructions: a
// machine changed since the last call gets a state of its own.
void StepHistoryCallStart(Vg5000& m, StepHistory& h);
void StepHistoryCallEnd(Vg5000& m, StepHistory& h);
// Before each of the debugger's instructions.
void StepHistoryBeforeInstruction(Vg5000& m, StepHistory& h);

// One instruction back.
StepBackOutcome StepBack(Vg5000& m, StepHistory& h);
// Back to the latest earlier position where pc is `breakpoint` (the machine
// not halted), the place a forward run would have stopped at; when there is
// none, back to the history's start. `hit` says which.
StepBackOutcome RunBack(Vg5000& m, StepHistory& h, uint16_t breakpoint, bool& hit);

// The debugger's hooks (debugger.history) pointed at h, or at nothing.
void StepHistoryAttach(Debugger& debugger, StepHistory& h);
void StepHistoryDetach(Debugger& debugger);

// The debugger window's "Step back" and "Run back": a run in progress
// stops, the machine goes back, the code is refreshed. Run back reads the
// breakpoint field as Exec does. stopReason then says kStopBreakpoint for a
// hit, kStopHistoryStart at the start of the history (nothing earlier to
// go to), else kStopNone.
StepBackOutcome DebugStepBack(Vg5000& m, Debugger& debugger, StepHistory& h);
StepBackOutcome DebugRunBack(Vg5000& m, Debugger& debugger, StepHistory& h, const char* breakpointField);
