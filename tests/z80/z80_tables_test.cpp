// Every entry of every table against the rule that defines it.
#include <gtest/gtest.h>

#include <bit>
#include <initializer_list>
#include <vector>

#include "core/z80/tables.h"
#include "core/z80/z80.h"

// Checks the Z80 core's lookup tables against expectations built here. The flag and decimal adjust
// tables are recomputed from their rules, with a few literal entries pinned as well, and the
// decimal adjust table is also tried on real BCD sums and differences. The cycle tables go through
// CheckTable, which spreads groups of opcodes sharing a time over 256 expected entries and
// compares them one by one. The tests share no mutable state, but IndexCycles takes its fallback
// values from baseCycles, so its result means little unless the baseCycles test passes too.
TEST(Z80Tables, SignZeroAndParity) {
    for (int v = 0; v < 256; ++v) {
        // Bits 5 and 3 of the byte come along.
        uint8_t zs = (v >= 0x80 ? 0x80 : 0) | (v == 0 ? 0x40 : 0) | (v & 0x20) | (v & 0x08);
        // Parity is set for an even count of one bits, so zero gets it along with the zero flag.
        // std::popcount accepts only unsigned types, hence the cast.
        uint8_t pzs = zs | (std::popcount(static_cast<unsigned>(v)) % 2 == 0 ? 0x04 : 0);
        EXPECT_EQ(zsTable[v], zs) << v;
        EXPECT_EQ(pzsTable[v], pzs) << v;
    }
    EXPECT_EQ(pzsTable[0x00], 0x44);
    EXPECT_EQ(pzsTable[0x80], 0x80);
    // Sign 80h, bits 5 and 3 (28h) and even parity 04h add up to ACh.
    EXPECT_EQ(pzsTable[0xFF], 0xAC);
}

// The decimal adjust written out from its definition, separately from the
// table builder: H is bit 4 of A XOR the new A.
static uint16_t DaaByRule(int a, bool c, bool h, bool n) {
    int lowNibble = a % 16;
    int correction = 0;
    if (h || lowNibble > 9) correction += 6;
    // Carry is decided on A before any correction, and an incoming carry is kept even when the
    // addition itself does not wrap: A = 00h with carry gives 60h, carry still set.
    bool carryOut = c || a > 0x99;
    if (carryOut) correction += 0x60;
    int result = n ? a - correction : a + correction;
    // C++ keeps the sign in %, so a subtraction below zero needs the added 256: 00h with H and N
    // gives -6, which becomes FAh.
    result = ((result % 256) + 256) % 256;
    bool halfOut = ((a ^ result) & 0x10) != 0;
    int f = 0;
    if (result & 0x80) f |= kFlagS;
    if (result == 0) f |= kFlagZ;
    if (result & 0x20) f |= 0x20;
    if (halfOut) f |= kFlagH;
    if (result & 0x08) f |= 0x08;
    if (std::popcount(static_cast<unsigned>(result)) % 2 == 0) f |= kFlagPV;
    if (n) f |= kFlagN;
    if (carryOut) f |= kFlagC;
    // Same layout as a table entry: the new A in the high byte, the flags in the low byte.
    return static_cast<uint16_t>(result * 256 + f);
}

TEST(Z80Tables, DaaEveryIndex) {
    for (int index = 0; index < 2048; ++index) {
        int a = index % 256;
        // The index holds A in bits 0-7, carry in bit 8, H in bit 9 and N in bit 10, which makes
        // 2048 entries.
        bool c = (index / 256) % 2, h = (index / 512) % 2, n = (index / 1024) % 2;
        EXPECT_EQ(daaTable[index], DaaByRule(a, c, h, n)) << "index " << index;
    }
    // 9Ah needs both corrections: 9Ah + 66h wraps to 00h, leaving Z, H, parity and carry, 55h.
    EXPECT_EQ(daaTable[0x009A], 0x0055);
    EXPECT_EQ(daaTable[0x0100], 0x6025);
    EXPECT_EQ(daaTable[0x0499], 0x998E);
}

TEST(Z80Tables, DaaGivesDecimalSumsAndDifferences) {
    // For valid BCD operands the table must produce the decimal result.
    for (int x = 0; x < 100; ++x) {
        for (int y = 0; y < 100; ++y) {
            int bx = (x / 10) << 4 | x % 10, by = (y / 10) << 4 | y % 10;
            int sum = bx + by;
            bool h = ((bx & 0x0F) + (by & 0x0F)) > 0x0F;
            // Builds the index from what a binary ADD leaves. For 58 + 67 the sum is BFh with no
            // half carry; adding 66h gives 25h and carry, that is 125.
            uint16_t e = daaTable[(sum & 0xFF) | (sum > 0xFF) << 8 | h << 9];
            int dec = (x + y) % 100;
            ASSERT_EQ(e >> 8, (dec / 10) << 4 | dec % 10) << x << " + " << y;
            ASSERT_EQ((e & kFlagC) != 0, x + y >= 100) << x << " + " << y;
            int diff = bx - by;
            bool hb = (bx & 0x0F) < (by & 0x0F);
            // The same after a SUB, with N set. For 10 - 25 the difference is EBh with both
            // borrows; taking off 66h gives 85h and carry, 85 being -15 modulo 100.
            e = daaTable[(diff & 0xFF) | (diff < 0) << 8 | hb << 9 | 1 << 10];
            int decd = (x - y + 100) % 100;
            ASSERT_EQ(e >> 8, (decd / 10) << 4 | decd % 10) << x << " - " << y;
            ASSERT_EQ((e & kFlagC) != 0, x < y) << x << " - " << y;
        }
    }
}

