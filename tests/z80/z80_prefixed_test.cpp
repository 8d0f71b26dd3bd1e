// DD / FD, DD CB / FD CB and ED pages, the block instructions and the trap.
#include <array>

#include "core/z80/ops.h"
#include "tests/z80/z80_fixture.h"

using Z80Prefixed = Z80Test;

// Flags are written as the low byte of af. INC (IX+5) takes 0x7F to 0x80 and gives 0x94: S, H and
// the overflow in P/V. CP IYl of two equal 0x20s gives 0x62: Z, N and bit 5, which compares take
// from the operand and not from the zero result.
TEST_F(Z80Prefixed, IndexRegisterInstructions) {
    // Each row gives the code, the registers before, the registers changed, the cycles, the pc
    // after it (-1 where the row names no address), and memory before and after. The displacement
    // is a signed byte: 0xFE from IY 0x9002 reaches 0x9000, and 0xFC from IX 0x0002 wraps to
    // 0xFFFE. With a displaced operand, H and L mean the real registers; without one, as in LD
    // IXl,A, they are the halves of the index register.
    RunOpCases({
        {"LD IX,nn", {0xDD, 0x21, 0x34, 0x12}, {}, {.ix = 0x1234}, 14},
        {"LD IY,nn", {0xFD, 0x21, 0x34, 0x12}, {}, {.iy = 0x1234}, 14},
        {"ADD IY,IY carries out", {0xFD, 0x29}, {.iy = 0x8000}, {.af = 0x0001, .iy = 0x0000}, 15},
        {"ADD IX,BC leaves HL", {0xDD, 0x09}, {.bc = 0x0234, .hl = 0x5555, .ix = 0x1000}, {.ix = 0x1234}, 15},
        {"ADD IX,SP half carry", {0xDD, 0x39}, {.ix = 0x0800, .sp = 0x0800}, {.af = 0x0010, .ix = 0x1000}, 15},
        {"LD (nn),IX", {0xDD, 0x22, 0x00, 0x90}, {.ix = 0xBEEF}, {}, 20, -1, {}, {{0x9000, 0xEF}, {0x9001, 0xBE}}},
        {"LD IY,(nn)", {0xFD, 0x2A, 0x00, 0x90}, {}, {.iy = 0x1234}, 20, -1, {{0x9000, 0x34}, {0x9001, 0x12}}},
        {"INC IX", {0xDD, 0x23}, {.ix = 0xFFFF}, {.ix = 0x0000}, 10},
        {"DEC IY", {0xFD, 0x2B}, {.iy = 0x0000}, {.iy = 0xFFFF}, 10},
        {"INC (IX+5)", {0xDD, 0x34, 0x05}, {.ix = 0x9000}, {.af = 0x0094}, 23, -1, {{0x9005, 0x7F}},
         {{0x9005, 0x80}}},
        {"DEC (IY-2)", {0xFD, 0x35, 0xFE}, {.iy = 0x9002}, {.af = 0x0042}, 23, -1, {{0x9000, 0x01}},
         {{0x9000, 0x00}}},
        {"LD (IX+2),n takes d before n", {0xDD, 0x36, 0x02, 0x99}, {.ix = 0x9000}, {}, 19, -1, {},
         {{0x9002, 0x99}}},
        {"LD H,(IX+5) loads H", {0xDD, 0x66, 0x05}, {.hl = 0x0011, .ix = 0x9000}, {.hl = 0x7711}, 19, -1,
         {{0x9005, 0x77}}},
        {"LD (IX-5),H stores H", {0xDD, 0x74, 0xFB}, {.hl = 0x5A00, .ix = 0x9005}, {}, 19, -1, {},
         {{0x9000, 0x5A}}},
        {"LD (IY+0),L stores L", {0xFD, 0x75, 0x00}, {.hl = 0x00C3, .iy = 0x9000}, {}, 19, -1, {},
         {{0x9000, 0xC3}}},
        {"LD A,(IX+d) wraps", {0xDD, 0x7E, 0xFC}, {.ix = 0x0002}, {.af = 0x6600}, 19, -1, {{0xFFFE, 0x66}}},
        {"LD B,(IY+1)", {0xFD, 0x46, 0x01}, {.iy = 0x8FFF}, {.bc = 0x2100}, 19, -1, {{0x9000, 0x21}}},
        {"LD IXh,n", {0xDD, 0x26, 0x12}, {.ix = 0x0034}, {.ix = 0x1234}, 11},
        {"LD IYl,n", {0xFD, 0x2E, 0x56}, {.iy = 0x1200}, {.iy = 0x1256}, 11},
        {"LD B,IXh", {0xDD, 0x44}, {.hl = 0x9999, .ix = 0xAB00}, {.bc = 0xAB00}, 8},
        {"LD IXl,A", {0xDD, 0x6F}, {.af = 0x3C00, .ix = 0x1200}, {.ix = 0x123C}, 8},
        {"LD IYh,IYl", {0xFD, 0x65}, {.iy = 0x0077}, {.iy = 0x7777}, 8},
        {"LD A,IXl", {0xDD, 0x7D}, {.ix = 0x00E1}, {.af = 0xE100}, 8},
        {"INC IXh overflows", {0xDD, 0x24}, {.ix = 0x7F00}, {.af = 0x0094, .ix = 0x8000}, 8},
        {"DEC IYl to zero", {0xFD, 0x2D}, {.iy = 0x0001}, {.af = 0x0042, .iy = 0x0000}, 8},
        {"ADD A,IXh", {0xDD, 0x84}, {.af = 0x0100, .ix = 0x0200}, {.af = 0x0300}, 8},
        {"CP IYl", {0xFD, 0xBD}, {.af = 0x2000, .iy = 0x0020}, {.af = 0x2062}, 8},
        {"ADD A,(IX+3)", {0xDD, 0x86, 0x03}, {.af = 0x0100, .ix = 0x9000}, {.af = 0x0300}, 19, -1,
         {{0x9003, 0x02}}},
        {"CP (IY-1)", {0xFD, 0xBE, 0xFF}, {.af = 0x0500, .iy = 0x9001}, {.af = 0x0542}, 19, -1, {{0x9000, 0x05}}},
        {"PUSH IX", {0xDD, 0xE5}, {.ix = 0x1234, .sp = 0x9000}, {.sp = 0x8FFE}, 15, -1, {},
         {{0x8FFF, 0x12}, {0x8FFE, 0x34}}},
        {"POP IY", {0xFD, 0xE1}, {.sp = 0x8FFE}, {.iy = 0x5678, .sp = 0x9000}, 14, -1,
         {{0x8FFE, 0x78}, {0x8FFF, 0x56}}},
        {"EX (SP),IX", {0xDD, 0xE3}, {.hl = 0x1111, .ix = 0x1234, .sp = 0x9000}, {.ix = 0x5678}, 23, -1,
         {{0x9000, 0x78}, {0x9001, 0x56}}, {{0x9000, 0x34}, {0x9001, 0x12}}},
        {"JP (IY)", {0xFD, 0xE9}, {.hl = 0x1111, .iy = 0x4321}, {}, 8, 0x4321},
        {"LD SP,IX", {0xDD, 0xF9}, {.ix = 0x4321}, {.sp = 0x4321}, 10},
    });
}

