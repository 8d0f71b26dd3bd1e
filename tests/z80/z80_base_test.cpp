// Base and CB pages: effects, flags and cycles by instruction family.
#include "tests/z80/z80_fixture.h"

using Z80Base = Z80Test;

// Covers loads between registers, memory and the stack. Words are stored low byte first: LD
// (nn),HL at 90FF puts EF there and BE at 9100. PUSH stores the high byte at sp - 1 and the low
// byte at sp - 2, both modulo 65536, so from sp 0001 they land at 0000 and FFFF.
TEST_F(Z80Base, Loads) {
    // Each row gives the bytes, the registers before, the registers that change, and the cycles;
    // then come the expected pc, memory before and memory after where needed. A -1 fills the pc
    // column when the row has no jump but still lists memory.
    RunOpCases({
        {"LD B,C", {0x41}, {.bc = 0x0012}, {.bc = 0x1212}, 4},
        {"LD B,B does nothing", {0x40}, {.af = 0x12FF, .bc = 0x3456}, {}, 4},
        {"LD H,n", {0x26, 0x99}, {.hl = 0x0011}, {.hl = 0x9911}, 7},
        {"LD A,(HL)", {0x7E}, {.hl = 0x9000}, {.af = 0xAB00}, 7, -1, {{0x9000, 0xAB}}},
        {"LD L,(HL)", {0x6E}, {.hl = 0x9000}, {.hl = 0x90CD}, 7, -1, {{0x9000, 0xCD}}},
        {"LD (HL),B", {0x70}, {.bc = 0x5500, .hl = 0x9000}, {}, 7, -1, {}, {{0x9000, 0x55}}},
        {"LD (HL),n", {0x36, 0x77}, {.hl = 0x9000}, {}, 10, -1, {}, {{0x9000, 0x77}}},
        {"LD A,(BC)", {0x0A}, {.bc = 0x9001}, {.af = 0x3300}, 7, -1, {{0x9001, 0x33}}},
        {"LD A,(DE)", {0x1A}, {.de = 0x9002}, {.af = 0x4400}, 7, -1, {{0x9002, 0x44}}},
        {"LD (BC),A", {0x02}, {.af = 0x6600, .bc = 0x9003}, {}, 7, -1, {}, {{0x9003, 0x66}}},
        {"LD (DE),A", {0x12}, {.af = 0x4400, .de = 0x9002}, {}, 7, -1, {}, {{0x9002, 0x44}}},
        {"LD A,(nn)", {0x3A, 0x00, 0x90}, {}, {.af = 0x5A00}, 13, -1, {{0x9000, 0x5A}}},
        {"LD (nn),A", {0x32, 0x05, 0x90}, {.af = 0xA500}, {}, 13, -1, {}, {{0x9005, 0xA5}}},
        {"LD HL,(nn)", {0x2A, 0x00, 0x90}, {}, {.hl = 0x1234}, 16, -1, {{0x9000, 0x34}, {0x9001, 0x12}}},
        {"LD (nn),HL", {0x22, 0xFF, 0x90}, {.hl = 0xBEEF}, {}, 16, -1, {}, {{0x90FF, 0xEF}, {0x9100, 0xBE}}},
        {"LD BC,nn", {0x01, 0x34, 0x12}, {}, {.bc = 0x1234}, 10},
        {"LD SP,nn", {0x31, 0x00, 0xC0}, {}, {.sp = 0xC000}, 10},
        {"LD SP,HL", {0xF9}, {.hl = 0x4321}, {.sp = 0x4321}, 6},
        {"PUSH BC writes high byte higher", {0xC5}, {.bc = 0x1234, .sp = 0x9000}, {.sp = 0x8FFE}, 11, -1, {},
         {{0x8FFF, 0x12}, {0x8FFE, 0x34}}},
        {"PUSH AF", {0xF5}, {.af = 0xA1D7, .sp = 0x9000}, {.sp = 0x8FFE}, 11, -1, {},
         {{0x8FFF, 0xA1}, {0x8FFE, 0xD7}}},
        {"POP AF loads bits 5 and 3", {0xF1}, {.sp = 0x8FFE}, {.af = 0x12FF, .sp = 0x9000}, 10, -1,
         {{0x8FFE, 0xFF}, {0x8FFF, 0x12}}},
        {"POP DE", {0xD1}, {.sp = 0x8FFE}, {.de = 0x5678, .sp = 0x9000}, 10, -1, {{0x8FFE, 0x78}, {0x8FFF, 0x56}}},
        {"PUSH wraps sp", {0xE5}, {.hl = 0xABCD, .sp = 0x0001}, {.sp = 0xFFFF}, 11, -1, {},
         {{0x0000, 0xAB}, {0xFFFF, 0xCD}}},
    });
}