// Opcodes that share one time, counted for the whole instruction including its prefixes.
struct CostGroup {
    int cycles;
    std::vector<int> opcodes;
};

// The last value is included, so Range(0xC0, 0xF8, 8) yields eight opcodes.
static std::vector<int> Range(int first, int last, int step = 1) {
    std::vector<int> v;
    for (int k = first; k <= last; k += step) v.push_back(k);
    return v;
}

// Keeps duplicates, which lets CheckTable notice an opcode named twice.
static std::vector<int> Join(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> v;
    for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
}

// The groups hold whole-instruction times; the table holds them less
// `fetched`, the cycles of the bytes before this page. Checks that the
// groups cover each opcode at most once; opcodes in no group must hold
// `unlisted(op)`.
static void CheckTable(const ByteTable& table, const std::vector<CostGroup>& groups, const char* name,
                       int fetched = 0, int (*unlisted)(int) = [](int) { return 0; }) {
    int expected[256];
    bool seen[256] = {};
    // The fallback is compared with the table as it stands; `fetched` is not taken off it, unlike
    // the group times.
    for (int op = 0; op < 256; ++op) expected[op] = unlisted(op);
    for (const CostGroup& g : groups) {
        for (int op : g.opcodes) {
            // A fatal assertion leaves only this function, so a duplicate skips the comparison
            // below.
            ASSERT_FALSE(seen[op]) << name << ": opcode " << op << " listed twice";
            seen[op] = true;
            expected[op] = g.cycles - fetched;
        }
    }
    for (int op = 0; op < 256; ++op) EXPECT_EQ(table[op], expected[op]) << name << " opcode " << op;
}

TEST(Z80Tables, BaseCyclesAreTheDocumentedTimes) {
    std::vector<int> ldRegReg, ldRegMem, ldMemReg, aluReg, aluMem;
    for (int op = 0x40; op < 0x80; ++op) {
        // 76h sits where LD (HL),(HL) would be but is HALT, so it is listed by hand in the 4-cycle
        // group.
        if (op == 0x76) continue;
        int dst = (op >> 3) & 7, src = op & 7;
        (src == 6 ? ldRegMem : dst == 6 ? ldMemReg : ldRegReg).push_back(op);
    }
    for (int op = 0x80; op < 0xC0; ++op) ((op & 7) == 6 ? aluMem : aluReg).push_back(op);
    std::vector<int> incDec8, ldRegImm;
    for (int r = 0; r < 8; ++r) {
        // Register code 6 means (HL); those forms, 34h, 35h and 36h, cost more and are listed
        // separately.
        if (r == 6) continue;
        incDec8.push_back(0x04 + 8 * r);
        incDec8.push_back(0x05 + 8 * r);
        ldRegImm.push_back(0x06 + 8 * r);
    }
    // Conditional jumps, calls and returns, and DJNZ, are listed with their not-taken times. The
    // groups cover all 256 opcodes, so the zero fallback is never used.
    CheckTable(baseCycles,
               {
                   {4, Join({{0x00, 0x76, 0x08, 0xD9, 0xEB, 0xE9, 0xF3, 0xFB},
                             {0xCB, 0xDD, 0xED, 0xFD},  // a prefix is a fetch of its own
                             {0x07, 0x0F, 0x17, 0x1F, 0x27, 0x2F, 0x37, 0x3F},
                             ldRegReg, aluReg, incDec8})},
                   {5, Range(0xC0, 0xF8, 8)},                                             // RET cc
                   {6, {0x03, 0x13, 0x23, 0x33, 0x0B, 0x1B, 0x2B, 0x3B, 0xF9}},            // INC/DEC rr, LD SP,HL
                   {7, Join({ldRegImm, ldRegMem, ldMemReg, aluMem, Range(0xC6, 0xFE, 8),  // ALU n
                             {0x02, 0x12, 0x0A, 0x1A, 0x20, 0x28, 0x30, 0x38}})},
                   {8, {0x10}},                                                            // DJNZ
                   {10, Join({{0x01, 0x11, 0x21, 0x31, 0x36, 0xC3, 0xC9, 0xC1, 0xD1, 0xE1, 0xF1},
                              Range(0xC2, 0xFA, 8),     // JP cc
                              Range(0xC4, 0xFC, 8)})},  // CALL cc
                   {11, Join({{0x09, 0x19, 0x29, 0x39, 0x34, 0x35, 0xC5, 0xD5, 0xE5, 0xF5, 0xD3, 0xDB},
                              Range(0xC7, 0xFF, 8)})},  // RST
                   {12, {0x18}},
                   {13, {0x32, 0x3A}},
                   {16, {0x22, 0x2A}},
                   {17, {0xCD}},
                   {19, {0xE3}},
               },
               "baseCycles");
}

