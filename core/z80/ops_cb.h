// The CB page: rotates and shifts, BIT, RES and SET on a register or (HL).
#pragma once

#include "core/z80/ops.h"

template <int op>
Z80_INLINE void CbOp(Z80State& s, Z80Bus& bus) {
    constexpr int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    uint8_t v;
    if constexpr (z == 6) v = Z80BusRead(bus, s.hl);
    else v = Get8<z>(s, s.hl);
    if constexpr (x == 1) {
        // BIT n,(HL) shows WZ's high byte in bits 5 and 3.
        Bit8(s, y, v, z == 6 ? Hi(s.wz) : v);
        return;
    } else {
        uint8_t r;
        if constexpr (x == 0) r = Shift8(s, y, v);
        else if constexpr (x == 2) r = static_cast<uint8_t>(v & ~(1 << y));
        else r = static_cast<uint8_t>(v | (1 << y));
        if constexpr (z == 6) Z80BusWrite(bus, s.hl, r);
        else Set8<z>(s, s.hl, r);
    }
}

Z80_INLINE void CbPage(Z80State& s, Z80Bus& bus) {
    uint8_t opcode = FetchOpcode(s, bus);
    s.cycleCount -= cbCycles[opcode];
    switch (opcode) {
#define KORVEX_CB_CASE(n)   \
    case n:                 \
        CbOp<(n)>(s, bus);  \
        break;
        Z80_X256(KORVEX_CB_CASE)
#undef KORVEX_CB_CASE
    }
}
