// The DD / FD page (one code path for IX and IY) and the DD CB / FD CB page.
//
// Opcodes that involve HL, H or L run with the index register in their
// place; any other opcode runs exactly as unprefixed, for only the extra
// cycles of a taken condition (its indexCycles entry is 0). A second
// prefix makes the first one a no-op, and DD ED swallows the ED.
#include "core/z80/ops.h"

template <int op>
[[gnu::always_inline]] static inline void IndexOp(Z80State& s, Z80Bus& bus, uint16_t& xy) {
    if constexpr (op == 0xCB) {
        Z80ExecIndexedCB(s, bus, xy);
    } else if constexpr (op == 0xDD || op == 0xFD) {
        s.pc = static_cast<uint16_t>(s.pc - 1);
    } else if constexpr (op == 0xED) {
        // Swallowed: the byte after it starts a new instruction.
    } else if constexpr (UsesHL(op)) {
        BaseOp<op, true>(s, bus, xy);
    } else {
        BaseOp<op, false>(s, bus, s.hl);
    }
}

void Z80ExecIndexed(Z80State& s, Z80Bus& bus, uint16_t& index) {
    int32_t entry = s.cycleCount;
    uint8_t opcode = Fetch8(s, bus);
    s.cycleCount -= indexCycles[opcode];
    switch (opcode) {
#define KORVEX_INDEX_CASE(n)  \
    case n:                   \
        IndexOp<(n)>(s, bus, index); \
        break;
        Z80_X256(KORVEX_INDEX_CASE)
#undef KORVEX_INDEX_CASE
    }
    CountFreeStep(s, entry);
}

// DD CB d op: only the forms on the memory byte exist (shifts, RES and SET
// with low bits 6, every BIT); the others do nothing at all.
void Z80ExecIndexedCB(Z80State& s, Z80Bus& bus, uint16_t& index) {
    int8_t d = static_cast<int8_t>(Z80BusRead(bus, s.pc));
    uint8_t op = Z80BusRead(bus, static_cast<uint16_t>(s.pc + 1));
    s.pc = static_cast<uint16_t>(s.pc + 2);
    uint16_t address = static_cast<uint16_t>(index + d);
    s.cycleCount -= indexCbCycles[op];
    int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    if (x == 1) {
        Bit8(s, y, Z80BusRead(bus, address));
        return;
    }
    if (z != 6) return;
    uint8_t v = Z80BusRead(bus, address);
    if (x == 0) v = Shift8(s, y, v);
    else if (x == 2) v = static_cast<uint8_t>(v & ~(1 << y));
    else v = static_cast<uint8_t>(v | (1 << y));
    Z80BusWrite(bus, address, v);
}
