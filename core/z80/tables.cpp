// The flag and DAA tables are built from their rules at compile time; the
// cycle tables are written out, one row per 16 opcodes (the base page's in
// the header).
#include "core/z80/tables.h"

#include "core/z80/z80.h"

static constexpr ByteTable MakeZs() {
    ByteTable t{};
    for (int v = 0; v < 256; ++v) t[v] = static_cast<uint8_t>((v & 0xA8) | (v == 0 ? kFlagZ : 0));
    return t;
}

static constexpr ByteTable MakePzs() {
    ByteTable t = MakeZs();
    for (int v = 0; v < 256; ++v) {
        int ones = 0;
        for (int b = v; b; b >>= 1) ones += b & 1;
        if ((ones & 1) == 0) t[v] = static_cast<uint8_t>(t[v] | kFlagPV);
    }
    return t;
}

// Correction 0x06 when H or the low nibble is above 9, 0x60 (and carry out)
// when C or A is above 0x99; subtracted after a subtraction (N), else added.
// Bits 5 and 3 of F follow the new A.
static constexpr std::array<uint16_t, 2048> MakeDaa() {
    const ByteTable pzs = MakePzs();
    std::array<uint16_t, 2048> t{};
    for (int index = 0; index < 2048; ++index) {
        int a = index & 0xFF;
        bool c = index & 0x100, h = index & 0x200, n = index & 0x400;
        int low = a & 0x0F;
        int correction = 0;
        bool newC = false;
        if (h || low > 9) correction |= 0x06;
        if (c || a > 0x99) {
            correction |= 0x60;
            newC = true;
        }
        int result = (n ? a - correction : a + correction) & 0xFF;
        bool newH = n ? (h && low < 6) : (low > 9);
        int f = pzs[result] | (result & 0x28) | (newH ? kFlagH : 0) | (n ? kFlagN : 0) | (newC ? kFlagC : 0);
        t[index] = static_cast<uint16_t>(result << 8 | f);
    }
    return t;
}

const ByteTable zsTable = MakeZs();
const ByteTable pzsTable = MakePzs();
const std::array<uint16_t, 2048> daaTable = MakeDaa();

const ByteTable cbCycles = {
    //  0   1   2   3   4   5   6   7   8   9   A   B   C   D   E   F
     4,  4,  4,  4,  4,  4, 11,  4,  4,  4,  4,  4,  4,  4, 11,  4,  // 00
     4,  4,  4,  4,  4,  4, 11,  4,  4,  4,  4,  4,  4,  4, 11,  4,  // 10
     4,  4,  4,  4,  4,  4, 11,  4,  4,  4,  4,  4,  4,  4, 11,  4,  // 20
     4,  4,  4,  4,  4,  4, 11,  4,  4,  4,  4,  4,  4,  4, 11,  4,  // 30
     4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4,  // 40
     4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4,  // 50
     4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4,  // 60
     4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4,  // 70
     4,  4,  4,  4,  4,  4, 11,  4,  4,  4,  4,  4,  4,  4, 11,  4,  // 80
     4,  4,  4,  4,  4,  4, 11,  4,  4,  4,  4,  4,  4,  4, 11,  4,  // 90
     4,  4,  4,  4,  4,  4, 11,  4,  4,  4,  4,  4,  4,  4, 11,  4,  // A0
     4,  4,  4,  4,  4,  4, 11,  4,  4,  4,  4,  4,  4,  4, 11,  4,  // B0
     4,  4,  4,  4,  4,  4, 11,  4,  4,  4,  4,  4,  4,  4, 11,  4,  // C0
     4,  4,  4,  4,  4,  4, 11,  4,  4,  4,  4,  4,  4,  4, 11,  4,  // D0
     4,  4,  4,  4,  4,  4, 11,  4,  4,  4,  4,  4,  4,  4, 11,  4,  // E0
     4,  4,  4,  4,  4,  4, 11,  4,  4,  4,  4,  4,  4,  4, 11,  4,  // F0
};

