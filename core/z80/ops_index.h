// The DD / FD page (one code path for IX and IY) and the DD CB / FD CB page.
//
// Opcodes that involve HL, H or L run with the index register in their
// place; any other opcode runs exactly as unprefixed, after the 4 cycles of
// the prefix. A prefix followed by another prefix (DD, FD or ED) is a
// 4-cycle no-op: the next prefix starts the instruction again.
#pragma once

#include "core/z80/ops.h"

template <int op>
Z80_INLINE void IndexOp(Z80State& s, Z80Bus& bus, uint16_t& xy) {
    if constexpr (op == 0xCB) {
        IndexedCbPage(s, bus, xy);
    } else if constexpr (op == 0xDD || op == 0xFD || op == 0xED) {
        // Fetched again, and counted again, as the start of an instruction.
        // The chain is one instruction to the interrupt logic: when a call
        // ends between its prefixes, a maskable request is refused and an
        // NMI waits for the instruction's end.
        s.pc = static_cast<uint16_t>(s.pc - 1);
        UncountM1(s);
        s.eiHold = s.cycleCount <= 0 ? kHoldPrefix : 0;
    } else if constexpr (UsesHL(op)) {
        BaseOp<op, true>(s, bus, xy);
    } else {
        BaseOp<op, false>(s, bus, s.hl);
    }
}

Z80_INLINE void IndexedPage(Z80State& s, Z80Bus& bus, uint16_t& index) {
    uint8_t opcode = FetchOpcode(s, bus);
    s.cycleCount -= indexCycles[opcode];
    switch (opcode) {
#define KORVEX_INDEX_CASE(n)         \
    case n:                          \
        IndexOp<(n)>(s, bus, index); \
        break;
        Z80_X256(KORVEX_INDEX_CASE)
#undef KORVEX_INDEX_CASE
    }
}

// DD CB d op: the displacement and op are plain reads, not opcode fetches.
// Every form works on the byte at XY+d; a shift, RES or SET whose low bits
// name a register also copies the result there (the real H or L).
Z80_INLINE void IndexedCbPage(Z80State& s, Z80Bus& bus, uint16_t& index) {
    int8_t d = static_cast<int8_t>(Z80BusRead(bus, s.pc));
    uint8_t op = Z80BusRead(bus, static_cast<uint16_t>(s.pc + 1));
    s.pc = static_cast<uint16_t>(s.pc + 2);
    uint16_t address = static_cast<uint16_t>(index + d);
    s.wz = address;
    s.cycleCount -= indexCbCycles[op];
    int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    uint8_t v = Z80BusRead(bus, address);
    if (x == 1) {
        Bit8(s, y, v, Hi(address));
        return;
    }
    if (x == 0) v = Shift8(s, y, v);
    else if (x == 2) v = static_cast<uint8_t>(v & ~(1 << y));
    else v = static_cast<uint8_t>(v | (1 << y));
    Z80BusWrite(bus, address, v);
    if (z != 6) SetRegister(s, z, v);
}