// EX (SP),HL swaps with the word on the stack and leaves sp where it was, so the row expects a new
// HL and new memory but lists no change of sp.
TEST_F(Z80Base, Exchanges) {
    RunOpCases({
        {"EX DE,HL", {0xEB}, {.de = 0x1111, .hl = 0x2222}, {.de = 0x2222, .hl = 0x1111}, 4},
        {"EX (SP),HL", {0xE3}, {.hl = 0x1234, .sp = 0x9000}, {.hl = 0x5678}, 19, -1,
         {{0x9000, 0x78}, {0x9001, 0x56}}, {{0x9000, 0x34}, {0x9001, 0x12}}},
    });
    // Distinct values in both register sets make a swap of the wrong pair visible.
    m.cpu.af = 0x1234; m.cpu.af2 = 0x5678;
    m.cpu.bc = 1; m.cpu.de = 2; m.cpu.hl = 3; m.cpu.bc2 = 4; m.cpu.de2 = 5; m.cpu.hl2 = 6;
    // The run has a budget of one cycle and returns what is left, so an instruction of 4 cycles
    // gives 1 - 4 = -3.
    EXPECT_EQ(RunAt(0x8000, {0x08}), -3);
    EXPECT_EQ(m.cpu.af, 0x5678);
    EXPECT_EQ(m.cpu.af2, 0x1234);
    // EXX runs on the state the previous exchange left behind. It must swap BC, DE and HL and
    // leave AF alone, which is why AF is expected to hold 5678 still at the end.
    EXPECT_EQ(RunAt(0x8000, {0xD9}), -3);
    EXPECT_EQ(m.cpu.bc, 4); EXPECT_EQ(m.cpu.de, 5); EXPECT_EQ(m.cpu.hl, 6);
    EXPECT_EQ(m.cpu.bc2, 1); EXPECT_EQ(m.cpu.de2, 2); EXPECT_EQ(m.cpu.hl2, 3);
    EXPECT_EQ(m.cpu.af, 0x5678);
}

