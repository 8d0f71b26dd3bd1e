// The execution loop and the base opcode page.
//
// Z80Execute runs whole instructions while the budget is positive. The
// loop tests the budget only before a fetch, so an instruction that costs 0
// lets the next one run in the same call. EI sets the budget to 1 so that
// the instruction after it always runs in the same call; when the loop
// ends with the enable pending, IFF1 is set and the budget EI put aside is
// given back.
#include "core/z80/ops.h"

[[gnu::always_inline]] static inline void ExecBase(Z80State& s, Z80Bus& bus, uint8_t opcode) {
    switch (opcode) {
#define KORVEX_BASE_CASE(n)          \
    case n:                          \
        BaseOp<(n), false>(s, bus, s.hl); \
        break;
        Z80_X256(KORVEX_BASE_CASE)
#undef KORVEX_BASE_CASE
    }
}

void Z80ExecBase(Z80State& s, Z80Bus& bus, uint8_t opcode) { ExecBase(s, bus, opcode); }

int32_t Z80Execute(Z80State& s, Z80Bus& bus, int32_t budget) {
    s.cycleCount = budget;
    s.freeSteps = 0;
    for (;;) {
        while (s.cycleCount > 0) {
            uint8_t opcode = Z80BusRead(bus, s.pc);
            s.pc = static_cast<uint16_t>(s.pc + 1);
            s.cycleCount -= baseCycles[opcode];
            ExecBase(s, bus, opcode);
        }
        if (!(s.iff & kIffPending)) return s.cycleCount;
        // The instruction after EI has ended.
        s.iff = static_cast<uint8_t>((s.iff & ~kIffPending) | kIffIff1);
        s.cycleCount += s.savedCount - 1;
    }
}
