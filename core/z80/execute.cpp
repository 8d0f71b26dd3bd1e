// The execution loop and the base opcode page.
//
// Z80Execute runs whole instructions while the budget is positive; the
// loop tests the budget only before a fetch. Work left by the last call
// (halt cycles, the hold-offs of EI and LD A,I/R, the cost of an accepted
// interrupt) is looked at once on entry, outside the loop.
#include <cstring>

#include "core/z80/ops.h"

[[gnu::always_inline]] static inline void ExecBase(Z80State& s, Z80Bus& bus, uint8_t opcode) {
    switch (opcode) {
#define KORVEX_BASE_CASE(n)               \
    case n:                               \
        BaseOp<(n), false>(s, bus, s.hl); \
        break;
        Z80_X256(KORVEX_BASE_CASE)
#undef KORVEX_BASE_CASE
    }
}

void Z80ExecBase(Z80State& s, Z80Bus& bus, uint8_t opcode) { ExecBase(s, bus, opcode); }

// The cost of an accepted interrupt stays in ackCycles while the call runs
// (so Z80CyclesRun counts it) and is taken off the result at the end.
static int32_t Finish(Z80State& s) {
    int32_t left = s.cycleCount - s.ackCycles;
    s.ackCycles = 0;
    return left;
}

int32_t Z80Execute(Z80State& s, Z80Bus& bus, int32_t budget) {
    s.cycleCount = budget;
    uint32_t work;
    // halted, eiHold, airHold and ackCycles in one load.
    std::memcpy(&work, reinterpret_cast<const unsigned char*>(&s) + offsetof(Z80State, halted), sizeof work);
    bool charge = false;
    if (work != 0) [[unlikely]] {
        // An instruction or a halt cycle is about to end the hold-offs.
        s.eiHold = 0;
        s.airHold = 0;
        if (s.halted) {
            HaltCycles(s);
            return Finish(s);
        }
        charge = s.ackCycles != 0;
    }
    while (s.cycleCount > 0) {
        uint8_t opcode = FetchOpcode(s, bus);
        s.lastQ = s.q;
        s.q = 0;
        s.cycleCount -= baseCycles[opcode];
        ExecBase(s, bus, opcode);
    }
    if (charge) [[unlikely]] return Finish(s);
    return s.cycleCount;
}