// The low byte of af holds the flags: S 80, Z 40, bit 5 20, H 10, bit 3 08, P/V 04, N 02, C 01.
// Adding 7F and 01 gives 80 with sign, half carry and overflow, 80 + 10 + 04 = 94. AND, OR and XOR
// put parity in P/V instead of overflow, and AND also sets H.
TEST_F(Z80Base, ArithmeticAndLogic) {
    // CP subtracts like SUB but drops the result and takes bits 5 and 3 from the operand. For 80
    // minus 01 the result is 7F: SUB B gives flags 3E, with bits 5 and 3 taken from 7F, while CP L
    // gives 16, since the operand 01 has neither bit.
    RunOpCases({
        {"ADD A,n to overflow clears bits 5 and 3", {0xC6, 0x01}, {.af = 0x7F28}, {.af = 0x8094}, 7},
        {"ADD A,B to zero with carry", {0x80}, {.af = 0xFF00, .bc = 0x0100}, {.af = 0x0051}, 4},
        {"ADD A,(HL)", {0x86}, {.af = 0x1000, .hl = 0x9000}, {.af = 0x3020}, 7, -1, {{0x9000, 0x20}}},
        {"ADD A,H", {0x84}, {.af = 0x0100, .hl = 0x0200}, {.af = 0x0300}, 4},
        {"ADD A,A", {0x87}, {.af = 0x8800}, {.af = 0x1015}, 4},
        {"ADC A,n with carry in sets H", {0xCE, 0x0F}, {.af = 0x0001}, {.af = 0x1010}, 7},
        {"ADC A,B carry in overflows", {0x88}, {.af = 0x7F01, .bc = 0x0000}, {.af = 0x8094}, 4},
        {"ADC A,n carry out to zero", {0xCE, 0xFF}, {.af = 0x0001}, {.af = 0x0051}, 7},
        {"SUB n below zero", {0xD6, 0x01}, {.af = 0x0000}, {.af = 0xFFBB}, 7},
        {"SUB B signed overflow", {0x90}, {.af = 0x8000, .bc = 0x0100}, {.af = 0x7F3E}, 4},
        {"SUB A gives zero", {0x97}, {.af = 0x3F29}, {.af = 0x0042}, 4},
        {"SBC A,n borrow in to zero", {0xDE, 0x01}, {.af = 0x0201}, {.af = 0x0042}, 7},
        {"SBC A,B half borrow", {0x98}, {.af = 0x1001, .bc = 0x0000}, {.af = 0x0F1A}, 4},
        {"SBC A,n borrow in below zero", {0xDE, 0x00}, {.af = 0x0001}, {.af = 0xFFBB}, 7},
        {"AND n sets H, parity", {0xE6, 0x0F}, {.af = 0xF3FF}, {.af = 0x0314}, 7},
        {"AND n clears C", {0xE6, 0x80}, {.af = 0x8101}, {.af = 0x8090}, 7},
        {"XOR A", {0xAF}, {.af = 0x55FF}, {.af = 0x0044}, 4},
        {"XOR n odd parity", {0xEE, 0x01}, {.af = 0x0301}, {.af = 0x0200}, 7},
        {"OR n sign and parity", {0xF6, 0x80}, {.af = 0x01FF}, {.af = 0x8184}, 7},
        {"OR (HL)", {0xB6}, {.af = 0x0000, .hl = 0x9000}, {.af = 0x0044}, 7},
        {"CP equal keeps A", {0xFE, 0x42}, {.af = 0x4200}, {.af = 0x4242}, 7},
        {"CP (HL) larger operand: bits 5 and 3 from it", {0xBE}, {.af = 0x1000, .hl = 0x9000}, {.af = 0x10A3}, 7, -1, {{0x9000, 0x20}}},
        {"CP L overflow", {0xBD}, {.af = 0x8000, .hl = 0x0001}, {.af = 0x8016}, 4},
    });
}

// The 8-bit forms change every flag except C, which must survive: INC B from 7F gives 94 for the
// result 80, plus the carry that was already there, 95. The 16-bit forms leave the flags alone
// even when they wrap, so INC BC from FFFF expects only the new BC.
TEST_F(Z80Base, IncrementAndDecrement) {
    RunOpCases({
        {"INC B to 0x80 keeps C", {0x04}, {.af = 0x0001, .bc = 0x7F00}, {.af = 0x0095, .bc = 0x8000}, 4},
        {"DEC B from 0x80", {0x05}, {.af = 0x0000, .bc = 0x8000}, {.af = 0x003E, .bc = 0x7F00}, 4},
        {"INC A wraps to zero", {0x3C}, {.af = 0xFF28}, {.af = 0x0050}, 4},
        {"DEC C wraps to 0xFF", {0x0D}, {.af = 0x0001, .bc = 0x0000}, {.af = 0x00BB, .bc = 0x00FF}, 4},
        {"INC L plain", {0x2C}, {.af = 0x0000, .hl = 0x0001}, {.af = 0x0000, .hl = 0x0002}, 4},
        {"INC (HL) half carry", {0x34}, {.hl = 0x9000}, {.af = 0x0010}, 11, -1, {{0x9000, 0x0F}}, {{0x9000, 0x10}}},
        {"DEC (HL) to zero", {0x35}, {.hl = 0x9000}, {.af = 0x0042}, 11, -1, {{0x9000, 0x01}}, {{0x9000, 0x00}}},
        {"INC BC wraps, flags kept", {0x03}, {.af = 0x00FF, .bc = 0xFFFF}, {.bc = 0x0000}, 6},
        {"DEC DE wraps", {0x1B}, {.de = 0x0000}, {.de = 0xFFFF}, 6},
        {"INC HL", {0x23}, {.hl = 0x00FF}, {.hl = 0x0100}, 6},
        {"DEC SP", {0x3B}, {.sp = 0x9000}, {.sp = 0x8FFF}, 6},
    });
}

