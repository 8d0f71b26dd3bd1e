// The execution loop: budgets, EI / DI / HALT, interrupt acceptance and the
// stored image.
#include "core/files/state_io.h"
#include "tests/z80/z80_fixture.h"

using Z80Loop = Z80Test;

// Most fields start out nonzero, so one that Z80Reset left alone would show up. The registers are
// checked through the stored image, and the run-time fields are then read straight from the state.
TEST_F(Z80Loop, ResetClearsEverythingButSp) {
    m.cpu = Z80State{0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0x7777, 0x8888, 0x9999, 0xAAAA,
                   0xBBBB, 0xCCCC, 0xAF, 0x12, 0x34, 0, 77, 88, 99, 0x5A, 0xA5, 0x4321, 1234};
    Z80Reset(m.cpu);
    uint8_t image[kZ80StoredBytes];
    Z80StoreImage(m.cpu, image);
    for (size_t k = 0; k < kZ80StoredBytes; ++k) {
        uint8_t expected = k == 15 ? 0xF0 : 0;  // sp = 0xF000, little-endian
        EXPECT_EQ(image[k], expected) << "byte " << k;
    }
    EXPECT_EQ(m.cpu.cycleCount, 0);
    EXPECT_EQ(m.cpu.halted, 0);
    EXPECT_EQ(m.cpu.eiHold, 0);
    EXPECT_EQ(m.cpu.airHold, 0);
    EXPECT_EQ(m.cpu.q, 0);
    EXPECT_EQ(m.cpu.lastQ, 0);
    EXPECT_EQ(m.cpu.ackCycles, 0);
    EXPECT_EQ(m.cpu.wz, 0);
}

// The registers get a different value in each byte, so a swapped pair of registers, or of bytes
// within one, cannot pass unnoticed.
TEST_F(Z80Loop, StoredImageOrderAndRoundTrip) {
    m.cpu.af = 0x0102; m.cpu.bc = 0x0304; m.cpu.de = 0x0506; m.cpu.hl = 0x0708;
    m.cpu.ix = 0x090A; m.cpu.iy = 0x0B0C; m.cpu.pc = 0x0D0E; m.cpu.sp = 0x0F10;
    m.cpu.af2 = 0x1112; m.cpu.bc2 = 0x1314; m.cpu.de2 = 0x1516; m.cpu.hl2 = 0x1718;
    m.cpu.iff = 0x89; m.cpu.i = 0x40; m.cpu.r = 0x7F;
    uint8_t image[kZ80StoredBytes];
    Z80StoreImage(m.cpu, image);
    // The twelve words take bytes 0 to 23, low byte first: af 0x0102 becomes 0x02, 0x01. The
    // single bytes iff, i and r follow at 24, 25 and 26; later tests read the image by these
    // indices.
    const uint8_t expected[kZ80StoredBytes] = {0x02, 0x01, 0x04, 0x03, 0x06, 0x05, 0x08, 0x07, 0x0A,
                                               0x09, 0x0C, 0x0B, 0x0E, 0x0D, 0x10, 0x0F, 0x12, 0x11,
                                               0x14, 0x13, 0x16, 0x15, 0x18, 0x17, 0x89, 0x40, 0x7F};
    for (size_t k = 0; k < kZ80StoredBytes; ++k) EXPECT_EQ(image[k], expected[k]) << "byte " << k;
    Z80State copy{};
    Z80LoadImage(copy, image);
    uint8_t again[kZ80StoredBytes];
    Z80StoreImage(copy, again);
    EXPECT_EQ(0, std::memcmp(image, again, kZ80StoredBytes));
}

struct BudgetCase {
    const char* name;
    std::vector<uint8_t> code;
    int32_t budget;
    int32_t result;
    uint16_t pcAfter;  // relative to the start
};