// After the 4 cycles of the prefix: a byte that does not involve HL, H or
// L costs what it costs unprefixed; a second prefix costs 0 here (it is
// fetched again as the start of an instruction).
const ByteTable indexCycles = {
    //  0   1   2   3   4   5   6   7   8   9   A   B   C   D   E   F
     4, 10,  7,  6,  4,  4,  7,  4,  4, 11,  7,  6,  4,  4,  7,  4,  // 00
     8, 10,  7,  6,  4,  4,  7,  4, 12, 11,  7,  6,  4,  4,  7,  4,  // 10
     7, 10, 16,  6,  4,  4,  7,  4,  7, 11, 16,  6,  4,  4,  7,  4,  // 20
     7, 10, 13,  6, 19, 19, 15,  4,  7, 11, 13,  6,  4,  4,  7,  4,  // 30
     4,  4,  4,  4,  4,  4, 15,  4,  4,  4,  4,  4,  4,  4, 15,  4,  // 40
     4,  4,  4,  4,  4,  4, 15,  4,  4,  4,  4,  4,  4,  4, 15,  4,  // 50
     4,  4,  4,  4,  4,  4, 15,  4,  4,  4,  4,  4,  4,  4, 15,  4,  // 60
    15, 15, 15, 15, 15, 15,  4, 15,  4,  4,  4,  4,  4,  4, 15,  4,  // 70
     4,  4,  4,  4,  4,  4, 15,  4,  4,  4,  4,  4,  4,  4, 15,  4,  // 80
     4,  4,  4,  4,  4,  4, 15,  4,  4,  4,  4,  4,  4,  4, 15,  4,  // 90
     4,  4,  4,  4,  4,  4, 15,  4,  4,  4,  4,  4,  4,  4, 15,  4,  // A0
     4,  4,  4,  4,  4,  4, 15,  4,  4,  4,  4,  4,  4,  4, 15,  4,  // B0
     5, 10, 10, 10, 10, 11,  7, 11,  5, 10, 10,  0, 10, 17,  7, 11,  // C0
     5, 10, 10, 11, 10, 11,  7, 11,  5,  4, 10, 11, 10,  0,  7, 11,  // D0
     5, 10, 10, 19, 10, 11,  7, 11,  5,  4, 10,  4, 10,  0,  7, 11,  // E0
     5, 10, 10,  4, 10, 11,  7, 11,  5,  6, 10,  4, 10,  0,  7, 11,  // F0
};

// After the 8 cycles of DD CB: BIT 20 in all, every other form 23 (those
// that also copy the result into a register included).
const ByteTable indexCbCycles = {
    //  0   1   2   3   4   5   6   7   8   9   A   B   C   D   E   F
    19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19,  // 00
    19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19,  // 10
    19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19,  // 20
    19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19,  // 30
    16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,  // 40
    16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,  // 50
    16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,  // 60
    16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,  // 70
    19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19,  // 80
    19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19,  // 90
    19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19,  // A0
    19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19,  // B0
    19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19,  // C0
    19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19,  // D0
    19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19,  // E0
    19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19,  // F0
};

// After the 4 cycles of ED. Opcodes without an instruction (the trap FE
// among them) are two NOPs, 8 in all; a repeating block instruction adds
// 5 to its entry when the iteration repeats.
const ByteTable edCycles = {
    //  0   1   2   3   4   5   6   7   8   9   A   B   C   D   E   F
     4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  // 00
     4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  // 10
     4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  // 20
     4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  // 30
     8,  8, 11, 16,  4, 10,  4,  5,  8,  8, 11, 16,  4, 10,  4,  5,  // 40
     8,  8, 11, 16,  4, 10,  4,  5,  8,  8, 11, 16,  4, 10,  4,  5,  // 50
     8,  8, 11, 16,  4, 10,  4, 14,  8,  8, 11, 16,  4, 10,  4, 14,  // 60
     8,  8, 11, 16,  4, 10,  4,  4,  8,  8, 11, 16,  4, 10,  4,  4,  // 70
     4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  // 80
     4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  // 90
    12, 12, 12, 12,  4,  4,  4,  4, 12, 12, 12, 12,  4,  4,  4,  4,  // A0
    12, 12, 12, 12,  4,  4,  4,  4, 12, 12, 12, 12,  4,  4,  4,  4,  // B0
     4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  // C0
     4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  // D0
     4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  // E0
     4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  // F0
};