// Only H, N, C and bits 5 and 3 change here; S, Z and P/V are kept even when the result is zero. H
// is the carry out of bit 11: 0FFF + 0001 sets it, so flags C5 lose the carry and gain H, which
// gives D4.
TEST_F(Z80Base, SixteenBitAdd) {
    RunOpCases({
        {"ADD HL,BC half carry keeps S Z P/V", {0x09}, {.af = 0x00C5, .bc = 0x0001, .hl = 0x0FFF},
         {.af = 0x00D4, .hl = 0x1000}, 11},
        {"ADD HL,HL carry: bits 5 and 3 from the result's high byte", {0x29}, {.af = 0x0028, .hl = 0x8000}, {.af = 0x0001, .hl = 0x0000},
         11},
        {"ADD HL,SP both carries", {0x39}, {.af = 0x0002, .hl = 0x0001, .sp = 0xFFFF}, {.af = 0x0011, .hl = 0x0000},
         11},
        {"ADD HL,DE no carry clears N", {0x19}, {.af = 0x0013, .de = 0x0101, .hl = 0x0101},
         {.af = 0x0000, .hl = 0x0202}, 11},
    });
}

// The four rotates of A keep S, Z and P/V, unlike their CB page counterparts, which set them from
// the result. CCF copies the old carry into H before inverting it, so flags 29 become 38 and flags
// 12 become 01.
TEST_F(Z80Base, AccumulatorGroup) {
    // DAA corrects according to the flags the previous operation left. After 15 + 27 = 3C the low
    // digit is above 9, so 06 is added and A becomes 42. After 20 - 01 = 1F, N and H are set, so
    // 06 is subtracted and A becomes 19. For 9A both digits need correcting: adding 66 gives 100,
    // which leaves A zero and sets the carry.
    RunOpCases({
        {"RLCA: bits 5 and 3 from the new A", {0x07}, {.af = 0x8128}, {.af = 0x0301}, 4},
        {"RRCA keeps S Z P/V, clears H N", {0x0F}, {.af = 0x01D6}, {.af = 0x80C5}, 4},
        {"RLA through carry", {0x17}, {.af = 0x8000}, {.af = 0x0001}, 4},
        {"RLA carry in", {0x17}, {.af = 0x0101}, {.af = 0x0300}, 4},
        {"RRA carry in and out", {0x1F}, {.af = 0x0101}, {.af = 0x8001}, 4},
        {"DAA after 0x15 + 0x27", {0x27}, {.af = 0x3C00}, {.af = 0x4214}, 4},
        {"DAA after 0x20 - 0x01", {0x27}, {.af = 0x1F12}, {.af = 0x190A}, 4},
        {"DAA 0x9A to zero with carry", {0x27}, {.af = 0x9A00}, {.af = 0x0055}, 4},
        {"CPL", {0x2F}, {.af = 0x0F29}, {.af = 0xF033}, 4},
        {"SCF clears H and N, keeps bits 5 and 3", {0x37}, {.af = 0x00FF}, {.af = 0x00ED}, 4},
        {"CCF with carry sets H", {0x3F}, {.af = 0x0029}, {.af = 0x0038}, 4},
        {"CCF without carry clears H", {0x3F}, {.af = 0x0012}, {.af = 0x0001}, 4},
    });
}

