// Execution control of the debugger.
#include <cstring>

#include "core/debugger/debugger.h"
#include "core/debugger/fields.h"
#include "core/debugger/listing.h"
#include "core/machine/machine.h"
#include "core/z80/z80.h"

// Starts, advances and stops the emulated program for the debugger. DebugExec reads the fields and
// either steps at once or sets running; DebugTick then executes a limited batch per call until a
// stop condition or DebugStop clears that flag. Both ways of executing go through RunOne, between
// the history's call start and call end hooks. Opening, stepping and stopping refresh
// nextLineAddress, so that it matches the current pc.
bool DebuggerOpen(Vg5000& m, Debugger& debugger) {
    if (debugger.open) return false;
    debugger.open = true;
    debugger.runMode = kRunNextStep;
    debugger.running = false;
    debugger.stopReason = kStopNone;
    debugger.activeBreak = debugger.breakpoint;
    DebugRefreshCode(m, debugger);
    return true;
}

// A null field keeps the stored value, and closing a debugger that is not open reads no field at
// all.
void DebuggerClose(Debugger& debugger, const char* memoryAddressField, const char* loadAddressField, const char* fillByteField) {
    if (!debugger.open) return;
    if (memoryAddressField) debugger.memoryAddress = ReadAddressField(memoryAddressField);
    if (loadAddressField) debugger.loadAddress = ReadAddressField(loadAddressField);
    if (fillByteField) debugger.fillByte = ReadByteField(fillByteField);
    debugger.running = false;
    debugger.open = false;
}

// Gives the address after a CALL or HALT, so a CALL of 3 bytes at 4000 gives 4003; -1 tells
// DebugExec that a plain step will do. The search is case-sensitive and runs on text that has not
// been through UpperCase, so it relies on the disassembler writing mnemonics in capitals.
int NextLineAddress(Vg5000& m, uint16_t address) {
    CodeLine line = DisassemblyLine(m, address);
    const char* text = line.text.c_str();
    if (std::strstr(text, "CALL") || std::strstr(text, "HALT")) return (address + line.length) & 0xFFFF;
    return -1;
}

void DebugRefreshCode(Vg5000& m, Debugger& debugger) { debugger.nextLineAddress = NextLineAddress(m, m.cpu.pc); }

namespace {
void HistoryCallStart(Vg5000& m, const DebugHistoryHooks& history) {
    if (history.callStart) history.callStart(history.context, m);
}
void HistoryCallEnd(Vg5000& m, const DebugHistoryHooks& history) {
    if (history.callEnd) history.callEnd(history.context, m);
}
// One of the debugger's instructions, the history told first.
void RunOne(Vg5000& m, const DebugHistoryHooks& history, const RunOptions& run) {
    // The hook comes before RunCycles so that it sees the state the instruction starts from.
    if (history.beforeInstruction) history.beforeInstruction(history.context, m);
    RunCycles(m, 1, run);
}
}  // namespace

void DebugStep(Vg5000& m, Debugger& debugger, const RunOptions& run) {
    debugger.running = false;
    HistoryCallStart(m, debugger.history);
    RunOne(m, debugger.history, run);
    HistoryCallEnd(m, debugger.history);
    DebugRefreshCode(m, debugger);
}

void DebugExec(Vg5000& m, Debugger& debugger, int mode, const char* breakpointField, const char* watchField, const RunOptions& run) {
    if (mode < 0 || mode >= kRunModeCount) mode = kRunNextStep;
    debugger.runMode = mode;
    debugger.activeBreak = ReadAddressField(breakpointField);
    debugger.breakpoint = debugger.activeBreak;
    debugger.stopReason = kStopNone;
    // Needed before the switch, because next line relies on nextLineAddress matching the pc of
    // this moment.
    DebugRefreshCode(m, debugger);
    switch (mode) {
        case kRunNextStep:
            DebugStep(m, debugger, run);
            return;
        case kRunNextLine:
            if (debugger.nextLineAddress < 0) {
                DebugStep(m, debugger, run);
                return;
            }
            // Only activeBreak is replaced: the entered breakpoint is kept for later but is not
            // checked during this run.
            debugger.activeBreak = static_cast<uint16_t>(debugger.nextLineAddress);
            break;
        case kRunStepOut:
            debugger.stepOutSp = m.cpu.sp;
            break;
        case kRunWatch:
            if (watchField) debugger.watchAddress = ReadAddressField(watchField);
            break;
        default:
            break;
    }
    // Nothing has been executed yet in these modes; DebugTick does that.
    debugger.running = true;
}

// True when the instruction at address returns (RET, RET cc, RETI, RETN),
// prefixes skipped.
static bool IsReturnAt(Vg5000& m, uint16_t address) {
    uint8_t op = MemRead(m, address);
    // The limit of 4 keeps a long run of prefix bytes from holding the loop.
    for (int k = 0; k < 4 && (op == 0xDD || op == 0xFD); ++k) {
        address = static_cast<uint16_t>(address + 1);
        op = MemRead(m, address);
    }
    // The mask drops the condition bits: D8 & C7 = C0 is a conditional return. After ED, 4D & C7 =
    // 45 matches in the same way.
    if (op == 0xC9 || (op & 0xC7) == 0xC0) return true;
    if (op == 0xED) return (MemRead(m, static_cast<uint16_t>(address + 1)) & 0xC7) == 0x45;
    return false;
}

int DebugTick(Vg5000& m, Debugger& debugger, const RunOptions& run) {
    if (!debugger.running) return 0;
    const int mode = debugger.runMode;
    int count = 0;
    HistoryCallStart(m, debugger.history);
    while (count < kTickInstructions) {
        // Both values must be taken before the instruction runs, as it can change pc and the
        // watched byte.
        bool returning = mode == kRunStepOut && IsReturnAt(m, m.cpu.pc);
        uint8_t watched = mode == kRunWatch ? MemRead(m, debugger.watchAddress) : 0;
        RunOne(m, debugger.history, run);
        ++count;
        // The first matching reason wins. A nested call's return brings sp back to stepOutSp, a
        // difference of 0, and the run goes on; the signed 16-bit difference still works across
        // the wrap, as FFFE to 0000 gives 2. The breakpoint is compared after execution, so a run
        // that starts on it does not stop at once.
        int reason = kStopNone;
        // A return that takes sp above where the step out began leaves the
        // current routine; returns of nested calls and interrupts do not.
        if (returning && static_cast<int16_t>(m.cpu.sp - debugger.stepOutSp) > 0)
            reason = kStopReturn;
        else if (mode == kRunWatch && MemRead(m, debugger.watchAddress) != watched)
            reason = kStopWatch;
        else if (mode > kRunInactive && m.cpu.pc == debugger.activeBreak && !m.cpu.halted)
            reason = kStopBreakpoint;
        if (reason != kStopNone) {
            debugger.running = false;
            debugger.stopReason = reason;
            DebugRefreshCode(m, debugger);
            break;
        }
    }
    // Also reached after a stop, which keeps the hooks paired. If the batch limit ended the loop,
    // running is still set and the next call continues.
    HistoryCallEnd(m, debugger.history);
    return count;
}

void DebugStop(Vg5000& m, Debugger& debugger) {
    // Tested first so that stopping an idle debugger keeps the earlier stop reason.
    if (debugger.running) debugger.stopReason = kStopUser;
    debugger.running = false;
    DebugRefreshCode(m, debugger);
}
