// The chip's undocumented behaviour, one table per group: R, bits 5 and 3
// of F, WZ, T-states of the prefixed forms, the DD CB register copies, the
// ED mirrors, HALT and EI / DI. Each case is one instruction of a measured
// chip: registers in, one Z80Execute(1), registers, memory, ports and
// cycles out.
#include "tests/z80/z80_fixture.h"

namespace {

using Z80Exact = Z80Test;

// -1: not set on entry (0, or what the fixture leaves) / not checked on exit.
struct Cpu {
    // Plain int, wider than any register, so that -1 stays apart from every real value: an
    // expected 0x0000 or 0xFFFF is still checked. Cases fill it with designated initializers,
    // which must follow the order of declaration here.
    int af = -1, bc = -1, de = -1, hl = -1, ix = -1, iy = -1, sp = -1;
    int pc = -1, wz = -1, r = -1, i = -1, iff = -1, q = -1;
};

// An aggregate filled by position up to cycles; the vectors after it have defaults, so a case that
// needs a later one writes {} for those it skips. The OUT cases, for example, pass empty memOut,
// inputs and reads to get to writes.
struct ExactCase {
    const char* name;
    std::vector<uint8_t> code;  // at in.pc (0x8000 when not given)
    Cpu in;
    Cpu out;  // pc -1: just past the code
    // The full cost of the one step, prefixes included: DD NOP is 8, not 4.
    int cycles;
    std::vector<MemByte> memIn = {};
    std::vector<MemByte> memOut = {};
    std::vector<uint8_t> inputs = {};      // what IN reads, in order
    std::vector<PortAccess> reads = {};    // checked when inputs are given
    std::vector<PortAccess> writes = {};   // checked always
};

// Sets up the machine from c.in, runs one step and compares against c.out. Everything is cleared
// first, so a case doesn't depend on those before it, and m.cpu is left as the step ended, so a
// caller can look at more of it afterwards.
void RunCase(Vg5000& m, const ExactCase& c) {
    SCOPED_TRACE(c.name);
    // Cases rely on cleared memory for what they don't list: POP IX, for one, reads zeros at
    // 0x9000, and SET 0 on an unlisted byte yields 01.
    std::memset(m.ram, 0, sizeof m.ram);
    Z80Reset(m.cpu);
    // The recorder is shared by all cases; without a fresh one, the accesses of the case before
    // would be compared with this one's lists.
    portRecorder = PortRecorder{};
    portRecorder.inputs = c.inputs;
    for (const MemByte& b : c.memIn) MemWrite(m, b.address, b.value);
    uint16_t at = c.in.pc < 0 ? 0x8000 : static_cast<uint16_t>(c.in.pc);
    // Written after memIn, so the code wins if both name an address. The cast wraps addresses past
    // 0xFFFF to 0.
    for (size_t k = 0; k < c.code.size(); ++k) MemWrite(m, static_cast<uint16_t>(at + k), c.code[k]);
    // The generic lambda converts to the type of each field, since registers differ in width; a
    // negative value leaves what Z80Reset put there.
    auto set = [](int v, auto& field) {
        if (v >= 0) field = static_cast<std::remove_reference_t<decltype(field)>>(v);
    };
    set(c.in.af, m.cpu.af); set(c.in.bc, m.cpu.bc); set(c.in.de, m.cpu.de); set(c.in.hl, m.cpu.hl);
    set(c.in.ix, m.cpu.ix); set(c.in.iy, m.cpu.iy); set(c.in.sp, m.cpu.sp); set(c.in.wz, m.cpu.wz);
    set(c.in.r, m.cpu.r); set(c.in.i, m.cpu.i); set(c.in.iff, m.cpu.iff); set(c.in.q, m.cpu.q);
    m.cpu.pc = at;
    // Z80Execute returns the budget less the cycles spent. A budget of 1 is used up by any single
    // step, so 1 minus the result is that step's cost: a NOP returns -3, and 1 - (-3) = 4.
    EXPECT_EQ(1 - Z80Execute(m.cpu, m.bus, 1), c.cycles) << "cycles";
    // The default suits instructions that fall through. Jumps, returns and repeating block
    // instructions must give pc: a repeating LDIR ends back on its own first byte, 0x8000 rather
    // than 0x8002. The sum is an int and does not wrap at 0xFFFF.
    int pc = c.out.pc < 0 ? at + static_cast<int>(c.code.size()) : c.out.pc;
    EXPECT_EQ(m.cpu.pc, pc) << "pc";
    auto check = [](int expected, int got, const char* what) {
        if (expected >= 0) { EXPECT_EQ(got, expected) << what; }
    };
    // i and q serve as inputs only; a value given for them in out is not compared.
    check(c.out.af, m.cpu.af, "af"); check(c.out.bc, m.cpu.bc, "bc"); check(c.out.de, m.cpu.de, "de");
    check(c.out.hl, m.cpu.hl, "hl"); check(c.out.ix, m.cpu.ix, "ix"); check(c.out.iy, m.cpu.iy, "iy");
    check(c.out.sp, m.cpu.sp, "sp"); check(c.out.wz, m.cpu.wz, "wz"); check(c.out.r, m.cpu.r, "r");
    check(c.out.iff, m.cpu.iff, "iff");
    for (const MemByte& b : c.memOut) EXPECT_EQ(MemRead(m, b.address), b.value) << "memory " << b.address;
    // A case that reads a port without listing inputs has its reads left unchecked.
    if (!c.inputs.empty()) { EXPECT_EQ(portRecorder.reads, c.reads) << "port reads"; }
    // An empty list is compared too, so a case that names no writes also proves that its
    // instruction made none.
    EXPECT_EQ(portRecorder.writes, c.writes) << "port writes";
}

// RunCase uses EXPECT checks, so a failing case does not stop the rest, and its trace names it in
// the output.
void RunAll(Vg5000& m, const std::vector<ExactCase>& cases) {
    for (const ExactCase& c : cases) RunCase(m, c);
}

// Both interrupt enables set, with no interrupt mode bit.
constexpr int kOn = kIffIff1 | kIffIff2;

// R counts every opcode fetch in its low seven bits: prefixes, CB, ED; not
// the displacement or the last byte of DD CB d op.
TEST_F(Z80Exact, RefreshRegister) {
    // The increment wraps within seven bits, so FF goes to 80 and not to 00. LD A,R shows the
    // order: R starts at 35, both fetches count first, so A gets 37; F is 20 because 37 has bit 5
    // set and bit 3 clear. LD R,A is the reverse: the copy comes after the fetches, so R ends as
    // 0B with nothing added.
    RunAll(m, {
        {"NOP: 7F wraps to 00", {0x00}, {.r = 0x7F}, {.r = 0x00}, 4},
        {"bit 7 is kept", {0x00}, {.r = 0xFF}, {.r = 0x80}, 4},
        {"RLC B: two fetches", {0xCB, 0x00}, {.r = 0x45}, {.r = 0x47}, 8},
        {"DD CB d 06: two fetches, 23 cycles", {0xDD, 0xCB, 0x00, 0x06}, {.r = 0x59}, {.r = 0x5B}, 23},
        {"DD NOP: two fetches, 8 cycles", {0xDD, 0x00}, {.r = 0x52}, {.r = 0x54}, 8},
        {"LD A,R reads R after both fetches", {0xED, 0x5F}, {.af = 0x0000, .r = 0x35}, {.af = 0x3720, .r = 0x37}, 9},
        {"LD R,A: R is A exactly", {0xED, 0x4F}, {.af = 0x0B00, .r = 0x3E}, {.r = 0x0B}, 9},
        {"LDIR fetches ED and B0 again each iteration", {0xED, 0xB0}, {.bc = 2, .de = 0xA000, .hl = 0x9000, .r = 0x10},
         {.pc = 0x8000, .r = 0x12}, 21},
    });
}

// Bits 5 and 3 of F, and the other rules of the flags.
TEST_F(Z80Exact, FlagBits5And3) {
    // Worked values: CP B takes 1C - 9C = 80 with a borrow, and bits 5 and 3 from the operand 9C,
    // giving 8F. LDI forms 4A + E8 = 32 in eight bits; its bit 3 is clear and its bit 1 is set,
    // which puts 1 in bit 5 of F. CPI forms 14 - 6B - 1 = A8, as there is a half borrow, so only
    // bit 3 is set. The two SCF cases differ in q: equal to F, it leaves A alone to supply the
    // bits; zero, it lets the old F be ORed in.
    RunAll(m, {
        {"ADD A,B", {0x80}, {.af = 0x51A7, .bc = 0x5C00}, {.af = 0xADAC}, 4},
        {"CP B: from the operand", {0xB8}, {.af = 0x1C00, .bc = 0x9C00}, {.af = 0x1C8F}, 4},
        {"INC A", {0x3C}, {.af = 0x4E31}, {.af = 0x4F09}, 4},
        {"RLCA", {0x07}, {.af = 0xA508}, {.af = 0x4B09}, 4},
        {"RLC B", {0xCB, 0x00}, {.af = 0x0000, .bc = 0xBD00}, {.af = 0x002D, .bc = 0x7B00}, 8},
        {"BIT 0,B: from the register", {0xCB, 0x40}, {.af = 0x0000, .bc = 0x8700}, {.af = 0x0010}, 8},
        {"BIT 0,(HL): from WZ's high byte", {0xCB, 0x46}, {.af = 0x00E3, .hl = 0xB3FD, .wz = 0x5D48},
         {.af = 0x0019, .wz = 0x5D48}, 12, {{0xB3FD, 0x6B}}},
        {"BIT 0,(IX-60h): from the address", {0xDD, 0xCB, 0xA0, 0x46}, {.af = 0x0000, .ix = 0xDB03},
         {.af = 0x0018, .wz = 0xDAA3}, 20, {{0xDAA3, 0x01}}},
        {"SCF after flags: A alone", {0x37}, {.af = 0x6E6F, .q = 0x6F}, {.af = 0x6E6D}, 4},
        {"SCF after no flags: A | F", {0x37}, {.af = 0x272C, .q = 0x00}, {.af = 0x272D}, 4},
        {"CCF", {0x3F}, {.af = 0x97F4, .q = 0xF4}, {.af = 0x97C5}, 4},
        {"CPL", {0x2F}, {.af = 0xA117}, {.af = 0x5E1F}, 4},
        {"NEG", {0xED, 0x44}, {.af = 0x5200}, {.af = 0xAEBB}, 8},
        {"NEG of 80", {0xED, 0x44}, {.af = 0x8000}, {.af = 0x8087}, 8},
        {"DAA", {0x27}, {.af = 0xF34E}, {.af = 0x9387}, 4},
        {"ADD HL,BC: from the high byte", {0x09}, {.af = 0x004B, .bc = 0x61F3, .hl = 0xB015},
         {.af = 0x0041, .hl = 0x1208, .wz = 0xB016}, 11},
        {"ADC HL,BC", {0xED, 0x4A}, {.af = 0x0001, .bc = 0xB0CF, .hl = 0x37AD}, {.af = 0x00A8, .hl = 0xE87D, .wz = 0x37AE},
         15},
        {"LD A,I", {0xED, 0x57}, {.af = 0x0013, .i = 0x98, .iff = kIffIff2}, {.af = 0x988D}, 9},
        {"IN F,(C)", {0xED, 0x70}, {.af = 0x0000, .bc = 0x0284}, {.af = 0x00A0, .bc = 0x0284, .wz = 0x0285}, 12, {}, {},
         {0xB0}, {{0x0284, 0xB0}}},
        {"RRD", {0xED, 0x67}, {.af = 0x4200, .hl = 0x098F}, {.af = 0x480C, .wz = 0x0990}, 18, {{0x098F, 0x38}},
         {{0x098F, 0x23}}},
        {"LDI: n = A + byte, bit 5 from its bit 1", {0xED, 0xA0}, {.af = 0x4AF3, .bc = 5, .de = 0xA000, .hl = 0x9000},
         {.af = 0x4AE5}, 16, {{0x9000, 0xE8}}, {{0xA000, 0xE8}}},
        {"LDD", {0xED, 0xA8}, {.af = 0x87D9, .bc = 5, .de = 0xA000, .hl = 0x9000}, {.af = 0x87ED}, 16,
         {{0x9000, 0xA7}}},
        {"CPI: n = A - byte - H", {0xED, 0xA1}, {.af = 0x1400, .bc = 5, .hl = 0x9000, .wz = 0x90A1},
         {.af = 0x149E, .wz = 0x90A2}, 16, {{0x9000, 0x6B}}},
        {"LDIR repeating: from pc's high byte", {0xED, 0xB0}, {.af = 0xDEDC, .bc = 5, .de = 0xA000, .hl = 0x9000, .pc = 0x11D4},
         {.af = 0xDEC4, .pc = 0x11D4, .wz = 0x11D5}, 21, {{0x9000, 0x2E}}},
        {"CPIR repeating", {0xED, 0xB1}, {.af = 0x2001, .bc = 5, .hl = 0x9000, .pc = 0xE842},
         {.af = 0x202F, .pc = 0xE842, .wz = 0xE843}, 21, {{0x9000, 0x10}}},
        {"CPIR match", {0xED, 0xB1}, {.af = 0xCC00, .bc = 5, .hl = 0x9000, .wz = 0x1000}, {.af = 0xCC46, .wz = 0x1001}, 16,
         {{0x9000, 0xCC}}},
        {"CPDR repeating", {0xED, 0xB9}, {.af = 0x9001, .bc = 5, .hl = 0x9000, .pc = 0xB4F3},
         {.af = 0x90A7, .pc = 0xB4F3}, 21, {{0x9000, 0x10}}},
        {"INI", {0xED, 0xA2}, {.af = 0x0000, .bc = 0x6662, .hl = 0x9000}, {.af = 0x0024, .bc = 0x6562, .wz = 0x6663}, 16,
         {}, {{0x9000, 0x5B}}, {0x5B}, {{0x6662, 0x5B}}},
        {"OUTI", {0xED, 0xA3}, {.af = 0x0000, .bc = 0xD80A, .hl = 0x9090}, {.af = 0x0097, .bc = 0xD70A, .hl = 0x9091,
         .wz = 0xD70B}, 16, {{0x9090, 0xF2}}, {}, {}, {}, {{0xD70A, 0xF2}}},
        {"OUTD", {0xED, 0xAB}, {.af = 0x0000, .bc = 0xD993, .hl = 0x9001}, {.af = 0x008E, .wz = 0xD892}, 16,
         {{0x9001, 0xD0}}, {}, {}, {}, {{0xD893, 0xD0}}},
        {"INIR repeating, C and N", {0xED, 0xB2}, {.af = 0x0000, .bc = 0xFFD8, .hl = 0x9000, .pc = 0x5F7E},
         {.af = 0x008B, .bc = 0xFED8, .pc = 0x5F7E}, 21, {}, {}, {0xAC}, {{0xFFD8, 0xAC}}},
        {"INIR repeating, C without N", {0xED, 0xB2}, {.af = 0x0000, .bc = 0x6D9D, .hl = 0x9000, .pc = 0x7BD7},
         {.af = 0x0029, .pc = 0x7BD7}, 21, {}, {}, {0x76}, {{0x6D9D, 0x76}}},
        {"INIR repeating, no C", {0xED, 0xB2}, {.af = 0x0000, .bc = 0x3237, .hl = 0x9000, .pc = 0x361D},
         {.af = 0x0022, .pc = 0x361D}, 21, {}, {}, {0x9A}, {{0x3237, 0x9A}}},
        {"OTIR last step", {0xED, 0xB3}, {.af = 0x0000, .bc = 0x0105, .hl = 0x90F4}, {.af = 0x0055, .bc = 0x0005,
         .hl = 0x90F5, .wz = 0x0006}, 16, {{0x90F4, 0x71}}, {}, {}, {}, {{0x0005, 0x71}}},
    });
}

// WZ, the internal address register.
TEST_F(Z80Exact, Wz) {
    // The increments differ in width. LD A,(DE) adds 1 to the whole address, 90FF to 9100, while
    // LD (BC),A adds 1 to the low byte alone and puts A on top: BC 90FF with A 12 gives 1200. The
    // cases marked as kept load WZ with a recognisable value first, so that a stray write would
    // show.
    RunAll(m, {
        {"LD A,(nn)", {0x3A, 0x04, 0x10}, {}, {.wz = 0x1005}, 13},
        {"LD (nn),A: A and the low byte + 1", {0x32, 0x85, 0xC8}, {.af = 0x9700}, {.wz = 0x9786}, 13},
        {"LD (BC),A", {0x02}, {.af = 0xA200, .bc = 0x8A1E}, {.wz = 0xA21F}, 7},
        {"LD (BC),A: no carry into the high byte", {0x02}, {.af = 0x1200, .bc = 0x90FF}, {.wz = 0x1200}, 7},
        {"LD A,(DE)", {0x1A}, {.de = 0x90FF}, {.wz = 0x9100}, 7},
        {"LD HL,(nn)", {0x2A, 0xCA, 0x4D}, {}, {.wz = 0x4DCB}, 16},
        {"LD (nn),BC", {0xED, 0x43, 0xEB, 0x88}, {}, {.wz = 0x88EC}, 20},
        {"JP NZ not taken: the operand", {0xC2, 0xD0, 0xA4}, {.af = 0x0040}, {.wz = 0xA4D0}, 10},
        {"CALL C not taken", {0xDC, 0x34, 0x12}, {.af = 0x0000}, {.wz = 0x1234}, 10},
        {"RET: the address popped", {0xC9}, {.sp = 0x9000}, {.pc = 0xEEC4, .wz = 0xEEC4}, 10, {{0x9000, 0xC4},
         {0x9001, 0xEE}}},
        {"RET NZ not taken: kept", {0xC0}, {.af = 0x0040, .wz = 0x1111}, {.wz = 0x1111}, 5},
        {"RST 38", {0xFF}, {.sp = 0x9000}, {.pc = 0x0038, .wz = 0x0038}, 11},
        {"JR: the target", {0x18, 0x10}, {}, {.pc = 0x8012, .wz = 0x8012}, 12},
        {"JR NZ not taken: kept", {0x20, 0x10}, {.af = 0x0040, .wz = 0x2222}, {.wz = 0x2222}, 7},
        {"DJNZ with B 1: kept", {0x10, 0x10}, {.bc = 0x0100, .wz = 0x3333}, {.wz = 0x3333}, 8},
        {"EX (SP),HL: the new HL", {0xE3}, {.hl = 0x1111, .sp = 0x9000}, {.hl = 0xE8E4, .wz = 0xE8E4}, 19,
         {{0x9000, 0xE4}, {0x9001, 0xE8}}},
        {"IN A,(n): A before the read", {0xDB, 0xF9}, {.af = 0xE300}, {.wz = 0xE3FA}, 11, {}, {}, {0x00},
         {{0xE3F9, 0x00}}},
        {"OUT (n),A", {0xD3, 0x9F}, {.af = 0x6600}, {.wz = 0x66A0}, 11, {}, {}, {}, {}, {{0x669F, 0x66}}},
        {"LD (IX+d),n", {0xDD, 0x36, 0x14, 0x2F}, {.ix = 0xF602}, {.wz = 0xF616}, 19, {}, {{0xF616, 0x2F}}},
        {"OUT (C),A", {0xED, 0x79}, {.af = 0x0000, .bc = 0xB209}, {.wz = 0xB20A}, 12, {}, {}, {}, {}, {{0xB209, 0x00}}},
        {"JP (HL): kept", {0xE9}, {.hl = 0x4000, .wz = 0x4444}, {.pc = 0x4000, .wz = 0x4444}, 4},
        {"LD A,(HL): kept", {0x7E}, {.hl = 0x9000, .wz = 0x5555}, {.wz = 0x5555}, 7},
        {"RLD: HL + 1", {0xED, 0x6F}, {.hl = 0x90FF}, {.wz = 0x9100}, 18},
    });
}

// Cycles of the prefixed forms.
TEST_F(Z80Exact, PrefixedCycles) {
    // An empty out still checks pc, the cycles and that no port was written. Both DD JR NZ cases
    // use a displacement of 0, so pc ends in the same place either way and only the cycles, 16
    // against 11, tell taken from not taken.
    RunAll(m, {
        {"DD NOP", {0xDD, 0x00}, {}, {}, 8},
        {"DD HALT", {0xDD, 0x76}, {}, {}, 8},
        {"DD EX DE,HL exchanges DE and HL", {0xDD, 0xEB}, {.de = 0x1111, .hl = 0x2222, .ix = 0x3333},
         {.de = 0x2222, .hl = 0x1111, .ix = 0x3333}, 8},
        {"DD JR NZ taken", {0xDD, 0x20, 0x00}, {.af = 0x0000}, {}, 16},
        {"DD JR NZ not taken", {0xDD, 0x20, 0x00}, {.af = 0x0040}, {}, 11},
        {"LD B,IXh", {0xDD, 0x44}, {.ix = 0x1200}, {.bc = 0x1200}, 8},
        {"LD IXh,n", {0xDD, 0x26, 0x77}, {}, {.ix = 0x7700}, 11},
        {"LD H,(IX+d): the real H", {0xDD, 0x66, 0x01}, {.hl = 0x0000, .ix = 0x9000}, {.hl = 0x5A00, .ix = 0x9000}, 19,
         {{0x9001, 0x5A}}},
        {"INC (IX+d)", {0xDD, 0x34, 0x00}, {.ix = 0x9000}, {}, 23},
        {"LD IX,nn", {0xDD, 0x21, 0x00, 0x00}, {}, {}, 14},
        {"LD IX,(nn)", {0xDD, 0x2A, 0x00, 0x90}, {}, {.wz = 0x9001}, 20},
        {"INC IX", {0xDD, 0x23}, {}, {}, 10},
        {"ADD IX,BC", {0xDD, 0x09}, {}, {}, 15},
        {"PUSH IX", {0xDD, 0xE5}, {.sp = 0x9000}, {}, 15},
        {"POP IX", {0xDD, 0xE1}, {.sp = 0x9000}, {}, 14},
        {"EX (SP),IX", {0xDD, 0xE3}, {.sp = 0x9000}, {}, 23},
        {"JP (IX)", {0xDD, 0xE9}, {.ix = 0x4000}, {.pc = 0x4000}, 8},
        {"LD SP,IX", {0xDD, 0xF9}, {.ix = 0x4000}, {.sp = 0x4000}, 10},
        {"DD CB BIT", {0xDD, 0xCB, 0x00, 0x46}, {.ix = 0x9000}, {}, 20},
        {"DD CB RLC", {0xDD, 0xCB, 0x00, 0x06}, {.ix = 0x9000}, {}, 23},
        {"DD CB SET with a copy", {0xDD, 0xCB, 0x00, 0xC0}, {.ix = 0x9000}, {.bc = 0x0100}, 23},
        {"CB BIT n,(HL)", {0xCB, 0x46}, {.hl = 0x9000}, {}, 12},
        {"CB RLC (HL)", {0xCB, 0x06}, {.hl = 0x9000}, {}, 15},
        {"ED 77: two NOPs", {0xED, 0x77}, {.r = 0x30}, {.r = 0x32}, 8},
        {"ED 00: two NOPs", {0xED, 0x00}, {}, {}, 8},
        {"LDI", {0xED, 0xA0}, {.bc = 2}, {}, 16},
    });
}

// DD CB d op with a register in its low bits: the result goes to memory and
// to the register (the real H and L).
TEST_F(Z80Exact, IndexedBitPageCopies) {
    // The displacement is signed: F2 is -14, so 0CF9 leads to 0CEB. There FB rotates to F7 with
    // carry out; F is A1, that is sign, bit 5 and carry, with P/V clear because F7 has an odd
    // number of ones. The low three bits of the last byte choose the register: 0 for B, 5 for L.
    RunAll(m, {
        {"RLC (IX-0Eh) to B", {0xDD, 0xCB, 0xF2, 0x00}, {.af = 0x0000, .bc = 0x0000, .ix = 0x0CF9},
         {.af = 0x00A1, .bc = 0xF700, .wz = 0x0CEB}, 23, {{0x0CEB, 0xFB}}, {{0x0CEB, 0xF7}}},
        {"RES 0,(IX-6Eh) to L", {0xDD, 0xCB, 0x92, 0x85}, {.hl = 0x0000, .ix = 0x2856}, {.hl = 0x008C}, 23,
         {{0x27E8, 0x8D}}, {{0x27E8, 0x8C}}},
        {"SET 0,(IY+4) to L", {0xFD, 0xCB, 0x04, 0xC5}, {.hl = 0x0000, .iy = 0x9000}, {.hl = 0x001B}, 23,
         {{0x9004, 0x1A}}, {{0x9004, 0x1B}}},
        {"BIT 1,(IX+0) with low bits 7: no register write", {0xDD, 0xCB, 0x00, 0x4F}, {.af = 0x1200, .ix = 0x9000},
         {.af = 0x1210}, 20, {{0x9000, 0x02}}},
    });
}

// The undocumented ED mirrors.
TEST_F(Z80Exact, EdMirrors) {
    // The returns start with the two enables unequal, so the direction of the copy shows: IFF2
    // alone ends with both set, IFF1 alone ends with neither. Mode 0 is the absence of both mode
    // bits, hence an iff of 0 after IM 0. Returns without memIn pop 0000 from cleared memory.
    RunAll(m, {
        {"ED 4C: NEG", {0xED, 0x4C}, {.af = 0x9400}, {.af = 0x6C3B}, 8},
        {"ED 7C: NEG", {0xED, 0x7C}, {.af = 0x0100}, {.af = 0xFFBB}, 8},
        {"ED 4D RETI: IFF1 from IFF2", {0xED, 0x4D}, {.sp = 0x9000, .iff = kIffIff2}, {.pc = 0x0000, .iff = kOn}, 14},
        {"ED 55: RETN", {0xED, 0x55}, {.sp = 0x9000, .iff = kIffIff1}, {.pc = 0x3C41, .wz = 0x3C41, .iff = 0}, 14,
         {{0x9000, 0x41}, {0x9001, 0x3C}}},
        {"ED 7D: RETN", {0xED, 0x7D}, {.sp = 0x9000, .iff = kIffIff2}, {.pc = 0x0000, .iff = kOn}, 14},
        {"ED 4E: IM 0", {0xED, 0x4E}, {.iff = kIffMode1}, {.iff = 0}, 8},
        {"ED 66: IM 0", {0xED, 0x66}, {.iff = kIffMode2}, {.iff = 0}, 8},
        {"ED 6E: IM 0", {0xED, 0x6E}, {.iff = 0}, {.iff = 0}, 8},
        {"ED 76: IM 1", {0xED, 0x76}, {.iff = kIffMode2}, {.iff = kIffMode1}, 8},
        {"ED 7E: IM 2", {0xED, 0x7E}, {.iff = 0}, {.iff = kIffMode2}, 8},
        {"ED 71: OUT (C),0", {0xED, 0x71}, {.bc = 0xDEE2}, {.wz = 0xDEE3}, 12, {}, {}, {}, {}, {{0xDEE2, 0x00}}},
        {"ED 77: NOP NOP", {0xED, 0x77}, {.af = 0x1234, .r = 0x30}, {.af = 0x1234, .r = 0x32}, 8},
    });
}

// HALT, EI and DI as single instructions.
TEST_F(Z80Exact, HaltEiDi) {
    // A budget of 1 ends the call with HALT itself, so R and the cycles hold no halt cycles yet: R
    // goes from 06 to 07, or to 08 with a prefix.
    RunAll(m, {
        {"HALT: pc past it", {0x76}, {.pc = 0xF875, .r = 0x06}, {.pc = 0xF876, .r = 0x07}, 4},
        {"FD HALT", {0xFD, 0x76}, {.r = 0x06}, {.r = 0x08}, 8},
        {"EI with both set", {0xFB}, {.iff = kOn}, {.iff = kOn}, 4},
        {"EI with both clear", {0xFB}, {.iff = 0}, {.iff = kOn}, 4},
        {"DI", {0xF3}, {.iff = kOn}, {.iff = 0}, 4},
    });
    // The halt state, the EI hold-off: see the loop tests.
    RunCase(m, {"EI leaves the hold-off set at the end of its step", {0xFB}, {}, {}, 4});
    // Cpu has no field for the hold-off, so it is read from the state RunCase leaves behind.
    EXPECT_EQ(m.cpu.eiHold, 1);
}

// An exerciser of our own: every operand pair of the ALU group and the
// rotates, with all flag bits in, folded into a CRC-32 (as the classic
// exercisers do) and compared with the same fold over a model written here
// from the flag rules, never from the core's tables.
uint8_t ModelParity(unsigned v) {
    // Each fold XORs the upper half of the remaining bits into the lower, until bit 0 is the XOR
    // of all eight. An odd count of ones gives 0, an even count gives the P/V bit: 07 folds to 7,
    // 6, 5, whose bit 0 is 1, so the result is 0.
    v &= 0xFF;
    v ^= v >> 4;
    v ^= v >> 2;
    v ^= v >> 1;
    return (v & 1) ? 0 : 0x04;
}

// op is the operation field, bits 5 to 3 of the opcode. The result has A in the high byte and F in
// the low one, the layout of the core's af, so the two can be folded alike.
uint16_t ModelAlu(int op, uint8_t a, uint8_t v, uint8_t f) {
    int c = f & 1;
    int r = 0, flags = 0;
    switch (op) {
        case 0: case 1: {  // ADD, ADC
            int cin = op == 1 ? c : 0;
            int sum = a + v + cin;
            r = sum & 0xFF;
            // Overflow needs both operands to differ in sign from the result: 7F + 01 = 80 sets
            // it, FF + 01 = 00 does not.
            bool overflow = ((a ^ r) & (v ^ r) & 0x80) != 0;
            // The mask A8 copies sign, bit 5 and bit 3 straight from the result. The low digits
            // add up to at most 15 + 15 + 1 = 31, so bit 4 of that sum is exactly the half carry
            // and already sits at H's place.
            flags = (r & 0xA8) | (r == 0 ? 0x40 : 0) | (((a & 0xF) + (v & 0xF) + cin) & 0x10) | (overflow ? 4 : 0) |
                    (sum >> 8);
            break;
        }
        case 2: case 3: case 7: {  // SUB, SBC, CP
            int cin = op == 3 ? c : 0;
            // Kept signed, so that a borrow shows as a negative value: 00 - 01 is -1, which gives
            // the result FF and sets carry.
            int diff = a - v - cin;
            r = diff & 0xFF;
            // For a subtraction, overflow needs operands of different signs and a result whose
            // sign differs from A's: 80 - 01 = 7F.
            bool overflow = ((a ^ v) & (a ^ r) & 0x80) != 0;
            flags = (r & 0x80) | (r == 0 ? 0x40 : 0) | ((((a & 0xF) - (v & 0xF) - cin) < 0) ? 0x10 : 0) |
                    (overflow ? 4 : 0) | 2 | (diff < 0 ? 1 : 0);
            // CP takes these two bits from the operand, SUB and SBC from the result, which is why
            // the mask above leaves them out.
            flags |= (op == 7 ? v : r) & 0x28;
            // CP gives A back unchanged. This must come after the flags, which are computed from
            // the difference.
            if (op == 7) r = a;
            break;
        }
        default: {  // AND, XOR, OR
            r = op == 4 ? (a & v) : op == 5 ? (a ^ v) : (a | v);
            // These operations leave N and carry clear whatever came in; H is set by AND alone.
            flags = (r & 0xA8) | (r == 0 ? 0x40 : 0) | ModelParity(r) | (op == 4 ? 0x10 : 0);
            break;
        }
    }
    return static_cast<uint16_t>(r << 8 | flags);
}

// RLCA, RRCA, RLA, RRA, DAA, CPL, SCF, CCF (q: F when the instruction
// before produced flags, else 0).
uint16_t ModelAccumulator(int y, uint8_t a, uint8_t f, uint8_t q) {
    // r and flags start as the inputs, so SCF and CCF, which never assign r, return A as it was.
    int c = f & 1, r = a, flags = f;
    const int keep = 0xC4;  // S Z P/V
    switch (y) {
        // The bit leaving at the top both re-enters at bit 0 and becomes carry. A = A5 with F = 08
        // gives 4B and 09: carry, and bit 3 of the new A.
        case 0: r = (a << 1 | a >> 7) & 0xFF; flags = (f & keep) | (r & 0x28) | (a >> 7); break;
        case 1: r = (a >> 1 | a << 7) & 0xFF; flags = (f & keep) | (r & 0x28) | (a & 1); break;
        // Here the old carry enters at bit 0 instead of the bit that leaves, so the rotation runs
        // through nine bits.
        case 2: r = (a << 1 | c) & 0xFF; flags = (f & keep) | (r & 0x28) | (a >> 7); break;
        case 3: r = (a >> 1 | c << 7) & 0xFF; flags = (f & keep) | (r & 0x28) | (a & 1); break;
        case 4: {
            int d = 0, carry = c;
            // The correction is collected in d from the original A and applied once. With F = 4E
            // (N set, H and C clear), F3 needs no 06 but is above 99, so d is 60 and the result is
            // F3 - 60 = 93 with carry set.
            if ((f & 0x10) || (a & 0x0F) > 9) d |= 0x06;
            // Tests A before any 06 is added: 9A gets both parts, and 9A + 66 leaves 00 with
            // carry. A carry that came in is kept, never cleared.
            if (c || a > 0x99) {
                d |= 0x60;
                carry = 1;
            }
            r = ((f & 2) ? a - d : a + d) & 0xFF;
            // 60 cannot touch bit 4, so a change there means that the 06 carried or borrowed out
            // of the low digit, which is what H reports.
            flags = (r & 0xA8) | (r == 0 ? 0x40 : 0) | ((a ^ r) & 0x10) | ModelParity(r) | (f & 2) | carry;
            break;
        }
        case 5: r = ~a & 0xFF; flags = (f & 0xC5) | 0x12 | (r & 0x28); break;
        // When q equals f the XOR cancels and A alone supplies bits 5 and 3; when q is 0 the old F
        // is ORed in.
        case 6: flags = (f & keep) | (((q ^ f) | a) & 0x28) | 1; break;
        // The old carry moves to H before being inverted: carry in gives H set and carry clear, no
        // carry gives the opposite.
        default: flags = (f & keep) | (((q ^ f) | a) & 0x28) | (c << 4) | (c ^ 1); break;
    }
    return static_cast<uint16_t>(r << 8 | flags);
}

// Folds the low byte, then the high one, so F goes in before A. The start value comes from the
// caller, and there is no final inversion; both sides are folded the same way, so comparing the
// raw values is enough.
uint32_t Crc32(uint32_t crc, uint16_t word) {
    for (int k = 0; k < 2; ++k) {
        crc ^= (word >> (8 * k)) & 0xFF;
        // 0u - (crc & 1) is all ones when the bit shifted out is 1 and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int b = 0; b < 8; ++b) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return crc;
}

// The core and the model each feed their own CRC in the same order. The fold depends on order, so
// both updates must stay paired within one iteration. A mismatch names the operation but not the
// operands that caused it.
TEST_F(Z80Exact, ExerciserCrcOverTheAluGroups) {
    // Flag bytes in: all bits 5 and 3 combinations with and without carry,
    // H and N (for DAA), and a spread of the rest.
    const uint8_t flagsIn[] = {0x00, 0x01, 0x28, 0x29, 0xFF, 0xD7, 0x12, 0x13, 0x02, 0x10, 0xC4};
    for (int op = 0; op < 8; ++op) {
        // Restarted for each operation, so a fault in one does not make the later ones fail.
        uint32_t model = 0xFFFFFFFF, core = 0xFFFFFFFF;
        for (int a = 0; a < 256; ++a) {
            // Steps of 3 go from 0 to 255 exactly, 86 values, so both ends of the range are
            // covered: 256 * 86 * 3 = 66048 instructions for each operation.
            for (int v = 0; v < 256; v += 3) {
                // 29 sets carry and bits 5 and 3, D7 the other bits and carry, so every flag bit
                // comes in both as 0 and as 1.
                for (uint8_t f : {uint8_t{0x00}, uint8_t{0x29}, uint8_t{0xD7}}) {
                    // AF must be loaded anew each time, because the instruction before has
                    // overwritten it.
                    m.cpu.af = static_cast<uint16_t>(a << 8 | f);
                    m.cpu.bc = static_cast<uint16_t>(v << 8);
                    // The shift binds tighter than the OR: op 1 gives 88, ADC A,B. B is the high
                    // half of bc, hence the shift of v above.
                    Poke(0x8000, {static_cast<uint8_t>(0x80 | op << 3)});  // op A,B
                    m.cpu.pc = 0x8000;
                    Z80Execute(m.cpu, m.bus, 1);
                    core = Crc32(core, m.cpu.af);
                    model = Crc32(model, ModelAlu(op, static_cast<uint8_t>(a), static_cast<uint8_t>(v), f));
                }
            }
        }
        EXPECT_EQ(core, model) << "ALU op " << op;
    }
    for (int y = 0; y < 8; ++y) {
        uint32_t model = 0xFFFFFFFF, core = 0xFFFFFFFF;
        for (int a = 0; a < 256; ++a) {
            for (uint8_t f : flagsIn) {
                // Covers both situations the model distinguishes: no flags produced by the
                // instruction before, or exactly the F now held. They matter to SCF and CCF only.
                for (uint8_t q : {uint8_t{0x00}, f}) {
                    m.cpu.af = static_cast<uint16_t>(a << 8 | f);
                    m.cpu.q = q;
                    // The same opcode layout with 07 as its base: y = 4 gives 27, DAA, and y = 7
                    // gives 3F, CCF.
                    Poke(0x8000, {static_cast<uint8_t>(0x07 | y << 3)});
                    m.cpu.pc = 0x8000;
                    Z80Execute(m.cpu, m.bus, 1);
                    core = Crc32(core, m.cpu.af);
                    model = Crc32(model, ModelAccumulator(y, static_cast<uint8_t>(a), f, q));
                }
            }
        }
        EXPECT_EQ(core, model) << "accumulator op " << y;
    }
}

}  // namespace
