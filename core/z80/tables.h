// Constant tables of the Z80 model: flags by result, DAA results and the
// cost of every opcode of every page.
#pragma once

#include <array>
#include <cstdint>

using ByteTable = std::array<uint8_t, 256>;

// S, Z and bits 5 and 3 of a byte.
extern const ByteTable zsTable;
// S, Z, bits 5 and 3 and P/V (even parity) of a byte.
extern const ByteTable pzsTable;
// Indexed by A + 256*C + 512*H + 1024*N before DAA: new A * 256 + new F.
extern const std::array<uint16_t, 2048> daaTable;

// Costs in T-states. A prefix byte costs 4 on the page that holds it (as
// does any opcode fetch); the next page's entry is the rest of the
// instruction. Conditional instructions add their extra when taken.
// The base page's table is here in full, so that the loops, which know the
// opcode at each one's code, take its entry as a constant.
inline constexpr ByteTable baseCycles = {
    //  0   1   2   3   4   5   6   7   8   9   A   B   C   D   E   F
     4, 10,  7,  6,  4,  4,  7,  4,  4, 11,  7,  6,  4,  4,  7,  4,  // 00
     8, 10,  7,  6,  4,  4,  7,  4, 12, 11,  7,  6,  4,  4,  7,  4,  // 10
     7, 10, 16,  6,  4,  4,  7,  4,  7, 11, 16,  6,  4,  4,  7,  4,  // 20
     7, 10, 13,  6, 11, 11, 10,  4,  7, 11, 13,  6,  4,  4,  7,  4,  // 30
     4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // 40
     4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // 50
     4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // 60
     7,  7,  7,  7,  7,  7,  4,  7,  4,  4,  4,  4,  4,  4,  7,  4,  // 70
     4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // 80
     4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // 90
     4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // A0
     4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // B0
     5, 10, 10, 10, 10, 11,  7, 11,  5, 10, 10,  4, 10, 17,  7, 11,  // C0
     5, 10, 10, 11, 10, 11,  7, 11,  5,  4, 10, 11, 10,  4,  7, 11,  // D0
     5, 10, 10, 19, 10, 11,  7, 11,  5,  4, 10,  4, 10,  4,  7, 11,  // E0
     5, 10, 10,  4, 10, 11,  7, 11,  5,  6, 10,  4, 10,  4,  7, 11,  // F0
};
extern const ByteTable cbCycles;
extern const ByteTable indexCycles;    // after DD or FD
extern const ByteTable indexCbCycles;  // fourth byte of DD CB d op / FD CB d op
extern const ByteTable edCycles;