// An instruction starts while the budget left is above zero and then runs whole, so the result can
// be below zero. Budget 5: the first NOP leaves 1, which is enough for a second, and that leaves
// -3. Budget 4 is used up by one NOP.
TEST_F(Z80Loop, BudgetDecidesHowManyInstructionsRun) {
    const BudgetCase cases[] = {
        {"budget 0 runs nothing", {0x00}, 0, 0, 0},
        {"negative budget runs nothing", {0x00}, -5, -5, 0},
        {"NOP", {0x00}, 1, -3, 1},
        {"LD BC,nn", {0x01, 0x34, 0x12}, 1, -9, 3},
        {"JR taken", {0x18, 0x02}, 1, -11, 4},
        {"budget 4 ends exactly after a NOP", {0x00, 0x00}, 4, 0, 1},
        {"budget 5 runs a second NOP", {0x00, 0x00, 0x00}, 5, -3, 2},
        {"DD NOP costs the prefix's 4 and the NOP's 4", {0xDD, 0x00, 0x00}, 1, -7, 2},
    };
    for (const BudgetCase& c : cases) {
        SetUp();
        Poke(0x8000, c.code);
        m.cpu.pc = 0x8000;
        EXPECT_EQ(Z80Execute(m.cpu, m.bus, c.budget), c.result) << c.name;
        EXPECT_EQ(m.cpu.pc, 0x8000 + c.pcAfter) << c.name;
    }
}

struct EiCase {
    const char* name;
    uint8_t iffBefore;
    std::vector<uint8_t> code;
    int32_t budget;
    int32_t result;
    uint8_t iffAfter;
    uint16_t pcAfter;
    uint8_t eiHold;  // after the call
};

// EI sets both enables at once; a maskable request is held off until one
// more instruction has run, which only shows when EI ends the call.
TEST_F(Z80Loop, EiDiAndHalt) {
    constexpr uint8_t on = kIffIff1 | kIffIff2;
    const EiCase cases[] = {
        {"EI is an instruction of its own", 0, {0xFB, 0x00, 0x00}, 1, -3, on, 1, 1},
        {"EI with IFF1 already set holds off too", on, {0xFB, 0x00}, 1, -3, on, 1, 1},
        {"EI with only IFF1 set also sets IFF2", kIffIff1, {0xFB}, 1, -3, on, 1, 1},
        {"EI then DI in one call", 0, {0xFB, 0xF3, 0x00}, 8, 0, 0, 2, 0},
        {"EI then LD BC,nn in one call: the hold-off is over", 0, {0xFB, 0x01, 0x00, 0x00, 0x00}, 5, -9, on, 4, 0},
        {"EI then HALT", 0, {0xFB, 0x76}, 5, -3, on, 2, 0},
        {"a run of EIs holds off until the last", 0, {0xFB, 0xFB, 0xFB, 0x00}, 12, 0, on, 3, 1},
        {"DI clears both flip-flops", on | kIffMode1, {0xF3}, 1, -3, kIffMode1, 1, 0},
        {"DD EI", 0, {0xDD, 0xFB, 0x00}, 1, -7, on, 2, 1},
        // A prefix before another prefix ends its step but not the
        // instruction: no maskable request between the two.
        {"DD before DD holds off", on, {0xDD, 0xDD, 0x00}, 1, -3, on, 1, kHoldPrefix},
        {"FD before DD holds off", on, {0xFD, 0xDD, 0x00}, 1, -3, on, 1, kHoldPrefix},
        {"DD before ED holds off", on, {0xDD, 0xED, 0x00}, 1, -3, on, 1, kHoldPrefix},
        {"DD DD NOP in one call: the hold-off is over", on, {0xDD, 0xDD, 0x00, 0x00}, 9, -3, on, 3, 0},
    };
    for (const EiCase& c : cases) {
        SetUp();
        Poke(0x8000, c.code);
        m.cpu.pc = 0x8000;
        m.cpu.iff = c.iffBefore;
        EXPECT_EQ(Z80Execute(m.cpu, m.bus, c.budget), c.result) << c.name;
        EXPECT_EQ(m.cpu.iff, c.iffAfter) << c.name;
        EXPECT_EQ(m.cpu.pc, 0x8000 + c.pcAfter) << c.name;
        EXPECT_EQ(m.cpu.eiHold, c.eiHold) << c.name;
    }
}

TEST_F(Z80Loop, EiWithLargeBudgetRunsOn) {
    // Budget 12: EI (4), NOP (4), NOP (4) in one call.
    Poke(0x8000, {0xFB, 0x00, 0x00, 0x00});
    m.cpu.pc = 0x8000;
    EXPECT_EQ(Z80Execute(m.cpu, m.bus, 12), 0);
    EXPECT_EQ(m.cpu.pc, 0x8003);
    EXPECT_EQ(m.cpu.iff, kIffIff1 | kIffIff2);
    EXPECT_EQ(m.cpu.eiHold, 0);
}