TEST(Z80Tables, CbCycles) {
    std::vector<int> memoryChange, memoryBit, reg;
    for (int op = 0; op < 256; ++op) {
        bool memory = (op & 7) == 6;
        // BIT only reads memory, so it takes 12 cycles where the operations that write back take
        // 15.
        bool bit = op >= 0x40 && op < 0x80;
        (memory ? (bit ? memoryBit : memoryChange) : reg).push_back(op);
    }
    CheckTable(cbCycles, {{8, reg}, {15, memoryChange}, {12, memoryBit}}, "cbCycles", 4);
}

// A byte that does not involve HL, H or L costs after DD or FD what it costs
// alone; a second prefix costs nothing here, being fetched again.
TEST(Z80Tables, IndexCycles) {
    // A listed prefix is 4 - 4 = 0 here, while an unlisted opcode keeps its full baseCycles value
    // on top of the prefix already charged.
    CheckTable(indexCycles,
               {
                   {15, {0x09, 0x19, 0x29, 0x39}},
                   {14, {0x21, 0xE1}},
                   {20, {0x22, 0x2A}},
                   {10, {0x23, 0x2B, 0xF9}},
                   {23, {0x34, 0x35, 0xE3}},
                   {19, Join({{0x36, 0x46, 0x4E, 0x56, 0x5E, 0x66, 0x6E, 0x7E},
                              Range(0x70, 0x75), {0x77}, Range(0x86, 0xBE, 8)})},
                   {15, {0xE5}},
                   {8, {0xE9}},
                   {11, {0x26, 0x2E}},
                   {4, {0xCB, 0xDD, 0xED, 0xFD}},
                   {8, Join({{0x24, 0x25, 0x2C, 0x2D},
                             {0x44, 0x45, 0x4C, 0x4D, 0x54, 0x55, 0x5C, 0x5D},
                             Range(0x60, 0x65), Range(0x67, 0x6D), {0x6F, 0x7C, 0x7D},
                             {0x84, 0x85, 0x8C, 0x8D, 0x94, 0x95, 0x9C, 0x9D},
                             {0xA4, 0xA5, 0xAC, 0xAD, 0xB4, 0xB5, 0xBC, 0xBD}})},
               },
               "indexCycles", 4, [](int op) { return static_cast<int>(baseCycles[op]); });
}

TEST(Z80Tables, IndexCbCycles) {
    // Only the DD or FD fetch is taken off, because indexCycles holds 0 for CB. These entries
    // therefore carry the CB byte's share too: 23 - 4 = 19, or 20 - 4 = 16 for BIT.
    CheckTable(indexCbCycles,
               {{23, Join({Range(0x00, 0x3F), Range(0x80, 0xFF)})}, {20, Range(0x40, 0x7F)}}, "indexCbCycles", 4);
}

TEST(Z80Tables, EdCycles) {
    // The repeating block instructions are listed at 16, the time of a pass that does not repeat.
    // The fallback 4 is already net of the ED fetch.
    CheckTable(edCycles,
               {
                   {12, {0x40, 0x48, 0x50, 0x58, 0x60, 0x68, 0x70, 0x78}},
                   {12, {0x41, 0x49, 0x51, 0x59, 0x61, 0x69, 0x71, 0x79}},
                   {15, {0x42, 0x4A, 0x52, 0x5A, 0x62, 0x6A, 0x72, 0x7A}},
                   {20, {0x43, 0x4B, 0x53, 0x5B, 0x63, 0x6B, 0x73, 0x7B}},
                   {8, Range(0x44, 0x7C, 8)},                                  // NEG and mirrors
                   {8, {0x46, 0x4E, 0x56, 0x5E, 0x66, 0x6E, 0x76, 0x7E}},      // IM and mirrors
                   {14, Range(0x45, 0x7D, 8)},                                 // RETN, RETI, mirrors
                   {9, {0x47, 0x4F, 0x57, 0x5F}},
                   {18, {0x67, 0x6F}},
                   {16, Join({Range(0xA0, 0xA3), Range(0xA8, 0xAB), Range(0xB0, 0xB3), Range(0xB8, 0xBB)})},
               },
               "edCycles", 4, [](int) { return 4; });  // everything else: two NOPs, 8
}
