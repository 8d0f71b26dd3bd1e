// The typing's batches, run by the machine's loop; see typing_steps.h.
#include "core/machine/typing_steps.h"

#include <cstdlib>

#include "core/machine/machine.h"
#include "core/z80/z80.h"

void (*typingRefreshScreen)() = RefreshScreen;

static void CloseBatch();

void TypingRelease() {
    CloseBatch();
    std::free(vg.typing.buffer);
    vg.typing.buffer = nullptr;
}

void TypingStop() {
    TypingRelease();
    vg.typing.state = 0;
}

static uint8_t& HeldByte() { return vg.ram[kTypingHeldByte - 0x4000]; }

static void CloseBatch() {
    vg.stopPc = -1;
    if (vg.typing.holding) HeldByte() = vg.typing.heldSaved;
    vg.typing.holding = false;
}

// Skips control bytes and untranslated high bytes; the next character to
// type, 0 at the end of the text.
static uint8_t NextCharacter() {
    for (;;) {
        uint8_t c = vg.typing.buffer[vg.typing.pos];
        if (c == 0 || c == 0x0D || static_cast<int8_t>(c) > 16) return c;
        ++vg.typing.pos;
    }
}

static void EndOfText() {
    TypingRelease();
    vg.typing.state = 0;
}

// The batch is over: the rest waits for the next tick.
static void EndBatch() {
    if (typingRefreshScreen) typingRefreshScreen();
    vg.typing.state = 1;
    CloseBatch();
}

void TypingStep() {
    if (!vg.typing.buffer) {
        vg.typing.state = 0;
        return;
    }
    if (NextCharacter() == 0) {
        EndOfText();
        return;
    }
    vg.typing.state = 2;
    vg.typing.heldSaved = HeldByte();
    HeldByte() = 0;
    vg.typing.holding = true;
    vg.typing.batchCount = 0;
    vg.typing.batchWaited = 0;
    vg.stopPc = kKeyWaitPoint;
}

void TypingAtKeyWait() {
    if (vg.typing.state != 2 || !vg.typing.buffer) {
        CloseBatch();
        return;
    }
    uint8_t c = NextCharacter();
    if (c == 0) {
        EndOfText();
        return;
    }
    ++vg.typing.pos;
    vg.cpu.af = static_cast<uint16_t>(c << 8 | Lo(vg.cpu.af));
    vg.cpu.pc = kKeyResumePoint;
    HeldByte() = 0;  // the ROM may have set it meanwhile (a cold start does)
    vg.typing.batchWaited = 0;
    if (c == 0x0D || ++vg.typing.batchCount >= vg.typing.batch) {
        EndBatch();
    } else if (NextCharacter() == 0) {
        EndOfText();
    }
}

void TypingTickEnd() {
    if (vg.typing.state == 2) EndBatch();
}

void TypingRan(int32_t cycles) {
    if (vg.typing.state != 2) return;
    vg.typing.batchWaited += cycles;
    if (vg.typing.batchWaited >= kTypingWaitCycles) EndBatch();  // the character waits for the next tick
}