TEST_F(Z80Loop, EiHoldsOffOneInstructionThenTheRequestIsTaken) {
    // IM 1; EI; LD A,1; LD A,2 with a request after every instruction.
    Poke(0x8000, {0xED, 0x56, 0xFB, 0x3E, 0x01, 0x3E, 0x02});
    m.cpu.pc = 0x8000;
    m.cpu.sp = 0x9000;
    Z80Execute(m.cpu, m.bus, 1);  // IM 1
    Z80Execute(m.cpu, m.bus, 1);  // EI
    Z80Interrupt(m.cpu, m.bus, 0xFF);
    EXPECT_EQ(m.cpu.pc, 0x8003) << "refused straight after EI";
    Z80Execute(m.cpu, m.bus, 1);  // LD A,1
    Z80Interrupt(m.cpu, m.bus, 0xFF);
    EXPECT_EQ(m.cpu.pc, 0x0038);
    // The return address pushed at sp - 2 is 0x8005, the address of LD A,2: exactly one
    // instruction ran after EI.
    EXPECT_EQ(PeekWord(0x8FFE), 0x8005);
    // Nor between two prefixes of a chain: the request waits for the end
    // of the instruction the last prefix starts.
    Poke(0x8200, {0xDD, 0xFD, 0x3E, 0x05});
    m.cpu.pc = 0x8200;
    // Acceptance above cleared both enables, so they are set again by hand; without that, the
    // refusal below would prove nothing about prefixes.
    m.cpu.iff = kIffIff1 | kIffIff2 | kIffMode1;
    Z80Execute(m.cpu, m.bus, 1);  // DD: a no-op before FD
    Z80Interrupt(m.cpu, m.bus, 0xFF);
    EXPECT_EQ(m.cpu.pc, 0x8201) << "refused between two prefixes";
    Z80Execute(m.cpu, m.bus, 1);  // FD LD A,5
    // The refused request was not stored for later: Z80Execute runs FD LD A,5 to its end at
    // 0x8204, and the caller has to ask again to get the interrupt.
    EXPECT_EQ(m.cpu.pc, 0x8204);
    Z80Interrupt(m.cpu, m.bus, 0xFF);
    EXPECT_EQ(m.cpu.pc, 0x0038);
    // NMI is not held off by EI.
    Poke(0x8100, {0xFB});
    m.cpu.pc = 0x8100;
    Z80Execute(m.cpu, m.bus, 1);
    Z80Interrupt(m.cpu, m.bus, kZ80NmiVector);
    EXPECT_EQ(m.cpu.pc, 0x0066);
}

struct HeldNmiCase {
    const char* name;
    std::vector<uint8_t> code;  // at 8000h; the first call of 1 ends after its first prefix
    int moreHeld;               // calls of 1 after the NMI that still end between prefixes
    int cycles;                 // the rest of the instruction in the call that ends it
    uint16_t pushed;
    uint16_t ix, iy, bc;
    uint8_t a;
    uint8_t iffBefore;
};

