// The typing's batches, run by the machine's loop; see typing_steps.h.
#include "core/machine/typing_steps.h"

#include <cstdlib>

#include "core/machine/machine.h"
#include "core/z80/z80.h"


static void CloseBatch(Vg5000& m);

void TypingRelease(Vg5000& m) {
    CloseBatch(m);
    std::free(m.typing.buffer);
    m.typing.buffer = nullptr;
}

void TypingStop(Vg5000& m) {
    TypingRelease(m);
    m.typing.state = 0;
}

static uint8_t& HeldByte(Vg5000& m) { return m.ram[kTypingHeldByte - 0x4000]; }

static void CloseBatch(Vg5000& m) {
    m.stopPc = -1;
    if (m.typing.holding) HeldByte(m) = m.typing.heldSaved;
    m.typing.holding = false;
}

// Skips control bytes and untranslated high bytes; the next character to
// type, 0 at the end of the text.
static uint8_t NextCharacter(Vg5000& m) {
    for (;;) {
        uint8_t c = m.typing.buffer[m.typing.pos];
        if (c == 0 || c == 0x0D || static_cast<int8_t>(c) > 16) return c;
        ++m.typing.pos;
    }
}

static void EndOfText(Vg5000& m) {
    TypingRelease(m);
    m.typing.state = 0;
}

// The batch is over: the rest waits for the next tick.
static void EndBatch(Vg5000& m, const RunOptions& run) {
    if (run.host && run.host->typingRefreshScreen) run.host->typingRefreshScreen(run.host->context, m, run);
    m.typing.state = 1;
    CloseBatch(m);
}

void TypingStep(Vg5000& m) {
    if (!m.typing.buffer) {
        m.typing.state = 0;
        return;
    }
    if (NextCharacter(m) == 0) {
        EndOfText(m);
        return;
    }
    m.typing.state = 2;
    m.typing.heldSaved = HeldByte(m);
    HeldByte(m) = 0;
    m.typing.holding = true;
    m.typing.batchCount = 0;
    m.typing.batchWaited = 0;
    m.stopPc = kKeyWaitPoint;
}

void TypingAtKeyWait(Vg5000& m, const RunOptions& run) {
    if (m.typing.state != 2 || !m.typing.buffer) {
        CloseBatch(m);
        return;
    }
    uint8_t c = NextCharacter(m);
    if (c == 0) {
        EndOfText(m);
        return;
    }
    ++m.typing.pos;
    m.cpu.af = static_cast<uint16_t>(c << 8 | Lo(m.cpu.af));
    m.cpu.pc = kKeyResumePoint;
    HeldByte(m) = 0;  // the ROM may have set it meanwhile (a cold start does)
    m.typing.batchWaited = 0;
    if (c == 0x0D || ++m.typing.batchCount >= m.typing.batch) {
        EndBatch(m, run);
    } else if (NextCharacter(m) == 0) {
        EndOfText(m);
    }
}

void TypingTickEnd(Vg5000& m, const RunOptions& run) {
    if (m.typing.state == 2) EndBatch(m, run);
}

void TypingRan(Vg5000& m, int32_t cycles, const RunOptions& run) {
    if (m.typing.state != 2) return;
    m.typing.batchWaited += cycles;
    if (m.typing.batchWaited >= kTypingWaitCycles) EndBatch(m, run);  // the character waits for the next tick
}