TEST_F(Z80Prefixed, PrefixBeforeAnInstructionWithoutHL) {
    // Such an instruction takes its normal time plus 4. JR NZ taken is 4 + 12 and not taken 4 + 7;
    // the jump counts from the end of all three bytes, so 5 gives 0x8008 and DJNZ's 0xFD gives
    // 0x8000. When another prefix or ED follows, the first prefix is a whole step of 4 cycles, and
    // nothing after it has run yet at 0x8001.
    RunOpCases({
        {"DD LD A,n: the prefix's 4 and LD A,n's 7", {0xDD, 0x3E, 0x05, 0x00}, {}, {.af = 0x0500}, 11, 0x8003},
        {"DD JR NZ taken", {0xDD, 0x20, 0x05}, {.af = 0x0000}, {}, 16, 0x8008},
        {"DD JR NZ not taken", {0xDD, 0x20, 0x05, 0x00}, {.af = 0x0040}, {}, 11, 0x8003},
        {"DD DJNZ taken", {0xDD, 0x10, 0xFD}, {.bc = 0x0200}, {.bc = 0x0100}, 17, 0x8000},
        {"FD RET Z taken", {0xFD, 0xC8}, {.af = 0x0040, .sp = 0x8FFE}, {.sp = 0x9000}, 15, 0x1234,
         {{0x8FFE, 0x34}, {0x8FFF, 0x12}}},
        {"DD CALL C taken", {0xDD, 0xDC, 0x00, 0x70}, {.af = 0x0001, .sp = 0x9000}, {.sp = 0x8FFE}, 21, 0x7000},
        {"DD EX DE,HL swaps HL, not IX", {0xDD, 0xEB, 0x00}, {.de = 0x1111, .hl = 0x2222, .ix = 0x3333},
         {.de = 0x2222, .hl = 0x1111}, 8, 0x8002},
        {"DD ED: the DD alone is a 4-cycle no-op", {0xDD, 0xED, 0xB0}, {.af = 0x0100, .bc = 0x0200}, {}, 4, 0x8001},
        {"DD DD: the first DD alone", {0xDD, 0xDD, 0x21, 0x34, 0x12}, {}, {}, 4, 0x8001},
        {"FD DD: the FD alone", {0xFD, 0xDD, 0x23}, {}, {}, 4, 0x8001},
    });
}

// A chain of prefixes: each costs 4 and counts in R, the last one decides.
TEST_F(Z80Prefixed, DoubledPrefixesRunAsTheLastOne) {
    struct Case {
        const char* name;
        std::vector<uint8_t> code;
        int steps;
        int cycles;
        uint16_t ix, iy, pc;
        uint8_t r;
    } cases[] = {
        {"DD DD LD IX,nn", {0xDD, 0xDD, 0x21, 0x34, 0x12}, 2, 18, 0x1234, 0, 0x8005, 3},
        {"DD FD LD IY,nn", {0xDD, 0xFD, 0x21, 0x34, 0x12}, 2, 18, 0, 0x1234, 0x8005, 3},
        {"FD DD INC IX", {0xFD, 0xDD, 0x23}, 2, 14, 1, 0, 0x8003, 3},
        {"DD DD DD INC IX", {0xDD, 0xDD, 0xDD, 0x23}, 3, 18, 1, 0, 0x8004, 4},
        {"DD ED NEG", {0xDD, 0xED, 0x44}, 2, 12, 0, 0, 0x8003, 3},
    };
    for (const Case& c : cases) {
        SetUp();
        Poke(0x8000, c.code);
        m.cpu.pc = 0x8000;
        int cycles = 0;
        // Budget 1 ends the call after one step, so 1 minus the result is that step's cost. DD DD
        // LD IX,nn costs 4 and then 4 + 10, 18 in all.
        for (int k = 0; k < c.steps; ++k) cycles += 1 - Z80Execute(m.cpu, m.bus, 1);
        EXPECT_EQ(cycles, c.cycles) << c.name;
        EXPECT_EQ(m.cpu.ix, c.ix) << c.name;
        EXPECT_EQ(m.cpu.iy, c.iy) << c.name;
        EXPECT_EQ(m.cpu.pc, c.pc) << c.name;
        EXPECT_EQ(m.cpu.r, c.r) << c.name;
    }
}