// An NMI that comes while a call has ended between two prefixes waits for
// the end of the instruction, then is taken before anything else runs; a
// maskable request is refused all that while. The call that ends the
// instruction takes it whatever its budget, also as chunks whose first one
// has no budget.
TEST_F(Z80Loop, NmiBetweenPrefixesWaitsForTheInstructionsEnd) {
    constexpr uint8_t on = kIffIff1 | kIffIff2 | kIffMode1;
    const HeldNmiCase cases[] = {
        {"DD DD LD IX,nn", {0xDD, 0xDD, 0x21, 0x34, 0x12}, 0, 14, 0x8005, 0x1234, 0, 2, 1, on},
        {"FD DD LD IX,nn: the last prefix chooses", {0xFD, 0xDD, 0x21, 0x34, 0x12}, 0, 14, 0x8005, 0x1234, 0, 2, 1, on},
        {"DD ED NEG", {0xDD, 0xED, 0x44}, 0, 8, 0x8003, 0, 0, 2, 0xFF, on},
        {"DD DD DD LD IY,nn over three calls", {0xDD, 0xDD, 0xFD, 0x21, 0x34, 0x12}, 1, 14, 0x8006, 0, 0x1234, 2, 1, on},
        {"DD FD HALT: taken before any halt cycle", {0xDD, 0xFD, 0x76}, 0, 8, 0x8003, 0, 0, 2, 1, on},
        {"DD DD EI: taken straight after it", {0xDD, 0xDD, 0xFB}, 0, 8, 0x8003, 0, 0, 2, 1, 0},
        {"DD ED LDIR: taken after one iteration", {0xDD, 0xED, 0xB0}, 0, 21, 0x8001, 0, 0, 1, 1, on},
    };
    enum Mode { kOneCycle, kWholeCall, kChunks };
    for (const HeldNmiCase& c : cases) {
        for (Mode mode : {kOneCycle, kWholeCall, kChunks}) {
            SetUp();
            Poke(0x8000, c.code);
            Poke(0x0066, std::vector<uint8_t>(32, 0x00));  // the handler: NOPs
            m.cpu.pc = 0x8000;
            m.cpu.sp = 0x9000;
            m.cpu.iff = c.iffBefore;
            m.cpu.af = 0x0100;
            m.cpu.bc = 2;
            m.cpu.hl = 0x9000;
            m.cpu.de = 0xA000;
            EXPECT_EQ(Z80Execute(m.cpu, m.bus, 1), -3) << c.name;
            Z80Interrupt(m.cpu, m.bus, kZ80NmiVector);
            for (int k = 0; k <= c.moreHeld; ++k) {
                if (k > 0) {
                    EXPECT_EQ(Z80Execute(m.cpu, m.bus, 1), -3) << c.name;
                }
                EXPECT_EQ(m.cpu.pc, 0x8001 + k) << c.name << ": not taken between prefixes";
                EXPECT_EQ(m.cpu.sp, 0x9000) << c.name;
                EXPECT_EQ(m.cpu.ix | m.cpu.iy, 0) << c.name;
                Z80Interrupt(m.cpu, m.bus, 0xFF);
                EXPECT_EQ(m.cpu.pc, 0x8001 + k) << c.name << ": a maskable request is refused too";
            }
            int32_t result = 0;
            Z80Chunks chunks{};
            chunks.size = 100;
            chunks.count = 2;
            chunks.stopAfter = 1 << 30;
            if (mode == kOneCycle) result = Z80Execute(m.cpu, m.bus, 1);
            if (mode == kWholeCall) result = Z80Execute(m.cpu, m.bus, 100);
            if (mode == kChunks) result = Z80ExecuteChunks(m.cpu, m.bus, 0, chunks);
            EXPECT_EQ(m.cpu.sp, 0x8FFE) << c.name;
            EXPECT_EQ(PeekWord(0x8FFE), c.pushed) << c.name;
            EXPECT_EQ(m.cpu.ix, c.ix) << c.name;
            EXPECT_EQ(m.cpu.iy, c.iy) << c.name;
            EXPECT_EQ(m.cpu.bc, c.bc) << c.name;
            EXPECT_EQ(A(), c.a) << c.name;
            EXPECT_EQ(m.cpu.iff & (kIffIff1 | kIffIff2), kIffIff2) << c.name << ": IFF2 keeps the enable";
            EXPECT_FALSE(m.cpu.halted) << c.name;
            EXPECT_EQ(m.cpu.eiHold, 0) << c.name;
            EXPECT_EQ(m.cpu.ackCycles, 0) << c.name;
            if (mode == kOneCycle) {
                EXPECT_EQ(m.cpu.pc, 0x0066) << c.name;
                EXPECT_EQ(result, 1 - c.cycles - 11) << c.name;
            } else {
                // The handler's NOPs run for the rest of the budget.
                EXPECT_GT(result, -4) << c.name;
                EXPECT_LE(result, 0) << c.name;
                EXPECT_EQ(100 - result, c.cycles + 11 + 4 * (m.cpu.pc - 0x0066)) << c.name;
            }
            if (mode == kChunks) {
                EXPECT_EQ(chunks.done, 2) << c.name;
                EXPECT_EQ(chunks.ends[0], 0) << c.name << ": the chunk with no budget runs nothing";
                EXPECT_EQ(chunks.ends[1], 100 - result) << c.name;
            }
        }
    }
}

