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
extern const ByteTable baseCycles;
extern const ByteTable cbCycles;
extern const ByteTable indexCycles;    // after DD or FD
extern const ByteTable indexCbCycles;  // fourth byte of DD CB d op / FD CB d op
extern const ByteTable edCycles;