// An opcode that does not involve HL, H or L behaves after DD or FD as it
// does unprefixed, with the cost it has unprefixed (on top of the prefix).
TEST_F(Z80Prefixed, IndexPageMatchesBasePageForOpcodesWithoutHL) {
    static uint8_t baseRam[kRamSize];
    for (int op = 0; op < 256; ++op) {
        if (op == 0xCB || op == 0xDD || op == 0xED || op == 0xFD) continue;
        if (UsesHL(op)) continue;  // an index form of its own
        // All flags clear and then all set, so each jump, call or return that depends on a flag is
        // seen going both ways.
        for (uint8_t flags : {0x00, 0xFF}) {
            Z80State results[2];
            // The base page has to run first: its memory is copied to baseRam, while the prefixed
            // run's memory stays in m.ram for the comparison after the loop.
            for (int prefixed = 0; prefixed < 2; ++prefixed) {
                SetUp();
                Poke(0x9000, {0x11, 0x22, 0x33, 0x44});
                Poke(0x8000, {static_cast<uint8_t>(op), 0x9A, 0x8B});
                m.cpu.af = static_cast<uint16_t>(0x5A00 | flags);
                m.cpu.bc = 0x9001; m.cpu.de = 0x9002; m.cpu.hl = 0x9000;
                // ix and iy differ from hl, so an instruction that used the index register in
                // place of HL would work on another address or value than the base run.
                m.cpu.ix = 0xA000; m.cpu.iy = 0xB000; m.cpu.sp = 0x9000;
                // Both runs have the opcode fetched: the loop's way for the
                // base page, the index page's own fetch after the prefix.
                m.cpu.pc = prefixed ? 0x8000 : 0x8001;
                m.cpu.cycleCount = 0;
                // Odd opcodes go through IY and even ones through IX, which covers both index
                // registers without doubling the runs.
                if (prefixed) Z80ExecIndexed(m.cpu, m.bus, op & 1 ? m.cpu.iy : m.cpu.ix);
                else Z80ExecBase(m.cpu, m.bus, static_cast<uint8_t>(op));
                results[prefixed] = m.cpu;
                if (!prefixed) std::memcpy(baseRam, m.ram, kRamSize);
            }
            SCOPED_TRACE(testing::Message() << "opcode " << op << " flags " << int(flags));
            uint8_t a[kZ80StoredBytes], b[kZ80StoredBytes];
            Z80StoreImage(results[0], a);
            Z80StoreImage(results[1], b);
            // The index page fetched the opcode itself: one more count in R.
            EXPECT_EQ(b[26], (a[26] + 1) & 0x7F);
            b[26] = a[26];
            for (size_t k = 0; k < kZ80StoredBytes; ++k) EXPECT_EQ(a[k], b[k]) << "image byte " << k;
            // cycleCount runs downwards. Z80ExecBase called on its own leaves out the opcode's
            // base cost, while the index page has already charged it, so the table value is taken
            // off the base result before comparing. The prefix's own 4 cycles appear in neither.
            EXPECT_EQ(results[0].cycleCount - baseCycles[op], results[1].cycleCount);
            EXPECT_EQ(results[0].wz, results[1].wz);
            EXPECT_EQ(0, std::memcmp(baseRam, m.ram, kRamSize)) << "memory";
        }
    }
}

TEST_F(Z80Prefixed, IndexedBitPage) {
    // The displacement comes before the last opcode byte, whose low three bits choose a register
    // that also receives the result: 0 is B, 4 is H, 7 is A, and 6 means none. RLC of 0x81 writes
    // 0x03 with flags 0x05, carry and even parity. BIT only reads, so it has no copy and takes 20
    // cycles instead of 23; 0x79, with its low bits at 1, still acts as BIT 7 and leaves C as it
    // was.
    RunOpCases({
        {"RLC (IX+2)", {0xDD, 0xCB, 0x02, 0x06}, {.ix = 0x9000}, {.af = 0x0005}, 23, -1, {{0x9002, 0x81}},
         {{0x9002, 0x03}}},
        {"RR (IY-1) with carry in", {0xFD, 0xCB, 0xFF, 0x1E}, {.af = 0x0001, .iy = 0x9001}, {.af = 0x0080}, 23, -1,
         {{0x9000, 0x00}}, {{0x9000, 0x80}}},
        {"SLL (IX+0)", {0xDD, 0xCB, 0x00, 0x36}, {.ix = 0x9000}, {.af = 0x0001}, 23, -1, {{0x9000, 0x80}},
         {{0x9000, 0x01}}},
        {"SRL (IX+1) to zero", {0xDD, 0xCB, 0x01, 0x3E}, {.ix = 0x9000}, {.af = 0x0045}, 23, -1, {{0x9001, 0x01}},
         {{0x9001, 0x00}}},
        {"DD CB 02 00: RLC (IX+2) copied into B", {0xDD, 0xCB, 0x02, 0x00, 0x00}, {.bc = 0x1234, .ix = 0x9000},
         {.af = 0x0005, .bc = 0x0334}, 23, 0x8004, {{0x9002, 0x81}}, {{0x9002, 0x03}}},
        {"DD CB 02 C7: SET 0,(IX+2) copied into A", {0xDD, 0xCB, 0x02, 0xC7, 0x00}, {.ix = 0x9000},
         {.af = 0x8100}, 23, 0x8004, {{0x9002, 0x80}}, {{0x9002, 0x81}}},
        {"FD CB 01 1C: RR (IY+1) copied into the real H", {0xFD, 0xCB, 0x01, 0x1C}, {.hl = 0x5577, .iy = 0x9000},
         {.af = 0x0045, .hl = 0x0077}, 23, -1, {{0x9001, 0x01}}, {{0x9001, 0x00}}},
        {"BIT 0,(IX+2) set", {0xDD, 0xCB, 0x02, 0x47}, {.ix = 0x9000}, {.af = 0x0010}, 20, -1, {{0x9002, 0x01}}},
        {"BIT 7,(IY-1) clear, any low bits", {0xFD, 0xCB, 0xFF, 0x79}, {.af = 0x0001, .iy = 0x9001},
         {.af = 0x0055}, 20, -1, {{0x9000, 0x7F}}},
        {"BIT 7,(IX+0) set gives S", {0xDD, 0xCB, 0x00, 0x7E}, {.ix = 0x9000}, {.af = 0x0090}, 20, -1,
         {{0x9000, 0x80}}},
        {"SET 0,(IX+5)", {0xDD, 0xCB, 0x05, 0xC6}, {.af = 0x00FF, .ix = 0x9000}, {}, 23, -1, {{0x9005, 0x00}},
         {{0x9005, 0x01}}},
        {"RES 7,(IY+5)", {0xFD, 0xCB, 0x05, 0xBE}, {.iy = 0x9000}, {}, 23, -1, {{0x9005, 0xFF}},
         {{0x9005, 0x7F}}},
    });
}