// A state taken while an NMI waits between prefixes keeps it waiting; a
// hold byte with bits of no meaning is refused.
TEST_F(Z80Loop, AHeldNmiGoesThroughTheState) {
    Poke(0x8000, {0xDD, 0xDD, 0x21, 0x34, 0x12});
    m.cpu.pc = 0x8000;
    m.cpu.sp = 0x9000;
    Z80Execute(m.cpu, m.bus, 1);
    Z80Interrupt(m.cpu, m.bus, kZ80NmiVector);
    std::vector<uint8_t> bytes;
    StateWriter w{bytes};
    Z80StateFields(m.cpu, w);
    Z80State again{};
    StateReader r{bytes.data(), bytes.size(), true, {}};
    Z80StateFields(again, r);
    ASSERT_TRUE(r.ok) << r.error;
    m.cpu = again;
    EXPECT_EQ(Z80Execute(m.cpu, m.bus, 1), 1 - 14 - 11);
    EXPECT_EQ(m.cpu.pc, 0x0066);
    EXPECT_EQ(PeekWord(0x8FFE), 0x8005);
    EXPECT_EQ(m.cpu.ix, 0x1234);

    again.eiHold = 0x08;
    bytes.clear();
    Z80StateFields(again, w);
    StateReader refused{bytes.data(), bytes.size(), true, {}};
    Z80StateFields(again, refused);
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.error.find("EI hold"), std::string::npos) << refused.error;
}

TEST_F(Z80Loop, HaltRunsHaltCyclesPastItsOpcode) {
    Poke(0x1234, {0x76, 0x3C});
    m.cpu.pc = 0x1234;
    EXPECT_EQ(Z80Execute(m.cpu, m.bus, 1), -3);
    // pc is left past the HALT while the CPU waits, so the address an interrupt pushes needs no
    // adjusting.
    EXPECT_EQ(m.cpu.pc, 0x1235);
    EXPECT_TRUE(m.cpu.halted);
    EXPECT_EQ(m.cpu.r, 1);
    // Each halt cycle costs 4 and counts in R; the INC A after it never runs.
    EXPECT_EQ(Z80Execute(m.cpu, m.bus, 1), -3);
    EXPECT_EQ(m.cpu.r, 2);
    // A large budget is skipped in one call, by whole halt cycles.
    EXPECT_EQ(Z80Execute(m.cpu, m.bus, 1001), -3);
    // Covering 1001 cycles takes 251 halt cycles, 1004 in all, hence -3. R goes from 2 to 253, and
    // its low seven bits are 125.
    EXPECT_EQ(m.cpu.r, (2 + 251) & 0x7F);
    EXPECT_EQ(m.cpu.pc, 0x1235);
    EXPECT_EQ(A(), 0);
    // HALT with budget left spends it in halt cycles too.
    SetUp();
    Poke(0x8000, {0x76});
    m.cpu.pc = 0x8000;
    // HALT takes 4 of the 10, then two halt cycles take 8: the result is -2 and R has counted
    // three fetches.
    EXPECT_EQ(Z80Execute(m.cpu, m.bus, 10), -2);
    EXPECT_EQ(m.cpu.r, 3);
}

TEST_F(Z80Loop, DdHaltIsAHalt) {
    Poke(0x8000, {0xDD, 0x76});
    m.cpu.pc = 0x8000;
    EXPECT_EQ(Z80Execute(m.cpu, m.bus, 1), -7);
    EXPECT_EQ(m.cpu.pc, 0x8002);
    EXPECT_TRUE(m.cpu.halted);
    EXPECT_EQ(m.cpu.r, 2);
}

struct InterruptCase {
    const char* name;
    uint8_t iff;
    uint8_t i;
    uint16_t vector;
    bool halted;  // on a HALT at 1234 (pc 1235)
    bool pushed;
    uint16_t pcAfter;
    uint8_t iffAfter;
    // Cycles of the acknowledge as left in ackCycles. 0 marks a refused request, which is how the
    // checks below tell refusal from acceptance.
    int cost;
};