// Jump distances count from the address after the instruction. A JR at 8000 ends at 8002, so -128
// leads to 7F82 and +127 to 8081. CALL pushes the address after its three bytes, 8003, and RST the
// one after its single byte, 8001.
TEST_F(Z80Base, JumpsCallsReturns) {
    // The flag masks are used directly as whole af values, which sets the one flag and leaves A
    // zero.
    constexpr int Z = kFlagZ, C = kFlagC, PV = kFlagPV, S = kFlagS;
    // A taken condition costs more for JR (12 against 7), CALL (17 against 10) and RET (11 against
    // 5), while a conditional JP costs 10 either way. DJNZ decrements before it tests, so B = 0
    // wraps to FF and jumps. The RET M row that is taken lists no stack contents and expects pc
    // 0000, so it relies on memory starting out as zero.
    RunOpCases({
        {"JP nn", {0xC3, 0x34, 0x12}, {}, {}, 10, 0x1234},
        {"JP NZ not taken", {0xC2, 0x34, 0x12}, {.af = Z}, {}, 10},
        {"JP Z taken", {0xCA, 0x34, 0x12}, {.af = Z}, {}, 10, 0x1234},
        {"JP PO taken", {0xE2, 0x34, 0x12}, {.af = 0}, {}, 10, 0x1234},
        {"JP M not taken", {0xFA, 0x34, 0x12}, {.af = 0}, {}, 10},
        {"JP (HL)", {0xE9}, {.hl = 0x4321}, {}, 4, 0x4321},
        {"JR to itself", {0x18, 0xFE}, {}, {}, 12, 0x8000},
        {"JR back 128", {0x18, 0x80}, {}, {}, 12, 0x7F82},
        {"JR forward 127", {0x18, 0x7F}, {}, {}, 12, 0x8081},
        {"JR NZ taken", {0x20, 0x05}, {.af = 0}, {}, 12, 0x8007},
        {"JR NZ not taken", {0x20, 0x05}, {.af = Z}, {}, 7},
        {"JR Z taken", {0x28, 0x05}, {.af = Z}, {}, 12, 0x8007},
        {"JR NC not taken", {0x30, 0x05}, {.af = C}, {}, 7},
        {"JR C taken", {0x38, 0xFB}, {.af = C}, {}, 12, 0x7FFD},
        {"DJNZ B 1 falls through", {0x10, 0x05}, {.bc = 0x0100}, {.bc = 0x0000}, 8},
        {"DJNZ B 2 jumps", {0x10, 0x05}, {.bc = 0x0200}, {.bc = 0x0100}, 13, 0x8007},
        {"DJNZ B 0 wraps and jumps", {0x10, 0xFE}, {.bc = 0x0000}, {.bc = 0xFF00}, 13, 0x8000},
        {"CALL nn", {0xCD, 0x34, 0x12}, {.sp = 0x9000}, {.sp = 0x8FFE}, 17, 0x1234, {},
         {{0x8FFF, 0x80}, {0x8FFE, 0x03}}},
        {"CALL NZ not taken", {0xC4, 0x34, 0x12}, {.af = Z, .sp = 0x9000}, {}, 10},
        {"CALL C taken", {0xDC, 0x34, 0x12}, {.af = C, .sp = 0x9000}, {.sp = 0x8FFE}, 17, 0x1234, {},
         {{0x8FFF, 0x80}, {0x8FFE, 0x03}}},
        {"CALL PE taken", {0xEC, 0x00, 0x70}, {.af = PV, .sp = 0x9000}, {.sp = 0x8FFE}, 17, 0x7000},
        {"RET", {0xC9}, {.sp = 0x8FFE}, {.sp = 0x9000}, 10, 0x1234, {{0x8FFE, 0x34}, {0x8FFF, 0x12}}},
        {"RET Z not taken", {0xC8}, {.af = 0, .sp = 0x8FFE}, {}, 5},
        {"RET Z taken", {0xC8}, {.af = Z, .sp = 0x8FFE}, {.sp = 0x9000}, 11, 0x1234,
         {{0x8FFE, 0x34}, {0x8FFF, 0x12}}},
        {"RET P taken", {0xF0}, {.af = 0, .sp = 0x8FFE}, {.sp = 0x9000}, 11, 0x1234,
         {{0x8FFE, 0x34}, {0x8FFF, 0x12}}},
        {"RET M not taken", {0xF8}, {.af = 0, .sp = 0x8FFE}, {}, 5},
        {"RET M taken", {0xF8}, {.af = S, .sp = 0x8FFE}, {.sp = 0x9000}, 11, 0x0000},
        {"RET NC not taken", {0xD0}, {.af = C, .sp = 0x8FFE}, {}, 5},
        {"RET PO not taken", {0xE0}, {.af = PV, .sp = 0x8FFE}, {}, 5},
        {"RST 28", {0xEF}, {.sp = 0x9000}, {.sp = 0x8FFE}, 11, 0x0028, {}, {{0x8FFF, 0x80}, {0x8FFE, 0x01}}},
        {"RST 00", {0xC7}, {.sp = 0x9000}, {.sp = 0x8FFE}, 11, 0x0000},
        {"RST 38", {0xFF}, {.sp = 0x9000}, {.sp = 0x8FFE}, 11, 0x0038},
    });
}

