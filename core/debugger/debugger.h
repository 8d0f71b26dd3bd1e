// The debugger's execution control: its open/closed state, the run modes,
// the breakpoint and the run timer's tick. The window only shows what these
// leave in the machine and calls them from its buttons and its timer.
//
// While the debugger is open the emulation advances only through DebugStep
// and DebugTick, one RunCycles(m, 1) at a time (the front end holds its own
// runs back meanwhile: PauseLock, core/machine/machine.h); the check after
// each one sees an interrupt that RunCycles accepted at its end.
#pragma once

#include <cstdint>

#include "core/machine/machine.h"

enum DebugRunMode : int {
    kRunInactive = 0,  // run until Stop
    kRunStatic = 1,    // run until pc reaches the breakpoint
    kRunNextStep = 2,  // one instruction
    kRunNextLine = 3,  // over a CALL or a HALT, else one instruction
    kRunStepOut = 4,   // until the return from the current routine
    kRunWatch = 5,     // until the byte at the watched address changes
};
constexpr int kRunModeCount = 6;

// The run timer: a tick every 100 ms runs at most 5,000 instructions.
constexpr int kTickInstructions = 5000;
constexpr int kTickPeriodMs = 100;

enum DebugStopReason : int {
    kStopNone = 0,    // not stopped by a run (still running, or stepped)
    kStopBreakpoint,  // pc reached activeBreak
    kStopReturn,      // the current routine returned (step out)
    kStopWatch,       // the watched byte changed
    kStopUser,        // Stop
    kStopHistoryStart,  // a run back found no breakpoint hit: at the history's start
};

// What a step history (core/shell/step_back.h) is told of the debugger's
// own runs: the start and end of each call that runs instructions, and
// each instruction before it runs. Null functions are not called.
struct DebugHistoryHooks {
    void* context;
    void (*callStart)(void* context, Vg5000& m);
    void (*beforeInstruction)(void* context, Vg5000& m);
    void (*callEnd)(void* context, Vg5000& m);
};

struct Debugger {
    bool open;
    int runMode;          // DebugRunMode; 2 at every opening
    uint16_t activeBreak;  // a run in modes 1-5 stops when pc equals it
    // Address after the instruction at pc when it is a CALL or a HALT, else
    // -1; recomputed by DebugRefreshCode.
    int nextLineAddress;
    bool running;        // the run timer is on
    uint16_t stepOutSp;  // sp when the step out started
    uint16_t watchAddress;
    int stopReason;  // DebugStopReason of the last run
    DebugHistoryHooks history;  // set by the front end; kept across openings
    // What the fields showed when last read, kept across openings and in
    // korvex.ini.
    uint16_t breakpoint = 0;       // the breakpoint field
    uint16_t memoryAddress = 0;    // the memory tool's address
    uint16_t loadAddress = 0x4000;  // where a binary file loads and the 4 KB fill starts
    uint8_t fillByte = 0xFF;
};

// Opening: enters "Next step" mode. Returns false (and does nothing) when
// the debugger is already open.
bool DebuggerOpen(Vg5000& m, Debugger& debugger);
// Closing: reads the three memory fields back into debugger (a null field
// leaves its value as it is) and stops a run.
void DebuggerClose(Debugger& debugger, const char* memoryAddressField, const char* loadAddressField, const char* fillByteField);

// The address after the instruction at address if its text holds CALL or
// HALT (16-bit wrap), else -1.
int NextLineAddress(Vg5000& m, uint16_t address);
// Recomputes nextLineAddress for pc (the window then rebuilds its code list).
void DebugRefreshCode(Vg5000& m, Debugger& debugger);

// One instruction: stops a run, RunCycles(m, 1), DebugRefreshCode. The window
// then refreshes its fields and the screen.
void DebugStep(Vg5000& m, Debugger& debugger, const RunOptions& run = {});

// "Exec": mode from the radio buttons, breakpointField read (4 characters)
// into activeBreak and debugger.breakpoint; watchField (watch mode only,
// may be null to keep the previous address) gives the watched address.
// Steps once or starts the run timer (debugger.running) by mode.
void DebugExec(Vg5000& m, Debugger& debugger, int mode, const char* breakpointField, const char* watchField = nullptr,
               const RunOptions& run = {});

// One run timer tick: at most kTickInstructions instructions, each followed
// by the stop checks of the mode. Returns the number run; when the run
// stops, running is cleared, stopReason says why and the code is refreshed.
int DebugTick(Vg5000& m, Debugger& debugger, const RunOptions& run = {});

// "Stop": ends a run and refreshes the code.
void DebugStop(Vg5000& m, Debugger& debugger);