TEST_F(Z80Loop, InterruptAcceptance) {
    constexpr uint8_t on = kIffIff1 | kIffIff2;
    // An accepted maskable request clears both enables; in the FB row the EI then sets them again.
    // In mode 0 the byte is run as an opcode: a restart goes to byte & 0x38, so EF gives 0x28 and
    // D7 gives 0x10. The other bytes are not fetched through pc, so a NOP leaves pc at 0x1234
    // instead of stepping over the memory there.
    const InterruptCase cases[] = {
        {"mode 1 from HALT", on | kIffMode1, 0, 0xFF, true, true, 0x0038, kIffMode1, 13},
        {"mode 1 refused from HALT stays halted", kIffMode1, 0, 0xFF, true, false, 0x1235, kIffMode1, 0},
        {"mode 1 refused while running", kIffIff2 | kIffMode1, 0, 0xFF, false, false, 0x1234,
         kIffIff2 | kIffMode1, 0},
        {"NMI with IFF1 clear keeps IFF2", kIffIff2, 0, kZ80NmiVector, false, true, 0x0066, kIffIff2, 11},
        {"NMI clears IFF1 only", on | kIffMode2, 0, kZ80NmiVector, false, true, 0x0066, kIffIff2 | kIffMode2, 11},
        {"NMI from HALT returns past it", on, 0, kZ80NmiVector, true, true, 0x0066, kIffIff2, 11},
        {"mode 2 through the table", on | kIffMode2, 0x40, 0xFF, false, true, 0xBEEF, kIffMode2, 19},
        {"mode 0 restart EF", on, 0, 0xEF, false, true, 0x0028, 0, 13},
        {"mode 0 restart FF", on, 0, 0xFF, false, true, 0x0038, 0, 13},
        {"mode 0 restart C7", on, 0, 0xC7, false, true, 0x0000, 0, 13},
        {"mode 0 byte 00 runs as a NOP, 2 cycles more than from memory", on, 0, 0x00, false, false, 0x1234, 0, 6},
        {"mode 0 byte E9 runs JP (HL)", on, 0, 0xE9, false, false, 0x4321, 0, 6},
        {"mode 0 byte FB runs EI", on, 0, 0xFB, false, false, 0x1234, on, 6},
        {"mode 0 byte 00 from HALT leaves it", on, 0, 0x00, true, false, 0x1235, 0, 6},
        {"mode 0 byte C6 would need an operand: a no-op", on, 0, 0xC6, false, false, 0x1234, 0, 4},
        {"mode 0 prefix byte DD: a no-op", on, 0, 0xDD, false, false, 0x1234, 0, 4},
        {"mode 0 takes the low byte of the vector", on, 0, 0x12D7, false, true, 0x0010, 0, 13},
    };
    for (const InterruptCase& c : cases) {
        SetUp();
        // Mode 2 joins i and the vector byte into a table address: 0x40 and 0xFF give 0x40FF. The
        // word read there, low byte first, is 0xBEEF, and the read crosses into the next page at
        // 0x4100.
        Poke(0x40FF, {0xEF, 0xBE});
        m.cpu.sp = 0x9000;
        m.cpu.iff = c.iff;
        m.cpu.i = c.i;
        m.cpu.pc = c.halted ? 0x1235 : 0x1234;
        m.cpu.halted = c.halted;
        m.cpu.hl = 0x4321;
        Z80Interrupt(m.cpu, m.bus, c.vector);
        uint16_t returnAddress = c.halted ? 0x1235 : 0x1234;
        EXPECT_EQ(m.cpu.pc, c.pcAfter) << c.name;
        EXPECT_EQ(m.cpu.iff, c.iffAfter) << c.name;
        EXPECT_EQ(m.cpu.ackCycles, c.cost) << c.name;
        EXPECT_EQ(m.cpu.r, c.cost ? 1 : 0) << c.name << ": the acknowledge is an opcode fetch";
        EXPECT_EQ(m.cpu.halted, c.halted && !c.cost) << c.name;
        if (c.pushed) {
            EXPECT_EQ(m.cpu.wz, c.pcAfter) << c.name;
            EXPECT_EQ(m.cpu.sp, 0x8FFE) << c.name;
            EXPECT_EQ(Peek(0x8FFF), Hi(returnAddress)) << c.name;
            EXPECT_EQ(Peek(0x8FFE), Lo(returnAddress)) << c.name;
        } else {
            EXPECT_EQ(m.cpu.sp, 0x9000) << c.name;
            // Relies on the setup at the top of the loop: an earlier row pushed 0x12 to this
            // address.
            EXPECT_EQ(Peek(0x8FFF), 0) << c.name;
        }
        // The next call charges the acknowledge on top of what it runs.
        Poke(m.cpu.pc, {0x00});
        // A NOP costs 4, so after a mode 1 acknowledge the result is 1 - 4 - 13 = -16. In the row
        // that stays halted the NOP is not reached; one halt cycle gives -3.
        EXPECT_EQ(Z80Execute(m.cpu, m.bus, 1), c.halted && !c.cost ? -3 : 1 - 4 - c.cost) << c.name;
        EXPECT_EQ(m.cpu.ackCycles, 0) << c.name;
    }
}