// The port address is 16 bits wide: the instruction's byte is the low half and A the high half.
// With A = 12, IN A,(80h) must read port 1280, so the address has to be formed before the input
// byte 5C overwrites A.
TEST_F(Z80Base, InAndOutPutAOnTheHighHalf) {
    portRecorder.inputs = {0x5C};
    SetAF(0x12, 0xFF);
    EXPECT_EQ(RunAt(0x8000, {0xDB, 0x80}), -10);
    // A fatal check, since the next line indexes the first recorded read.
    ASSERT_EQ(portRecorder.reads.size(), 1u);
    EXPECT_EQ(portRecorder.reads[0].port, 0x1280);
    EXPECT_EQ(m.cpu.af, 0x5CFF);  // flags unchanged
    // A new A with different digits shows that OUT sends A twice, as the high half of the port and
    // as the data: port 09AF, value 09.
    SetAF(0x09, 0x00);
    EXPECT_EQ(RunAt(0x8000, {0xD3, 0xAF}), -10);
    ASSERT_EQ(portRecorder.writes.size(), 1u);
    EXPECT_EQ(portRecorder.writes[0], (PortAccess{0x09AF, 0x09}));
}

TEST_F(Z80Base, EveryBaseOpcodeCostsItsTableEntry) {
    // The loop charges baseCycles for every opcode that is not a prefix and
    // has no condition or halt of its own.
    for (int op = 0; op < 256; ++op) {
        // These opcodes are left out because the one-instruction measurement below does not fit
        // them: four select another page, and HALT and EI are handled apart.
        bool special = op == 0xCB || op == 0xDD || op == 0xED || op == 0xFD || op == 0x76 || op == 0xFB;
        if (special) continue;
        // Sets the fixture up again for each opcode, because the one before may have changed
        // registers, memory or the interrupt state.
        SetUp();
        Poke(0x8000, {static_cast<uint8_t>(op), 0x00, 0x00});
        // Gives PUSH, CALL and RST a stack away from the code at 8000.
        m.cpu.sp = 0x9000;
        m.cpu.af = 0x00FF;  // every flag set: Z, C, PE and M hold; NZ, NC, PO and P do not
        m.cpu.bc = 0x0100;  // DJNZ falls through
        m.cpu.pc = 0x8000;
        // With a budget of one cycle the loop stops after a single instruction, so one minus the
        // returned remainder is the cost of that instruction.
        int32_t cycles = 1 - Z80Execute(m.cpu, m.bus, 1);
        int extra = 0;
        // Splits the opcode into bits 6-7, 3-5 and 0-2. For 38, JR C, this gives 0, 7 and 0, so
        // the condition holds and 5 cycles are added.
        int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
        // In the condition codes the odd numbers are Z, C, PE and M, each met when its flag is
        // set. For JR the codes start at y = 4, and adding 4 does not change which ones are odd.
        bool conditionHolds = (y & 1) == 1;  // with all flags set, Z, C, PE, M hold
        // The table holds the cost of the path not taken, and the extras are the differences: 12 -
        // 7, 11 - 5 and 17 - 10. The bound y >= 4 keeps out the unconditional JR, whose y is 3.
        if (x == 0 && z == 0 && y >= 4 && conditionHolds) extra = 5;  // JR Z / JR C
        if (x == 3 && z == 0 && conditionHolds) extra = 6;            // RET cc
        if (x == 3 && z == 4 && conditionHolds) extra = 7;            // CALL cc
        EXPECT_EQ(cycles, baseCycles[op] + extra) << "opcode " << op;
    }
}