TEST_F(Z80Prefixed, ExtendedArithmeticAndLoads) {
    // 0 - 0x80 is 0x80 again, so NEG reports overflow as well as S, N and C: 0x87. The 16-bit
    // forms take S, H and bits 5 and 3 from the high byte: 0x1000 - 1 - 1 is 0x0FFE, where the
    // borrow from bit 12 sets H and 0x0F gives bit 3, so F is 0x1A with N. RRD turns nibbles round
    // between A and memory: A 0x84 and byte 0x20 become 0x80 and 0x42, with C kept.
    RunOpCases({
        {"NEG of 0x80", {0xED, 0x44}, {.af = 0x8000}, {.af = 0x8087}, 8},
        {"NEG of 0", {0xED, 0x44}, {.af = 0x0001}, {.af = 0x0042}, 8},
        {"NEG of 1", {0xED, 0x44}, {.af = 0x0100}, {.af = 0xFFBB}, 8},
        {"NEG of 0x10 has no H", {0xED, 0x44}, {.af = 0x1000}, {.af = 0xF0A3}, 8},
        {"ED ED is two NOPs: the NEG after it waits", {0xED, 0xED, 0x44}, {.af = 0x0100}, {}, 8, 0x8002},
        {"SBC HL,BC borrow into bit 12", {0xED, 0x42}, {.af = 0x0001, .bc = 0x0001, .hl = 0x1000},
         {.af = 0x001A, .hl = 0x0FFE}, 15},
        {"SBC HL,DE overflow", {0xED, 0x52}, {.de = 0x0001, .hl = 0x8000}, {.af = 0x003E, .hl = 0x7FFF}, 15},
        {"SBC HL,HL with carry", {0xED, 0x62}, {.af = 0x0029, .hl = 0x1234}, {.af = 0x00BB, .hl = 0xFFFF}, 15},
        {"SBC HL,SP to zero", {0xED, 0x72}, {.hl = 0x4000, .sp = 0x4000}, {.af = 0x0042, .hl = 0x0000}, 15},
        {"ADC HL,BC overflow with carry in", {0xED, 0x4A}, {.af = 0x0001, .bc = 0x0000, .hl = 0x7FFF},
         {.af = 0x0094, .hl = 0x8000}, 15},
        {"ADC HL,DE to zero", {0xED, 0x5A}, {.af = 0x0002, .de = 0x0001, .hl = 0xFFFF},
         {.af = 0x0051, .hl = 0x0000}, 15},
        {"ADC HL,HL", {0xED, 0x6A}, {.hl = 0x4000}, {.af = 0x0084, .hl = 0x8000}, 15},
        {"ADC HL,SP", {0xED, 0x7A}, {.hl = 0x0001, .sp = 0x0001}, {.af = 0x0000, .hl = 0x0002}, 15},
        {"LD (nn),BC", {0xED, 0x43, 0x00, 0x90}, {.bc = 0x1234}, {}, 20, -1, {}, {{0x9000, 0x34}, {0x9001, 0x12}}},
        {"LD DE,(nn)", {0xED, 0x5B, 0x00, 0x90}, {}, {.de = 0xCAFE}, 20, -1, {{0x9000, 0xFE}, {0x9001, 0xCA}}},
        {"LD (nn),HL long form", {0xED, 0x63, 0x00, 0x90}, {.hl = 0x0102}, {}, 20, -1, {},
         {{0x9000, 0x02}, {0x9001, 0x01}}},
        {"LD HL,(nn) long form", {0xED, 0x6B, 0x00, 0x90}, {}, {.hl = 0x0304}, 20, -1,
         {{0x9000, 0x04}, {0x9001, 0x03}}},
        {"LD (nn),SP", {0xED, 0x73, 0x00, 0x90}, {.sp = 0xABCD}, {}, 20, -1, {}, {{0x9000, 0xCD}, {0x9001, 0xAB}}},
        {"LD SP,(nn)", {0xED, 0x7B, 0x00, 0x90}, {}, {.sp = 0x8765}, 20, -1, {{0x9000, 0x65}, {0x9001, 0x87}}},
        {"RRD", {0xED, 0x67}, {.af = 0x8401, .hl = 0x9000}, {.af = 0x8081}, 18, -1, {{0x9000, 0x20}},
         {{0x9000, 0x42}}},
        {"RLD", {0xED, 0x6F}, {.af = 0x7A01, .hl = 0x9000}, {.af = 0x7321}, 18, -1, {{0x9000, 0x31}},
         {{0x9000, 0x1A}}},
        {"RLD to zero A", {0xED, 0x6F}, {.af = 0x00FF, .hl = 0x9000}, {.af = 0x0045}, 18, -1, {{0x9000, 0x0F}},
         {{0x9000, 0xF0}}},
    });
}

struct IffCase {
    const char* name;
    std::vector<uint8_t> code;
    uint8_t iff, i, r;
    uint16_t af;
    uint8_t iffOut, iOut, rOut;
    uint16_t afOut;
    int cycles;
};

// The ED prefix and the opcode are both fetches: R counts two.
TEST_F(Z80Prefixed, InterruptControlAndSpecialRegisters) {
    const IffCase cases[] = {
        {"IM 1", {0xED, 0x56}, kIffMode2 | kIffIff1, 0, 0, 0, kIffMode1 | kIffIff1, 0, 2, 0, 8},
        {"IM 2", {0xED, 0x5E}, kIffMode1, 0, 0, 0, kIffMode2, 0, 2, 0, 8},
        {"IM 0", {0xED, 0x46}, kIffMode2 | kIffIff2, 0, 0, 0, kIffIff2, 0, 2, 0, 8},
        {"LD I,A", {0xED, 0x47}, 0, 0, 0, 0x40FF, 0, 0x40, 2, 0x40FF, 9},
        {"LD R,A: all eight bits, after the counts", {0xED, 0x4F}, 0, 0, 0x7F, 0x81FF, 0, 0, 0x81, 0x81FF, 9},
        {"LD A,I with IFF2", {0xED, 0x57}, kIffIff2, 0x80, 0, 0x00FF, kIffIff2, 0x80, 2, 0x8085, 9},
        {"LD A,I zero without IFF2", {0xED, 0x57}, 0, 0x00, 0, 0x12D6, 0, 0, 2, 0x0040, 9},
        {"LD A,R reads R after both counts", {0xED, 0x5F}, kIffIff2, 0, 0x80, 0x0001, kIffIff2, 0, 0x82, 0x8285, 9},
        {"LD A,R wraps in seven bits", {0xED, 0x5F}, 0, 0, 0x7E, 0x0000, 0, 0, 0x00, 0x0040, 9},
        {"LD A,R bits 5 and 3 from R", {0xED, 0x5F}, 0, 0, 0x26, 0x0000, 0, 0, 0x28, 0x2828, 9},
        {"RETN copies IFF2 to IFF1", {0xED, 0x45}, kIffIff2, 0, 0, 0, kIffIff1 | kIffIff2, 0, 2, 0, 14},
        {"RETI clears IFF1 without IFF2", {0xED, 0x4D}, kIffIff1, 0, 0, 0, 0, 0, 2, 0, 14},
    };
    for (const IffCase& c : cases) {
        SetUp();
        Poke(0x9000, {0x34, 0x12});
        m.cpu.sp = 0x9000;
        m.cpu.iff = c.iff; m.cpu.i = c.i; m.cpu.r = c.r; m.cpu.af = c.af;
        EXPECT_EQ(1 - RunAt(0x8000, c.code), c.cycles) << c.name;
        EXPECT_EQ(m.cpu.iff, c.iffOut) << c.name;
        EXPECT_EQ(m.cpu.i, c.iOut) << c.name;
        EXPECT_EQ(m.cpu.r, c.rOut) << c.name;
        EXPECT_EQ(m.cpu.af, c.afOut) << c.name;
    }
}