TEST_F(Z80Loop, RequestStraightAfterLdAIClearsTheStoredParity) {
    // LD A,I with IFF2 set stores P/V = 1; an interrupt accepted at the
    // very next boundary finds it 0. One instruction later it stays.
    for (bool interruptNext : {true, false}) {
        SetUp();
        Poke(0x8000, {0xED, 0x57, 0x00});
        m.cpu.pc = 0x8000;
        m.cpu.sp = 0x9000;
        m.cpu.iff = kIffIff1 | kIffIff2 | kIffMode1;
        Z80Execute(m.cpu, m.bus, 1);
        ASSERT_TRUE(F() & kFlagPV);
        // NOP leaves the flags alone, so a difference in P/V can only come from when the request
        // is accepted.
        if (!interruptNext) Z80Execute(m.cpu, m.bus, 1);
        Z80Interrupt(m.cpu, m.bus, 0xFF);
        EXPECT_EQ(m.cpu.pc, 0x0038);
        EXPECT_EQ(static_cast<bool>(F() & kFlagPV), !interruptNext);
    }
}

TEST_F(Z80Loop, InterruptReleasesHaltAndRunsHandler) {
    // IM 1, EI, HALT at 0x1234; handler at 0x38: LD A,0x5A; EI; RETI.
    Poke(0x0038, {0x3E, 0x5A, 0xFB, 0xED, 0x4D});
    Poke(0x1230, {0xED, 0x56, 0xFB, 0x00, 0x76, 0x00});
    m.cpu.pc = 0x1230;
    m.cpu.sp = 0x9000;
    // Four calls reach the halt: IM 1, EI, NOP and HALT. The limit of 10 ends the loop if HALT
    // never takes hold, and the assertion after it then fails.
    for (int k = 0; k < 10 && !m.cpu.halted; ++k) Z80Execute(m.cpu, m.bus, 1);
    ASSERT_TRUE(m.cpu.halted);
    ASSERT_EQ(m.cpu.pc, 0x1235);
    ASSERT_TRUE(m.cpu.iff & kIffIff1);
    Z80Interrupt(m.cpu, m.bus, 0xFF);
    EXPECT_EQ(m.cpu.pc, 0x0038);
    EXPECT_EQ(Z80Execute(m.cpu, m.bus, 1), 1 - 7 - 13);  // LD A,n and the acknowledge
    // The handler turns interrupts back on before RETI. Acceptance had cleared both flip-flops,
    // and RETI only copies IFF2 to IFF1, so without this EI they would both still be off at the
    // end.
    EXPECT_EQ(Z80Execute(m.cpu, m.bus, 1), -3);          // EI
    EXPECT_EQ(Z80Execute(m.cpu, m.bus, 1), 1 - 14);      // RETI
    EXPECT_EQ(A(), 0x5A);
    EXPECT_EQ(m.cpu.pc, 0x1235);
    EXPECT_EQ(m.cpu.sp, 0x9000);
    EXPECT_EQ(m.cpu.iff & (kIffIff1 | kIffIff2), kIffIff1 | kIffIff2);
    EXPECT_FALSE(m.cpu.halted);
}

TEST_F(Z80Loop, NmiThenRetnRestoresTheEnable) {
    Poke(0x0066, {0xED, 0x45});
    m.cpu.pc = 0x8000;
    m.cpu.sp = 0x9000;
    m.cpu.iff = kIffIff1 | kIffIff2;
    Z80Interrupt(m.cpu, m.bus, kZ80NmiVector);
    // IFF2 keeps the enable as it was before the NMI while IFF1 is off; RETN copies it back.
    EXPECT_EQ(m.cpu.iff, kIffIff2);
    EXPECT_EQ(Z80Execute(m.cpu, m.bus, 1), 1 - 14 - 11);
    EXPECT_EQ(m.cpu.pc, 0x8000);
    EXPECT_EQ(m.cpu.iff, kIffIff1 | kIffIff2);
}

TEST_F(Z80Loop, HaltedStateSurvivesTheStoredImage) {
    Poke(0x5000, {0x76});
    m.cpu.pc = 0x5000;
    Z80Execute(m.cpu, m.bus, 1);
    uint8_t image[kZ80StoredBytes];
    Z80StoreImage(m.cpu, image);
    EXPECT_TRUE(image[24] & kIffHalted);
    // The image holds the address of the HALT itself, 0x5000, although pc at run time is 0x5001.
    // The flag in byte 24 is what tells a halted 0x5000 from a CPU about to run that opcode.
    EXPECT_EQ(image[12], 0x00);
    EXPECT_EQ(image[13], 0x50);
    Z80Reset(m.cpu);
    Z80LoadImage(m.cpu, image);
    EXPECT_TRUE(m.cpu.halted);
    EXPECT_EQ(Z80Execute(m.cpu, m.bus, 1), -3);
    EXPECT_EQ(m.cpu.pc, 0x5001);
    m.cpu.iff |= kIffIff1;
    m.cpu.sp = 0x9000;
    Z80Interrupt(m.cpu, m.bus, kZ80NmiVector);
    EXPECT_EQ(PeekWord(0x8FFE), 0x5001);
}