// Shifts and rotates set S, Z and parity from the result and C from the bit shifted out: SRA on 81
// gives C0 with sign, even parity and carry, 85. BIT sets H, keeps C, and sets Z and P/V together
// when the bit is clear; S appears only for bit 7 when it is set. RES and SET leave the flags
// alone. On (HL), BIT takes 12 cycles, as it writes nothing back, and the others take 15.
TEST_F(Z80Base, CbPage) {
    RunOpCases({
        {"RLC B", {0xCB, 0x00}, {.bc = 0x8000}, {.af = 0x0001, .bc = 0x0100}, 8},
        {"RRC C", {0xCB, 0x09}, {.bc = 0x0001}, {.af = 0x0081, .bc = 0x0080}, 8},
        {"RL D to zero", {0xCB, 0x12}, {.af = 0x0028, .de = 0x8000}, {.af = 0x0045, .de = 0x0000}, 8},
        {"RR E with carry in", {0xCB, 0x1B}, {.af = 0x0001, .de = 0x0001}, {.af = 0x0081, .de = 0x0080}, 8},
        {"SLA H", {0xCB, 0x24}, {.hl = 0xC000}, {.af = 0x0081, .hl = 0x8000}, 8},
        {"SRA L keeps bit 7", {0xCB, 0x2D}, {.hl = 0x0081}, {.af = 0x0085, .hl = 0x00C0}, 8},
        {"SLL (HL) sets bit 0", {0xCB, 0x36}, {.hl = 0x9000}, {.af = 0x0001}, 15, -1, {{0x9000, 0x80}},
         {{0x9000, 0x01}}},
        {"SRL A to zero", {0xCB, 0x3F}, {.af = 0x0128}, {.af = 0x0045}, 8},
        {"RLC (HL)", {0xCB, 0x06}, {.hl = 0x9000}, {.af = 0x0024}, 15, -1, {{0x9000, 0x11}}, {{0x9000, 0x22}}},
        {"BIT 7,A set", {0xCB, 0x7F}, {.af = 0x8001}, {.af = 0x8091}, 8},
        {"BIT 0,A clear", {0xCB, 0x47}, {.af = 0x0028}, {.af = 0x0054}, 8},
        {"BIT 6,B set gives no S", {0xCB, 0x70}, {.af = 0x0000, .bc = 0x4000}, {.af = 0x0010}, 8},
        {"BIT 3,(HL) set, memory kept", {0xCB, 0x5E}, {.af = 0x0001, .hl = 0x9000}, {.af = 0x0011}, 12, -1,
         {{0x9000, 0x08}}, {{0x9000, 0x08}}},
        {"BIT 7,(HL) clear", {0xCB, 0x7E}, {.hl = 0x9000}, {.af = 0x0054}, 12, -1, {{0x9000, 0x7F}}},
        {"RES 0,(HL)", {0xCB, 0x86}, {.af = 0x00FF, .hl = 0x9000}, {}, 15, -1, {{0x9000, 0xFF}}, {{0x9000, 0xFE}}},
        {"RES 4,A keeps flags", {0xCB, 0xA7}, {.af = 0xFF28}, {.af = 0xEF28}, 8},
        {"SET 7,B", {0xCB, 0xF8}, {.bc = 0x0000}, {.bc = 0x8000}, 8},
        {"SET 2,(HL)", {0xCB, 0xD6}, {.hl = 0x9000}, {}, 15, -1, {{0x9000, 0x00}}, {{0x9000, 0x04}}},
    });
}

TEST_F(Z80Base, EveryCbOpcodeCostsItsTableEntry) {
    for (int op = 0; op < 256; ++op) {
        SetUp();
        // Keeps the operand of the (HL) forms away from the code at 8000, since many of them write
        // to it.
        m.cpu.hl = 0x9000;
        // The CB prefix's 4 and the page's entry.
        EXPECT_EQ(1 - RunAt(0x8000, {0xCB, static_cast<uint8_t>(op)}), 4 + cbCycles[op]) << "CB " << op;
        // Both the prefix and the opcode must be consumed, and no operation on this page jumps.
        EXPECT_EQ(m.cpu.pc, 0x8002);
    }
}

// The register counts opcode bytes and prefixes but not operands: LD BC,nn counts once although it
// is three bytes long, and RLC B counts twice.
TEST_F(Z80Base, RefreshRegisterCountsEveryOpcodeFetch) {
    // NOP, LD BC,nn, NOP, RLC B (two fetches), INC A: 30 cycles and six
    // fetches, then three NOPs of the zeroed memory after it.
    struct { uint8_t before, after; } cases[] = {{0x05, 0x0E}, {0x85, 0x8E}, {0xFE, 0x87}};
    // Nine fetches are added in each case. From 05 that gives 0E; from FE the low seven bits go
    // from 7E past 7F to 07, and the kept bit 7 makes it 87.
    for (auto c : cases) {
        SetUp();
        m.cpu.r = c.before;
        Poke(0x8000, {0x00, 0x01, 0x00, 0x00, 0x00, 0xCB, 0x00, 0x3C});
        m.cpu.pc = 0x8000;
        // The program uses 30 cycles and the three NOPs after it 12 more. At 38 cycles there are
        // still 2 left, so one more instruction starts, and the run ends at 40 - 42 = -2.
        EXPECT_EQ(Z80Execute(m.cpu, m.bus, 40), -2);
        EXPECT_EQ(m.cpu.r, c.after) << "bit 7 is kept, the low seven bits wrap";
    }
}