TEST_F(Z80Prefixed, LdARDoesNotDependOnTheBudget) {
    // LD A,R, then HALT and two halt cycles in the same call.
    m.cpu.r = 0x05;
    // Out of 20, LD A,R takes 9, HALT 4 and two halt cycles 8, which ends at -1. LD A,R sees 5 + 2
    // = 7; the three later fetches bring R to 0x0A but must not reach A.
    EXPECT_EQ(RunAt(0x8000, {0xED, 0x5F, 0x76}, 20), -1);
    EXPECT_EQ(A(), 0x07);
    EXPECT_EQ(m.cpu.r, 0x0A);
}

TEST_F(Z80Prefixed, InputAndOutputThroughC) {
    struct Case {
        const char* name;
        std::vector<uint8_t> code;
        uint16_t af, bc, de, hl;
        uint8_t input;
        std::vector<PortAccess> reads, writes;
        uint16_t afOut, bcOut, deOut, hlOut;
    };
    // The port address is all of bc, not C alone. IN sets S, Z and P/V from the value and keeps
    // the carry: 0x80 with carry set gives 0x81. IN (C) drops the value after setting the flags:
    // 0x03 has two bits set, so P/V is 1. OUT leaves the flags alone.
    const Case cases[] = {
        {"IN B,(C)", {0xED, 0x40}, 0x0001, 0x12FE, 0, 0, 0x80, {{0x12FE, 0x80}}, {}, 0x0081, 0x80FE, 0, 0},
        {"IN L,(C) zero", {0xED, 0x68}, 0x00FE, 0x0100, 0, 0xAAAA, 0x00, {{0x0100, 0x00}}, {}, 0x0044, 0x0100, 0,
         0xAA00},
        {"IN A,(C)", {0xED, 0x78}, 0x0000, 0x3344, 0, 0, 0x07, {{0x3344, 0x07}}, {}, 0x0700, 0x3344, 0, 0},
        {"IN (C) sets flags only", {0xED, 0x70}, 0x5500, 0x0102, 0x1111, 0x2222, 0x03, {{0x0102, 0x03}}, {},
         0x5504, 0x0102, 0x1111, 0x2222},
        {"OUT (C),D", {0xED, 0x51}, 0x00FF, 0x09AF, 0x4200, 0, 0, {}, {{0x09AF, 0x42}}, 0x00FF, 0x09AF, 0x4200, 0},
        {"OUT (C),A", {0xED, 0x79}, 0x3300, 0x0011, 0, 0, 0, {}, {{0x0011, 0x33}}, 0x3300, 0x0011, 0, 0},
        {"OUT (C),0 writes 0", {0xED, 0x71, 0x00}, 0, 0x0011, 0, 0, 0, {}, {{0x0011, 0x00}}, 0, 0x0011, 0, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        // The value the port will deliver. The recorder's lists are compared whole below, so an
        // extra access fails the test as much as a missing one.
        portRecorder.inputs = {c.input};
        m.cpu.af = c.af; m.cpu.bc = c.bc; m.cpu.de = c.de; m.cpu.hl = c.hl;
        Poke(0x8000, c.code);
        m.cpu.pc = 0x8000;
        Z80Execute(m.cpu, m.bus, 1);
        EXPECT_EQ(portRecorder.reads, c.reads) << c.name;
        EXPECT_EQ(portRecorder.writes, c.writes) << c.name;
        EXPECT_EQ(m.cpu.af, c.afOut) << c.name;
        EXPECT_EQ(m.cpu.bc, c.bcOut) << c.name;
        EXPECT_EQ(m.cpu.de, c.deOut) << c.name;
        EXPECT_EQ(m.cpu.hl, c.hlOut) << c.name;
    }
}

// Undefined ED opcodes: two NOPs, no effect but their 8 cycles (4 on the
// page) and the count of the opcode fetch.
TEST_F(Z80Prefixed, UnimplementedEdOpcodesDoNothing) {
    for (int op = 0; op < 256; ++op) {
        if (op >= 0x40 && op < 0x80 && op != 0x77 && op != 0x7F) continue;
        // The mask picks opcodes with top bits 101 and bit 2 clear: A0 to A3, A8 to AB, B0 to B3
        // and B8 to BB.
        if ((op & 0xE4) == 0xA0 || op == 0xFE) continue;  // the block instructions, the trap
        SetUp();
        Poke(0x9000, {0x11, 0x22});
        m.cpu.af = 0x12FF; m.cpu.bc = 0x9001; m.cpu.de = 0x9000; m.cpu.hl = 0x9000;
        m.cpu.sp = 0x9000; m.cpu.iff = kIffIff2 | kIffMode1; m.cpu.i = 0x33; m.cpu.r = 0x44;
        // The expected state is the starting state with just pc and R one further, so the image
        // comparison below also catches a change to a register not named here.
        Z80State before = m.cpu;
        before.pc = 0x8002;
        before.r = 0x45;
        m.cpu.pc = 0x8001;
        m.cpu.cycleCount = 0;
        Z80ExecED(m.cpu, m.bus);
        uint8_t a[kZ80StoredBytes], b[kZ80StoredBytes];
        Z80StoreImage(before, a);
        Z80StoreImage(m.cpu, b);
        EXPECT_EQ(0, std::memcmp(a, b, kZ80StoredBytes)) << "ED " << op;
        EXPECT_EQ(m.cpu.cycleCount, -4) << "ED " << op;
        EXPECT_EQ(Peek(0x9000), 0x11) << "ED " << op;
        EXPECT_TRUE(portRecorder.reads.empty() && portRecorder.writes.empty()) << "ED " << op;
    }
}

TEST_F(Z80Prefixed, SingleBlockSteps) {
    // LDI takes bits 5 and 3 from bits 1 and 3 of A plus the byte: 0 + 0x5A has both. With S, Z
    // and C kept and P/V set because bc is 1, F is 0xED. CPI and CPD use A minus the byte minus H:
    // 0 - 1 - 1 = 0xFE also has both bits, and with S, H and N that makes 0xBA. P/V drops out when
    // the count reaches 0.
    RunOpCases({
        {"LDI keeps S Z C and bits 5, 3", {0xED, 0xA0}, {.af = 0x00FF, .bc = 0x0002, .de = 0xA000, .hl = 0x9000},
         {.af = 0x00ED, .bc = 0x0001, .de = 0xA001, .hl = 0x9001}, 16, -1, {{0x9000, 0x5A}}, {{0xA000, 0x5A}}},
        {"LDD to count 0 clears P/V", {0xED, 0xA8}, {.af = 0x00FF, .bc = 0x0001, .de = 0xA000, .hl = 0x9000},
         {.af = 0x00E9, .bc = 0x0000, .de = 0x9FFF, .hl = 0x8FFF}, 16, -1, {{0x9000, 0x5A}}, {{0xA000, 0x5A}}},
        {"CPI match", {0xED, 0xA1}, {.af = 0x1001, .bc = 0x0002, .hl = 0x9000},
         {.af = 0x1047, .bc = 0x0001, .hl = 0x9001}, 16, -1, {{0x9000, 0x10}}},
        {"CPD last byte, no match", {0xED, 0xA9}, {.af = 0x0028, .bc = 0x0001, .hl = 0x9000},
         {.af = 0x00BA, .bc = 0x0000, .hl = 0x8FFF}, 16, -1, {{0x9000, 0x01}}},
    });
}

TEST_F(Z80Prefixed, BlockInputOutputSteps) {
    struct Case {
        const char* name;
        uint8_t op;
        uint16_t bc, hl;
        uint8_t memory;  // at hl before
        uint8_t input;
        std::vector<PortAccess> reads, writes;
        uint16_t bcOut, hlOut;
        uint8_t fOut;
        uint8_t memoryOut;  // at the original hl
    };
    // In the first row k is 0x77 + 0x11 = 0x88; (k & 7) ^ B is 1, odd parity, and F comes out 0.
    // In the third, 0x80 + 0x91 = 0x111 passes 255 and sets H and C, while the new B, 0x28, gives
    // bits 5 and 3. For OUTI from 0x90FE the new L is 0xFF, so byte 2 makes 0x101.
    const Case cases[] = {
        // INI/IND: k = byte + (C +/- 1); OUTI/OUTD: k = byte + the new L.
        // S Z 5 3 from the new B, N = bit 7 of the byte, H = C = k > 255,
        // P/V = parity of (k & 7) ^ B.
        {"INI uses B before the decrement", 0xA2, 0x0210, 0x9000, 0x00, 0x77, {{0x0210, 0x77}}, {}, 0x0110, 0x9001,
         0x00, 0x77},
        {"IND to B 0 sets Z", 0xAA, 0x0110, 0x9000, 0x00, 0x66, {{0x0110, 0x66}}, {}, 0x0010, 0x8FFF,
         kFlagZ | kFlagPV, 0x66},
        {"INI of a byte with bit 7 sets N; byte + C + 1 carries", 0xA2, 0x2990, 0x9000, 0x00, 0x80,
         {{0x2990, 0x80}}, {}, 0x2890, 0x9001, 0x28 | kFlagH | kFlagN | kFlagC, 0x80},
        {"OUTI uses B after the decrement", 0xA3, 0x0210, 0x9000, 0x44, 0, {}, {{0x0110, 0x44}}, 0x0110, 0x9001,
         0x00, 0x44},
        {"OUTI carry when byte + L passes 255", 0xA3, 0x0110, 0x90FE, 0x02, 0, {}, {{0x0010, 0x02}}, 0x0010,
         0x90FF, kFlagZ | kFlagH | kFlagC, 0x02},
        {"OUTD L after its step", 0xAB, 0x0510, 0x9000, 0xFF, 0, {}, {{0x0410, 0xFF}}, 0x0410, 0x8FFF,
         kFlagN | kFlagH | kFlagC, 0xFF},
    };
    for (const Case& c : cases) {
        SetUp();
        portRecorder.inputs = {c.input};
        m.cpu.af = 0xFFFF; m.cpu.bc = c.bc; m.cpu.hl = c.hl;
        Poke(c.hl, {c.memory});
        EXPECT_EQ(1 - RunAt(0x8000, {0xED, c.op}), 16) << c.name;
        EXPECT_EQ(portRecorder.reads, c.reads) << c.name;
        EXPECT_EQ(portRecorder.writes, c.writes) << c.name;
        EXPECT_EQ(m.cpu.bc, c.bcOut) << c.name;
        EXPECT_EQ(m.cpu.hl, c.hlOut) << c.name;
        EXPECT_EQ(F(), c.fOut) << c.name;
        EXPECT_EQ(A(), 0xFF) << c.name;
        EXPECT_EQ(Peek(c.hl), c.memoryOut) << c.name;
    }
}

TEST_F(Z80Prefixed, LdirWithLargeBudgetRunsToTheEnd) {
    Poke(0x9000, {1, 2, 3});
    m.cpu.af = 0x00FF; m.cpu.bc = 3; m.cpu.hl = 0x9000; m.cpu.de = 0xA000;
    EXPECT_EQ(RunAt(0x8000, {0xED, 0xB0}, 58), 0);  // 21, 21, then 16
    EXPECT_EQ(m.cpu.pc, 0x8002);
    EXPECT_EQ(m.cpu.bc, 0);
    EXPECT_EQ(m.cpu.hl, 0x9003);
    EXPECT_EQ(m.cpu.de, 0xA003);
    EXPECT_EQ(F(), 0xE1);  // A + 3 has bit 1: bit 5 set
    EXPECT_EQ(m.cpu.r, 6);   // ED and B0 fetched again each iteration
    EXPECT_EQ(Peek(0xA000), 1);
    EXPECT_EQ(Peek(0xA001), 2);
    EXPECT_EQ(Peek(0xA002), 3);
}

// With the scheduler's budget of 1 each call does one iteration: -20, and
// -15 for the last, pc staying on the ED byte until then. An iteration that
// repeats takes bits 5 and 3 from pc's high byte (0x80 here: none) and WZ
// is pc + 1; the block I/O forms also change P/V and H when they repeat.
struct RepeatCase {
    const char* name;
    uint8_t op;
    uint16_t bc;
    // Also sets the number of iterations: one call for each entry, the last being the one that
    // does not repeat.
    std::vector<uint8_t> f;  // F after each call, from F 0xFF, A 0x00, bytes 0x01, input 0xFF
};

TEST_F(Z80Prefixed, RepeatingBlocksDoOneIterationPerCall) {
    // In LDIR the first two calls give S, Z, C and P/V, 0xC5; the last has bc 0 and no P/V, 0xC1.
    // CPIR compares 0 with 1: while it repeats, bits 5 and 3 are 0 from pc, 0x97; the last step
    // takes them from 0xFE instead, 0xBB.
    const RepeatCase cases[] = {
        {"LDIR", 0xB0, 3, {0xC5, 0xC5, 0xC1}},
        {"LDDR", 0xB8, 2, {0xC5, 0xC1}},
        {"CPIR without a match", 0xB1, 3, {0x97, 0x97, 0xBB}},
        {"INIR", 0xB2, 0x0300, {0x07, 0x03, 0x57}},
        {"INDR", 0xBA, 0x0200, {0x03, 0x57}},
        {"OTIR", 0xB3, 0x0300, {0x00, 0x04, 0x40}},
        {"OTDR", 0xBB, 0x0200, {0x04, 0x40}},
    };
    for (const RepeatCase& c : cases) {
        SetUp();
        // Fills the whole page because hl starts in its middle and the rows walk up or down from
        // there.
        for (int k = 0; k < 256; ++k) Poke(static_cast<uint16_t>(0x9000 + k), {0x01});
        Poke(0x8000, {0xED, c.op});
        m.cpu.af = 0x00FF; m.cpu.bc = c.bc; m.cpu.hl = 0x9080; m.cpu.de = 0xA080;
        m.cpu.pc = 0x8000;
        int iterations = static_cast<int>(c.f.size());
        for (int k = 1; k <= iterations; ++k) {
            SCOPED_TRACE(testing::Message() << c.name << " iteration " << k);
            int32_t result = Z80Execute(m.cpu, m.bus, 1);
            if (k < iterations) {
                EXPECT_EQ(result, -20);
                EXPECT_EQ(m.cpu.pc, 0x8000);
                EXPECT_EQ(m.cpu.wz, 0x8001);
            } else {
                EXPECT_EQ(result, -15);
                EXPECT_EQ(m.cpu.pc, 0x8002);
            }
            EXPECT_EQ(F(), c.f[k - 1]);
        }
        bool down = c.op & 0x08;
        EXPECT_EQ(m.cpu.hl, 0x9080 + (down ? -iterations : iterations)) << c.name;
    }
}

struct BudgetStopCase {
    const char* name;
    uint8_t op;
    int32_t budget;
    int32_t result;
    uint16_t bcAfter;
    uint16_t pcAfter;
};

// Iterations run while the budget is positive, each fetched again.
TEST_F(Z80Prefixed, BlockStopsWhenItsBudgetIsSpent) {
    // The check comes before each iteration, not before the whole block. With 22 cycles the first
    // leaves 1, so a second runs and ends at -20 with bc 1. pc still points at the ED byte, so the
    // next call carries on from the registers alone.
    const BudgetStopCase cases[] = {
        {"LDIR spent exactly", 0xB0, 21, 0, 2, 0x8000},
        {"LDIR one cycle left runs another", 0xB0, 22, -20, 1, 0x8000},
        {"LDIR to the end", 0xB0, 58, 0, 0, 0x8002},
        {"CPIR spent exactly", 0xB1, 42, 0, 1, 0x8000},
        {"CPDR spent exactly", 0xB9, 21, 0, 2, 0x8000},
        {"INIR spent exactly", 0xB2, 21, 0, 0x0200, 0x8000},
        {"OTDR spent exactly", 0xBB, 42, 0, 0x0100, 0x8000},
    };
    for (const BudgetStopCase& c : cases) {
        SetUp();
        // The I/O forms count in B only, so their 3 goes in the high byte; the copies and compares
        // count in all of bc. A is 0x42 so that the compare rows do not stop early on a match.
        m.cpu.af = 0x4200; m.cpu.bc = (c.op & 3) >= 2 ? 0x0300 : 3; m.cpu.hl = 0x9080; m.cpu.de = 0xA080;
        EXPECT_EQ(RunAt(0x8000, {0xED, c.op}, c.budget), c.result) << c.name;
        EXPECT_EQ(m.cpu.bc, c.bcAfter) << c.name;
        EXPECT_EQ(m.cpu.pc, c.pcAfter) << c.name;
    }
}

TEST_F(Z80Prefixed, CpirStopsAtTheMatch) {
    Poke(0x9000, {1, 2, 3, 4, 5, 0x42, 0x42});
    m.cpu.af = 0x4201; m.cpu.bc = 20; m.cpu.hl = 0x9000;
    // The match is the sixth byte: five repeats at 21 and a last step at 16 make 121. bc goes from
    // 20 to 14, and hl stops just past the match, so the second 0x42 is not looked at.
    EXPECT_EQ(RunAt(0x8000, {0xED, 0xB1}, 121), 0);  // exactly 121 cycles
    EXPECT_EQ(m.cpu.bc, 14);
    EXPECT_EQ(m.cpu.hl, 0x9006);
    EXPECT_EQ(m.cpu.pc, 0x8002);
    EXPECT_EQ(F(), kFlagZ | kFlagPV | kFlagN | kFlagC);
}

TEST_F(Z80Prefixed, CpirMatchOnTheLastByteClearsPV) {
    Poke(0x9000, {7, 8, 9});
    m.cpu.af = 0x0900; m.cpu.bc = 3; m.cpu.hl = 0x9000;
    EXPECT_EQ(RunAt(0x8000, {0xED, 0xB1}, 58), 0);
    EXPECT_EQ(m.cpu.bc, 0);
    // Z says found and P/V clear says the count is used up. The two are independent, so a match on
    // the last byte gives both at once.
    EXPECT_EQ(F(), kFlagZ | kFlagN);
}

TEST_F(Z80Prefixed, CpdrRunsToTheEndWithItsBudget) {
    m.cpu.af = 0x4200; m.cpu.bc = 100; m.cpu.hl = 0x90FF;
    EXPECT_EQ(RunAt(0x8000, {0xED, 0xB9}, 100 * 21 - 5), 0);
    EXPECT_EQ(m.cpu.bc, 0);
    EXPECT_EQ(m.cpu.hl, 0x909B);
    EXPECT_EQ(m.cpu.pc, 0x8002);
    // 0x42 - 0 leaves no S, Z or H; count exhausted; n = 0x42 has bit 1.
    EXPECT_EQ(F(), kFlagN | 0x20);
}

TEST_F(Z80Prefixed, CpdrStopsAtAMatch) {
    Poke(0x9000, {0x42});
    m.cpu.af = 0x4200; m.cpu.bc = 0x10; m.cpu.hl = 0x9003;
    EXPECT_EQ(RunAt(0x8000, {0xED, 0xB9}, 4 * 21 - 5), 0);
    EXPECT_EQ(m.cpu.bc, 0x0C);
    EXPECT_EQ(m.cpu.hl, 0x8FFF);
    EXPECT_EQ(F(), kFlagZ | kFlagPV | kFlagN);
}

TEST_F(Z80Prefixed, BlockCountZeroMeansFullRange) {
    // For INIR only B counts, and 0 wraps to 0xFF on the first decrement, so 256 bytes are read. B
    // goes on the port before it is decremented: the first port is 0x0000 and the last 0x0100.
    m.cpu.bc = 0x0000; m.cpu.hl = 0x9000;
    portRecorder.inputs.assign(256, 0xAB);
    EXPECT_EQ(RunAt(0x8000, {0xED, 0xB2}, 256 * 21 - 5), 0);
    EXPECT_EQ(portRecorder.reads.size(), 256u);
    EXPECT_EQ(portRecorder.reads.front().port, 0x0000);
    EXPECT_EQ(portRecorder.reads.back().port, 0x0100);
    EXPECT_EQ(Peek(0x90FF), 0xAB);
    EXPECT_EQ(m.cpu.hl, 0x9100);

    SetUp();
    // bc 0 means 65536 copies, which pass over the LDIR itself at 0x0000. hl and de are equal, so
    // each byte is copied onto itself and the code survives.
    m.cpu.bc = 0x0000; m.cpu.hl = 0x4000; m.cpu.de = 0x4000;
    EXPECT_EQ(RunAt(0x0000, {0xED, 0xB0}, 65536 * 21 - 5), 0);
    EXPECT_EQ(m.cpu.pc, 0x0002);
    EXPECT_EQ(m.cpu.bc, 0);
    EXPECT_EQ(m.cpu.hl, 0x4000);
}

TEST_F(Z80Prefixed, OtirPutsTheDecrementedBOnThePort) {
    Poke(0x9000, {0x10, 0x20, 0x30});
    m.cpu.bc = 0x0311; m.cpu.hl = 0x9000;
    EXPECT_EQ(RunAt(0x8000, {0xED, 0xB3}, 58), 0);
    // B is decremented before the output, so from 3 the ports run 2, 1, 0 in the high byte, unlike
    // INIR, which shows B before the step.
    const std::vector<PortAccess> expected = {{0x0211, 0x10}, {0x0111, 0x20}, {0x0011, 0x30}};
    EXPECT_EQ(portRecorder.writes, expected);
    // 0x33 & 7 is 3, and with B at 0 that has even parity, so P/V is set; 0x33 does not pass 255,
    // so H and C stay clear.
    EXPECT_EQ(F(), kFlagZ | kFlagPV);  // k = 0x30 + 0x03
}

// A file-level variable because the handler is a plain function; the test clears it first, so a
// handler that did not run leaves 0.
static uint16_t trapSeenPc;
// Changes A, keeps F and moves pc; the address it leaves in pc is where execution goes on.
static void TestTrap(void*, Z80State& s) {
    trapSeenPc = s.pc;
    s.af = static_cast<uint16_t>(0x9900 | (s.af & 0xFF));
    s.pc = 0x9000;
}

TEST_F(Z80Prefixed, TrapCallsTheHandlerAndContinuesWhereItLeaves) {
    Poke(0x9000, {0x06, 0x07});  // LD B,7
    m.bus.trap = TestTrap;
    trapSeenPc = 0;
    EXPECT_EQ(RunAt(0x3AA9, {0xED, 0xFE}), -7);  // the trap costs 8, as two NOPs
    // The handler sees pc already past both trap bytes, 0x3AA9 + 2, so one that leaves pc alone
    // goes on after the trap.
    EXPECT_EQ(trapSeenPc, 0x3AAB);
    EXPECT_EQ(A(), 0x99);
    EXPECT_EQ(m.cpu.pc, 0x9000);
    EXPECT_EQ(Z80Execute(m.cpu, m.bus, 1), -6);
    EXPECT_EQ(Hi(m.cpu.bc), 7);
    EXPECT_EQ(m.cpu.pc, 0x9002);
}

TEST_F(Z80Prefixed, TrapWithoutHandlerIsTwoNops) {
    m.cpu.af = 0x1234;
    EXPECT_EQ(RunAt(0x8000, {0xED, 0xFE, 0x00}), -7);
    EXPECT_EQ(m.cpu.pc, 0x8002);
    EXPECT_EQ(m.cpu.af, 0x1234);
}