TEST_F(Z80Loop, AStoredImageGivesOnlyTheFlagBitsARecordHolds) {
    // A file may set any bit of the flags byte: those of no meaning are
    // dropped, the halt bit becomes the halted state.
    uint8_t image[kZ80StoredBytes] = {};
    image[24] = 0x7B;
    Z80LoadImage(m.cpu, image);
    EXPECT_EQ(m.cpu.iff, kIffIff1 | kIffMode1 | kIffIff2);
    EXPECT_FALSE(m.cpu.halted);
    image[24] = 0xF4;
    Z80LoadImage(m.cpu, image);
    EXPECT_EQ(m.cpu.iff, kIffMode2);
    EXPECT_TRUE(m.cpu.halted);
}

struct PrefixRunCase {
    const char* name;
    std::vector<uint8_t> pattern;  // repeated over the whole address space
    uint8_t iff;
    int32_t firstResult;  // Z80Execute(1)
    uint16_t firstPc;
    int32_t secondResult;  // then Z80Execute(8)
    uint16_t secondPc;
};

// Every instruction costs something, so memory holding nothing but
// prefixes or undefined opcodes still lets each call end on its budget.
TEST_F(Z80Loop, PrefixesAndUndefinedOpcodesCostTheirCycles) {
    // In the DD ED row the first call ends after DD alone. The next starts on ED, pairs it with
    // the DD that follows as an undefined opcode for 8 cycles, and stops at pc 3. In the DD CB row
    // one instruction costs 23, so the calls return 1 - 23 = -22 and 8 - 23 = -15.
    const PrefixRunCase cases[] = {
        {"DD everywhere: each a 4-cycle no-op", {0xDD}, 0, -3, 1, 0, 3},
        {"FD everywhere", {0xFD}, 0, -3, 1, 0, 3},
        {"ED ED everywhere: two NOPs each", {0xED}, 0, -7, 2, 0, 4},
        {"DD NOP", {0xDD, 0x00}, 0, -7, 2, 0, 4},
        {"undefined ED 00", {0xED, 0x00}, 0, -7, 2, 0, 4},
        {"DD EI with interrupts on", {0xDD, 0xFB}, kIffIff1 | kIffIff2, -7, 2, 0, 4},
        {"DD ED: the DD alone, then ED DD", {0xDD, 0xED}, 0, -3, 1, 0, 3},
        {"DD CB d 00: RLC (IX+0) copied into B", {0xDD, 0xCB, 0x00, 0x00}, 0, -22, 4, -15, 8},
    };
    for (const PrefixRunCase& c : cases) {
        SetUp();
        for (int a = 0; a < 0x10000; ++a) MemWrite(m, static_cast<uint16_t>(a), c.pattern[a % c.pattern.size()]);
        m.cpu.iff = c.iff;
        m.cpu.pc = 0x0000;
        EXPECT_EQ(Z80Execute(m.cpu, m.bus, 1), c.firstResult) << c.name;
        EXPECT_EQ(m.cpu.pc, c.firstPc) << c.name;
        EXPECT_EQ(Z80Execute(m.cpu, m.bus, 8), c.secondResult) << c.name;
        EXPECT_EQ(m.cpu.pc, c.secondPc) << c.name;
    }
}

TEST_F(Z80Loop, PrefixedNopsCostEightEach) {
    for (int k = 0; k < 256; ++k) Poke(static_cast<uint16_t>(0x8000 + 2 * k), {0xDD, 0x00});
    Poke(static_cast<uint16_t>(0x8000 + 2 * 256), {0x00});
    m.cpu.pc = 0x8000;
    // The 256 pairs use 2048 cycles and leave 1, which lets the final NOP start; it ends at -3. R
    // has then counted 513 fetches, which is 1 in seven bits.
    EXPECT_EQ(Z80Execute(m.cpu, m.bus, 256 * 8 + 1), -3);
    EXPECT_EQ(m.cpu.pc, 0x8000 + 2 * 256 + 1);
    EXPECT_EQ(m.cpu.r, (256 * 2 + 1) & 0x7F);
}
