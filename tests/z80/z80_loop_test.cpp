// The execution loop: budgets, EI / DI / HALT, interrupt acceptance and the
// stored image.
#include "tests/z80/z80_fixture.h"

using Z80Loop = Z80Test;

TEST_F(Z80Loop, ResetClearsEverythingButSp) {
    cpu = Z80State{0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0x7777, 0x8888, 0x9999, 0xAAAA,
                   0xBBBB, 0xCCCC, 0xAF, 0x12, 0x34, 0, 77, 88, 99};
    Z80Reset(cpu);
    uint8_t image[kZ80StoredBytes];
    Z80StoreImage(cpu, image);
    for (size_t k = 0; k < kZ80StoredBytes; ++k) {
        uint8_t expected = k == 15 ? 0xF0 : 0;  // sp = 0xF000, little-endian
        EXPECT_EQ(image[k], expected) << "byte " << k;
    }
    EXPECT_EQ(cpu.cycleCount, 0);
    EXPECT_EQ(cpu.savedCount, 0);
    EXPECT_EQ(cpu.freeSteps, 0);
}

TEST_F(Z80Loop, StoredImageOrderAndRoundTrip) {
    cpu.af = 0x0102; cpu.bc = 0x0304; cpu.de = 0x0506; cpu.hl = 0x0708;
    cpu.ix = 0x090A; cpu.iy = 0x0B0C; cpu.pc = 0x0D0E; cpu.sp = 0x0F10;
    cpu.af2 = 0x1112; cpu.bc2 = 0x1314; cpu.de2 = 0x1516; cpu.hl2 = 0x1718;
    cpu.iff = 0x89; cpu.i = 0x40; cpu.r = 0x7F;
    uint8_t image[kZ80StoredBytes];
    Z80StoreImage(cpu, image);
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

TEST_F(Z80Loop, BudgetDecidesHowManyInstructionsRun) {
    const BudgetCase cases[] = {
        {"budget 0 runs nothing", {0x00}, 0, 0, 0},
        {"negative budget runs nothing", {0x00}, -5, -5, 0},
        {"NOP", {0x00}, 1, -3, 1},
        {"LD BC,nn", {0x01, 0x34, 0x12}, 1, -9, 3},
        {"JR taken", {0x18, 0x02}, 1, -11, 4},
        {"budget 4 ends exactly after a NOP", {0x00, 0x00}, 4, 0, 1},
        {"budget 5 runs a second NOP", {0x00, 0x00, 0x00}, 5, -3, 2},
        {"DD NOP costs nothing: the next NOP runs in the same call", {0xDD, 0x00, 0x00}, 1, -3, 3},
    };
    for (const BudgetCase& c : cases) {
        SetUp();
        Poke(0x8000, c.code);
        cpu.pc = 0x8000;
        EXPECT_EQ(Z80Execute(cpu, machine.bus, c.budget), c.result) << c.name;
        EXPECT_EQ(cpu.pc, 0x8000 + c.pcAfter) << c.name;
    }
}

struct EiCase {
    const char* name;
    uint8_t iffBefore;
    std::vector<uint8_t> code;
    int32_t result;
    uint8_t iffAfter;
    uint16_t pcAfter;
};

TEST_F(Z80Loop, EiDiAndHaltInOneCall) {
    const EiCase cases[] = {
        {"EI then NOP run together", 0, {0xFB, 0x00, 0x00}, -7, kIffIff1 | kIffIff2, 2},
        {"EI with IFF1 already set is a plain instruction", kIffIff1 | kIffIff2, {0xFB, 0x00}, -3,
         kIffIff1 | kIffIff2, 1},
        {"EI then DI gives back the saved budget", 0, {0xFB, 0xF3, 0x00}, -7, 0, 2},
        {"EI then LD BC,nn", 0, {0xFB, 0x01, 0x00, 0x00, 0x00}, -13, kIffIff1 | kIffIff2, 4},
        {"EI then HALT loses the saved budget", 0, {0xFB, 0x76}, -1, kIffIff1 | kIffIff2 | kIffHalted, 1},
        {"DI clears both flip-flops", kIffIff1 | kIffIff2 | kIffMode1, {0xF3}, -3, kIffMode1, 1},
        {"DD EI: the enable still covers the next instruction", 0, {0xDD, 0xFB, 0x00}, -3,
         kIffIff1 | kIffIff2, 3},
    };
    for (const EiCase& c : cases) {
        SetUp();
        Poke(0x8000, c.code);
        cpu.pc = 0x8000;
        cpu.iff = c.iffBefore;
        EXPECT_EQ(Z80Execute(cpu, machine.bus, 1), c.result) << c.name;
        EXPECT_EQ(cpu.iff, c.iffAfter) << c.name;
        EXPECT_EQ(cpu.pc, 0x8000 + c.pcAfter) << c.name;
    }
}

TEST_F(Z80Loop, EiWithLargeBudgetStillRestoresIt) {
    // Budget 12: EI (4), NOP (4), NOP (4): the saved budget comes back after the
    // instruction that follows EI, and the loop goes on.
    Poke(0x8000, {0xFB, 0x00, 0x00, 0x00});
    cpu.pc = 0x8000;
    EXPECT_EQ(Z80Execute(cpu, machine.bus, 12), 0);
    EXPECT_EQ(cpu.pc, 0x8003);
    EXPECT_EQ(cpu.iff, kIffIff1 | kIffIff2);
}

TEST_F(Z80Loop, HaltStaysOnItsOpcodeUntilAnInterrupt) {
    Poke(0x1234, {0x76});
    cpu.pc = 0x1234;
    EXPECT_EQ(Z80Execute(cpu, machine.bus, 1), 0);
    EXPECT_EQ(cpu.pc, 0x1234);
    EXPECT_TRUE(cpu.iff & kIffHalted);
    EXPECT_EQ(Z80Execute(cpu, machine.bus, 1), 0);
    EXPECT_EQ(Z80Execute(cpu, machine.bus, 1000), 0);
    EXPECT_EQ(cpu.pc, 0x1234);
}

TEST_F(Z80Loop, DdHaltStopsOnTheHaltByte) {
    Poke(0x8000, {0xDD, 0x76});
    cpu.pc = 0x8000;
    EXPECT_EQ(Z80Execute(cpu, machine.bus, 1), 0);
    EXPECT_EQ(cpu.pc, 0x8001);
    EXPECT_TRUE(cpu.iff & kIffHalted);
}

struct InterruptCase {
    const char* name;
    uint8_t iff;
    uint8_t i;
    uint16_t vector;
    bool halted;
    bool pushed;
    uint16_t pcAfter;
    uint8_t iffAfter;
};

TEST_F(Z80Loop, InterruptAcceptance) {
    constexpr uint8_t on = kIffIff1 | kIffIff2;
    const InterruptCase cases[] = {
        {"mode 1 from HALT", on | kIffMode1, 0, 0xFF, true, true, 0x0038, kIffMode1},
        {"mode 1 refused from HALT only leaves the HALT", kIffMode1, 0, 0xFF, true, false, 0x1235, kIffMode1},
        {"mode 1 refused while running", kIffIff2 | kIffMode1, 0, 0xFF, false, false, 0x1234,
         kIffIff2 | kIffMode1},
        {"NMI with IFF1 clear keeps IFF2", kIffIff2, 0, kZ80NmiVector, false, true, 0x0066, kIffIff2},
        {"NMI clears IFF1 only", on | kIffMode2, 0, kZ80NmiVector, false, true, 0x0066, kIffIff2 | kIffMode2},
        {"NMI from HALT returns past it", on, 0, kZ80NmiVector, true, true, 0x0066, kIffIff2},
        {"mode 2 through the table", on | kIffMode2, 0x40, 0xFF, false, true, 0xBEEF, kIffMode2},
        {"mode 0 restart EF", on, 0, 0xEF, false, true, 0x0028, 0},
        {"mode 0 restart FF", on, 0, 0xFF, false, true, 0x0038, 0},
        {"mode 0 restart C7", on, 0, 0xC7, false, true, 0x0000, 0},
        {"mode 0 non-restart byte 00", on, 0, 0x00, false, true, 0x1234, 0},
        {"mode 0 non-restart byte C6", on, 0, 0xC6, false, true, 0x1234, 0},
        {"mode 0 takes the low byte of the vector", on, 0, 0x12D7, false, true, 0x0010, 0},
        {"a pending enable is cancelled", kIffPending | kIffIff1 | kIffMode1, 0, 0xFF, false, true, 0x0038,
         kIffMode1},
    };
    for (const InterruptCase& c : cases) {
        SetUp();
        Poke(0x40FF, {0xEF, 0xBE});
        cpu.sp = 0x9000;
        cpu.iff = c.iff;
        cpu.i = c.i;
        cpu.pc = 0x1234;
        if (c.halted) cpu.iff |= kIffHalted;
        cpu.cycleCount = -17;
        Z80Interrupt(cpu, machine.bus, c.vector);
        uint16_t returnAddress = c.halted ? 0x1235 : 0x1234;
        EXPECT_EQ(cpu.pc, c.pcAfter) << c.name;
        EXPECT_EQ(cpu.iff, c.iffAfter) << c.name;
        EXPECT_EQ(cpu.cycleCount, -17) << c.name;
        if (c.pushed) {
            EXPECT_EQ(cpu.sp, 0x8FFE) << c.name;
            EXPECT_EQ(Peek(0x8FFF), Hi(returnAddress)) << c.name;
            EXPECT_EQ(Peek(0x8FFE), Lo(returnAddress)) << c.name;
        } else {
            EXPECT_EQ(cpu.sp, 0x9000) << c.name;
            EXPECT_EQ(Peek(0x8FFF), 0) << c.name;
        }
    }
}

TEST_F(Z80Loop, InterruptReleasesHaltAndRunsHandler) {
    // IM 1, EI, HALT at 0x1234; handler at 0x38: LD A,0x5A; EI; RETI.
    Poke(0x0038, {0x3E, 0x5A, 0xFB, 0xED, 0x4D});
    Poke(0x1230, {0xED, 0x56, 0xFB, 0x00, 0x76, 0x00});
    cpu.pc = 0x1230;
    cpu.sp = 0x9000;
    while (Z80Execute(cpu, machine.bus, 1) != 0) {
    }
    ASSERT_EQ(cpu.pc, 0x1234);
    ASSERT_TRUE(cpu.iff & kIffIff1);
    Z80Interrupt(cpu, machine.bus, 0xFF);
    EXPECT_EQ(cpu.pc, 0x0038);
    EXPECT_EQ(Z80Execute(cpu, machine.bus, 1), -6);      // LD A,n
    EXPECT_EQ(Z80Execute(cpu, machine.bus, 1), 1 - 4 - 14);  // EI then RETI in one call
    EXPECT_EQ(A(), 0x5A);
    EXPECT_EQ(cpu.pc, 0x1235);
    EXPECT_EQ(cpu.sp, 0x9000);
    EXPECT_EQ(cpu.iff & (kIffIff1 | kIffIff2 | kIffHalted), kIffIff1 | kIffIff2);
}

TEST_F(Z80Loop, NmiThenRetnRestoresTheEnable) {
    Poke(0x0066, {0xED, 0x45});
    cpu.pc = 0x8000;
    cpu.sp = 0x9000;
    cpu.iff = kIffIff1 | kIffIff2;
    Z80Interrupt(cpu, machine.bus, kZ80NmiVector);
    EXPECT_EQ(cpu.iff, kIffIff2);
    EXPECT_EQ(Z80Execute(cpu, machine.bus, 1), -13);
    EXPECT_EQ(cpu.pc, 0x8000);
    EXPECT_EQ(cpu.iff, kIffIff1 | kIffIff2);
}

TEST_F(Z80Loop, HaltedStateSurvivesTheStoredImage) {
    Poke(0x5000, {0x76});
    cpu.pc = 0x5000;
    Z80Execute(cpu, machine.bus, 1);
    uint8_t image[kZ80StoredBytes];
    Z80StoreImage(cpu, image);
    EXPECT_TRUE(image[24] & kIffHalted);
    EXPECT_EQ(image[12], 0x00);
    EXPECT_EQ(image[13], 0x50);
    Z80Reset(cpu);
    Z80LoadImage(cpu, image);
    EXPECT_EQ(Z80Execute(cpu, machine.bus, 1), 0);
    EXPECT_EQ(cpu.pc, 0x5000);
    cpu.iff |= kIffIff1;
    cpu.sp = 0x9000;
    Z80Interrupt(cpu, machine.bus, kZ80NmiVector);
    EXPECT_EQ(PeekWord(0x8FFE), 0x5001);
}

struct FreeRunCase {
    const char* name;
    std::vector<uint8_t> pattern;  // repeated over the whole address space
    uint8_t iff;
    int instructionLength;
};

// Memory holding nothing but instructions of no cost must not keep a call
// running for ever: past kZ80FreeStepLimit of them, each costs 4 cycles.
TEST_F(Z80Loop, ARunOfFreeInstructionsEndsTheCall) {
    const FreeRunCase cases[] = {
        {"DD everywhere", {0xDD}, 0, 1},
        {"FD everywhere", {0xFD}, 0, 1},
        {"ED ED everywhere", {0xED}, 0, 1},
        {"DD NOP", {0xDD, 0x00}, 0, 2},
        {"undefined ED 00", {0xED, 0x00}, 0, 2},
        {"DD EI with interrupts on", {0xDD, 0xFB}, kIffIff1 | kIffIff2, 2},
        {"DD ED swallowed", {0xDD, 0xED}, 0, 2},
        {"DD CB d 00 does nothing", {0xDD, 0xCB, 0x00, 0x00}, 0, 4},
    };
    for (const FreeRunCase& c : cases) {
        SetUp();
        for (int a = 0; a < 0x10000; ++a) MemWrite(static_cast<uint16_t>(a), c.pattern[a % c.pattern.size()]);
        cpu.iff = c.iff;
        cpu.pc = 0x0000;
        EXPECT_EQ(Z80Execute(cpu, machine.bus, 1), -3) << c.name;
        EXPECT_EQ(cpu.pc, (kZ80FreeStepLimit + 1) * c.instructionLength) << c.name;
        // A new call counts from 0 again: the limit, then two at 4 cycles.
        EXPECT_EQ(Z80Execute(cpu, machine.bus, 8), 0) << c.name;
        EXPECT_EQ(cpu.pc, (2 * kZ80FreeStepLimit + 3) * c.instructionLength) << c.name;
    }
}

TEST_F(Z80Loop, FreeInstructionsBelowTheLimitStillCostNothing) {
    for (int k = 0; k < kZ80FreeStepLimit; ++k) Poke(static_cast<uint16_t>(0x8000 + 2 * k), {0xDD, 0x00});
    Poke(static_cast<uint16_t>(0x8000 + 2 * kZ80FreeStepLimit), {0x00});
    cpu.pc = 0x8000;
    EXPECT_EQ(Z80Execute(cpu, machine.bus, 1), -3);
    EXPECT_EQ(cpu.pc, 0x8000 + 2 * kZ80FreeStepLimit + 1);
}
