// EF9345 register file, pointer arithmetic, commands and status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/ef9345/ef9345.h"
#include "core/machine/machine.h"
#include "tests/support/machine_record.h"

namespace {

// Drives the chip directly through its port functions and state fields, with no Z80 program in
// between. Commands read their pointers and data from the register array and leave their results
// in registers, chip memory, the end flags and the busy countdown, so most tests load the
// registers, run one code and compare those four. SetUp resets the chip before each test, and
// tests that loop over a table or over random trials put the state back themselves on every pass.
class Ef9345Registers : public MachineTest {
protected:
    // The countdown is set to zero as well as the chip being reset, so a test that checks
    // busyCycles for zero, or reads the busy bit, does not depend on what came before.
    void SetUp() override {
        Ef9345Reset(m.ef9345);
        m.ef9345.busyCycles = 0;
    }
    // A recognisable memory pattern, so that stray writes show.
    void FillPattern() {
        // The i * 7 term alone repeats every 256 bytes, which would make the planes, 0x800 apart,
        // look identical. Adding i >> 8 makes them differ by 8: address 0x305 holds 0x29 and 0xB05
        // holds 0x31. P() below must keep the same formula, because the command table states its
        // expected reads with it.
        for (int i = 0; i < kEf9345MemorySize; ++i)
            m.ef9345.memory[i] = static_cast<uint8_t>(i * 7 + (i >> 8) + 3);
    }
    // R4 and R5 are the row and column bytes of the auxiliary pointer, R6 and R7 those of the main
    // pointer. The fields are written directly, so no command runs.
    void SetRegs(uint8_t r4, uint8_t r5, uint8_t r6, uint8_t r7) {
        m.ef9345.reg[4] = r4;
        m.ef9345.reg[5] = r5;
        m.ef9345.reg[6] = r6;
        m.ef9345.reg[7] = r7;
    }
    // Port address 0x28 is register 0 with the execute bit (bit 3) set, so the one write both
    // stores the code in R0 and runs it. Operands must therefore be in the registers before this
    // call.
    void Run(uint8_t code) { Ef9345PortWrite(m.ef9345, 0x28, code); }
};

// One expected byte change, at an absolute address in chip memory.
struct Write {
    int address;
    uint8_t value;
};

// One command with the registers before and after it. R0 has no column because it must simply hold
// the code afterwards, which the loop checks on its own.
struct CommandCase {
    const char* name;
    uint8_t code;
    uint8_t r1, r2, r3, r4, r5, r6, r7;            // before
    uint8_t xr1, xr2, xr3, xr4, xr5, xr6, xr7;     // after
    std::vector<Write> writes;                      // every memory change
    uint8_t statusBits;                             // status bits 4-6 after
    // The countdown after the command, an exact value and not an amount added to what was there.
    int32_t busy;
};

// Pattern byte at an address, to state reads in the table.
uint8_t P(int i) { return static_cast<uint8_t>(i * 7 + (i >> 8) + 3); }

// Runs each row from a freshly patterned memory and checks registers, the whole of memory, status
// and busy time, so an effect that a row does not list fails as surely as a missing one.
TEST_F(Ef9345Registers, PointerCommands) {
    // A pointer with row byte 0x0C and column byte 0x05 gives 12 * 64 + 5 = 0x305; KRF then uses
    // 0x305, 0xB05 and 0x1305 for R1, R2 and R3. In the status column 0x40 is the wrap, 0x20 the
    // main pointer found at X 39 and 0x10 the auxiliary one. The end flags look at X before the
    // increment, which is why a command that does not increment still reports 0x20.
    const CommandCase kCases[] = {
        {"OCT write main, increment at X 39: Y steps", 0x31, 0x41, 0, 0, 0, 0, 0x08, 0x27,
         0x41, 0, 0, 0, 0, 0x09, 0x00, {{0x227, 0x41}}, 0x60, 16},
        {"OCT write main, no increment", 0x30, 0x41, 0, 0, 0, 0, 0x08, 0x27,
         0x41, 0, 0, 0, 0, 0x08, 0x27, {{0x227, 0x41}}, 0x20, 16},
        {"KRF write with increment never changes Y", 0x01, 0x41, 0x42, 0x43, 0, 0, 0x08, 0x27,
         0x41, 0x42, 0x43, 0, 0, 0x08, 0x00, {{0x227, 0x41}, {0xA27, 0x42}, {0x1227, 0x43}}, 0x60, 16},
        {"KRF write, no increment", 0x00, 1, 2, 3, 0, 0, 0x0C, 0x05,
         1, 2, 3, 0, 0, 0x0C, 0x05, {{0x305, 1}, {0xB05, 2}, {0x1305, 3}}, 0x00, 16},
        {"KRG write with increment", 0x03, 0x11, 0x22, 0x33, 0, 0, 0x0C, 0x05,
         0x11, 0x22, 0x33, 0, 0, 0x0C, 0x06, {{0x305, 0x11}, {0xB05, 0x22}}, 0x00, 22},
        {"KRF read with increment", 0x09, 0, 0, 0, 0, 0, 0x0C, 0x05,
         P(0x305), P(0xB05), P(0x1305), 0, 0, 0x0C, 0x06, {}, 0x00, 30},
        {"KRG read keeps R3", 0x0A, 0, 0, 0x77, 0, 0, 0x0C, 0x05,
         P(0x305), P(0xB05), 0x77, 0, 0, 0x0C, 0x05, {}, 0x00, 30},
        {"OCT write aux at X 39 wraps, R4 unchanged", 0x35, 0x41, 0, 0, 0x08, 0x27, 0, 0,
         0x41, 0, 0, 0x08, 0x00, 0, 0, {{0x227, 0x41}}, 0x50, 16},
        {"OCT read main, increment to next row", 0x39, 0, 0, 0, 0, 0, 0x1F, 0x27,
         P(0x7E7), 0, 0, 0, 0, 0x08, 0x00, {}, 0x60, 18},
        {"OCT read aux", 0x3D, 0, 0, 0, 0x2A, 0x83, 0, 0,
         P(0x2A83), 0, 0, 0x2A, 0x84, 0, 0, {}, 0x00, 18},
        {"OCT aux at X 39 with main at X 39", 0x3C, 0, 0, 0, 0x00, 0x27, 0x00, 0x27,
         P(0x27), 0, 0, 0x00, 0x27, 0x00, 0x27, {}, 0x30, 18},
        {"KRL write, bit 11 clear: high nibble of plane 2", 0x50, 0x5A, 0, 0xC3, 0, 0, 0x08, 0x05,
         0x5A, 0, 0xC3, 0, 0, 0x08, 0x05,
         {{0x205, 0x5A}, {0x1205, static_cast<uint8_t>((P(0x1205) & 0x0F) | 0xC0)}}, 0x00, 50},
        {"KRL write, bit 11 set: low nibble of plane 1", 0x50, 0x5A, 0, 0xC3, 0, 0, 0x08, 0x85,
         0x5A, 0, 0xC3, 0, 0, 0x08, 0x85,
         {{0xA05, 0x5A}, {0x1205, static_cast<uint8_t>((P(0x1205) & 0xF0) | 0x03)}}, 0x00, 50},
        {"KRL read, bit 11 clear", 0x58, 0, 0, 0, 0, 0, 0x08, 0x05,
         P(0x205), 0, P(0x1205), 0, 0, 0x08, 0x05, {}, 0x00, 46},
        {"KRL read with increment, bit 11 set", 0x59, 0, 0, 0, 0, 0, 0x08, 0x85,
         P(0xA05), 0, P(0x1205), 0, 0, 0x08, 0x06, {}, 0x00, 46},
        {"INY", 0xB0, 0, 0, 0, 0, 0, 0x1F, 0x27, 0, 0, 0, 0, 0, 0x08, 0x27, {}, 0x00, 8},
        {"KRF write at the top of memory wraps the planes", 0x00, 7, 8, 9, 0, 0, 0x3F, 0xE7,
         7, 8, 9, 0, 0, 0x3F, 0xE7, {{0x3FE7, 7}, {0x07E7, 8}, {0x0FE7, 9}}, 0x20, 16},
    };
    for (const CommandCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // The reset has to come before the fill, since it clears the chip's memory. It also
        // removes the flags left by the previous row.
        Ef9345Reset(m.ef9345);
        FillPattern();
        // The expected image is the whole memory with only the listed writes patched in, so the
        // byte-by-byte comparison below also catches a write to the wrong plane or row.
        std::vector<uint8_t> expected(m.ef9345.memory, m.ef9345.memory + kEf9345MemorySize);
        for (const Write& w : c.writes) expected[w.address] = w.value;
        m.ef9345.reg[1] = c.r1;
        m.ef9345.reg[2] = c.r2;
        m.ef9345.reg[3] = c.r3;
        SetRegs(c.r4, c.r5, c.r6, c.r7);
        // A large leftover count shows that the command replaces the countdown: adding would give
        // 1016 where the table says 16.
        m.ef9345.busyCycles = 1000;
        Run(c.code);
        const uint8_t after[7] = {c.xr1, c.xr2, c.xr3, c.xr4, c.xr5, c.xr6, c.xr7};
        for (int r = 1; r <= 7; ++r) EXPECT_EQ(m.ef9345.reg[r], after[r - 1]) << "R" << r;
        EXPECT_EQ(m.ef9345.reg[0], c.code);
        for (int i = 0; i < kEf9345MemorySize; ++i)
            ASSERT_EQ(m.ef9345.memory[i], expected[i]) << "address " << i;
        // Address 0x20 lacks the execute bit, so this read does not run the command again and the
        // busy check that follows still sees the first run's count. The mask keeps the wrap and
        // the two end flags.
        EXPECT_EQ(Ef9345PortRead(m.ef9345, 0x20) & 0x70, c.statusBits);
        EXPECT_EQ(m.ef9345.busyCycles, c.busy);
    }
}

// Fixes how the two pointer bytes form a 14-bit address, which every command relies on.
TEST_F(Ef9345Registers, PointerAddressForms) {
    struct Case {
        uint8_t high, low;
        int address;
    };
    // The row byte gives the row in bits 0-4 and address bit 13 in bit 5; the column byte gives X
    // in bits 0-5, address bit 12 in bit 6 and bit 11 in bit 7. Thus 0x3F, 0xFF is 0x2000 + 0x1000
    // + 0x800 + 31 * 64 + 63 = 0x3FFF. Rows below 8 keep only their lowest bit: row 5 becomes row
    // 1, at 0x040.
    const Case kCases[] = {
        {0x08, 0x27, 0x227}, {0x05, 0x00, 0x040},  // rows 0-7 fold onto rows 0 and 1
        {0x06, 0x00, 0x000}, {0x07, 0x01, 0x041}, {0x20, 0x00, 0x2000}, {0x00, 0x40, 0x1000},
        {0x00, 0x80, 0x0800}, {0x3F, 0xFF, 0x3FFF}, {0xC8, 0x00, 0x200},  // R6 bits 6-7 ignored
        {0x1F, 0x3F, 0x7FF},
    };
    for (const Case& c : kCases) {
        // Both pointers get the same bytes, because the mapping must not depend on which register
        // pair holds them.
        SetRegs(c.high, c.low, c.high, c.low);
        EXPECT_EQ(PointerAddress(m.ef9345, kMainPointer), c.address) << std::hex << int(c.high) << " " << int(c.low);
        EXPECT_EQ(PointerAddress(m.ef9345, kAuxPointer), c.address) << std::hex << int(c.high) << " " << int(c.low);
    }
}

TEST_F(Ef9345Registers, IncrementXAndY) {
    struct XCase {
        uint8_t before, after;
    };
    // X counts modulo 40 in the low six bits, while bits 6-7 pass through unchanged. A start past
    // 39 is reduced too: 0x2D is 45, and 46 - 40 gives 6; 0x3F is 63, and 64 - 40 gives 24, or
    // 0x18.
    const XCase kX[] = {{0x00, 0x01}, {0x26, 0x27}, {0x27, 0x00}, {0x2D, 0x06},
                        {0x3F, 0x18}, {0xE7, 0xC0}, {0x45, 0x46}, {0x28, 0x01}};
    for (const XCase& c : kX) {
        SetRegs(0, c.before, 0, c.before);
        IncrementX(m.ef9345, kMainPointer);
        IncrementX(m.ef9345, kAuxPointer);
        EXPECT_EQ(m.ef9345.reg[7], c.after) << std::hex << int(c.before);
        EXPECT_EQ(m.ef9345.reg[5], c.after) << std::hex << int(c.before);
        // Stepping X from 39 to 0 does not raise the wrap flag by itself. A caller that has to
        // report the wrap must set the flag on its own, and block moves rely on this to leave it
        // clear.
        EXPECT_FALSE(m.ef9345.wrapped);
    }
    struct YCase {
        uint8_t before, after;
    };
    // Only bits 0-4 count. Row 31 goes back to row 8, not 0, so rows 0-7 are never re-entered by
    // stepping; bits 5-7 are kept, as 0xFF to 0xE8 shows.
    const YCase kY[] = {{0x1F, 0x08}, {0x05, 0x06}, {0x07, 0x08}, {0x08, 0x09},
                        {0x3F, 0x28}, {0xFF, 0xE8}, {0x10, 0x11}, {0x00, 0x01}};
    for (const YCase& c : kY) {
        SetRegs(0x11, 0, c.before, 0);
        IncrementY(m.ef9345);
        EXPECT_EQ(m.ef9345.reg[6], c.after) << std::hex << int(c.before);
        EXPECT_EQ(m.ef9345.reg[4], 0x11);  // INY moves the main pointer only
    }
}

// With increment, KRL flips bit 7 of R7 first and moves X on only when that bit was already set,
// so two characters share each X.
TEST_F(Ef9345Registers, KrlWalksLeftRightThenNextColumn) {
    SetRegs(0, 0, 0x08, 0x05);
    m.ef9345.reg[1] = 0x41;
    m.ef9345.reg[3] = 0x9C;
    // R7 after each run, starting from 0x05. The codes land where R7 pointed before the step: 0x05
    // gives 0x205, and 0x85 adds 0x800 to give 0xA05.
    const uint8_t kWalk[] = {0x85, 0x06, 0x86, 0x07};
    const int kWritten[] = {0x205, 0xA05, 0x206, 0xA06};
    for (int i = 0; i < 4; ++i) {
        Run(0x51);
        EXPECT_EQ(m.ef9345.reg[7], kWalk[i]) << i;
        EXPECT_EQ(m.ef9345.memory[kWritten[i]], 0x41) << i;
    }
    // The left character (bit 11 clear) put the high nibble and the right
    // one (at a + 0x800, bit 11 set) the low nibble into the same shared
    // attribute byte, 0x1000 above the left code.
    EXPECT_EQ(m.ef9345.memory[0x1205], 0x9C);
    EXPECT_EQ(m.ef9345.memory[0x1206], 0x9C);
    // The fourth run leaves the pointer at column 7 but writes nothing there, so the attribute
    // byte still has the zero from the reset.
    EXPECT_EQ(m.ef9345.memory[0x1207], 0x00);
}

// Covers code 0xD6, one plane from main to auxiliary with no stop at the row end: 32 passes of 40
// characters.
TEST_F(Ef9345Registers, MoveBlockWithoutStopRunsThe32Rows) {
    FillPattern();
    std::vector<uint8_t> before(m.ef9345.memory, m.ef9345.memory + kEf9345MemorySize);
    SetRegs(0x20, 0x00, 0x08, 0x00);  // aux 0x2000 (row 0), main row 8 X 0
    Run(0xD6);
    // The set-up costs 8 and each character 16 per plane, so 1,280 characters in one plane come to
    // 20,488.
    EXPECT_EQ(m.ef9345.busyCycles, 8 + 16 * 1280);
    // 32 wraps of the main X: Y ran 8..31 (24 rows), 8..15, then stepped to 16.
    EXPECT_EQ(m.ef9345.reg[6], 0x10);
    EXPECT_EQ(m.ef9345.reg[7], 0x00);
    EXPECT_EQ(m.ef9345.reg[5], 0x00);
    // Only the main pointer changes row when its X wraps. The auxiliary row stays put, so each
    // pass overwrites the one before it.
    EXPECT_EQ(m.ef9345.reg[4], 0x20);
    // The aux row was written 32 times; the last pass copied main row 15.
    for (int x = 0; x < 40; ++x) EXPECT_EQ(m.ef9345.memory[0x2000 + x], before[15 * 64 + x]) << x;
    // One plane only.
    for (int x = 0; x < 40; ++x) EXPECT_EQ(m.ef9345.memory[0x2800 + x], before[0x2800 + x]) << x;
    // X wraps after 39, so the rest of the 64-byte row, from offset 40 on, is left alone.
    EXPECT_EQ(m.ef9345.memory[0x2000 + 40], before[0x2000 + 40]);
    EXPECT_FALSE(m.ef9345.wrapped);
}

// With stop, the move ends after the first character that brings either X back to 0, whichever
// pointer is the source.
TEST_F(Ef9345Registers, MoveBlockStopRules) {
    struct Case {
        const char* name;
        uint8_t code, r5, r7;
        int moves;           // bytes or characters moved
        int32_t perMove;
        uint8_t xr5, xr7;
    };
    // Auxiliary X 38 goes to 39 and then to 0, so the first row makes two moves, main X ends at 12
    // and the time is 8 + 2 * 16 = 40. Without stop, 1,280 is a whole number of 40-character rows
    // and both X values return to where they began.
    const Case kCases[] = {
        {"MVB stop: aux wraps on the second move", 0xD5, 38, 10, 2, 16, 0, 12},
        {"MVB stop: main wraps first", 0xD5, 10, 37, 3, 16, 13, 0},
        {"MVD stop from aux to main", 0xE9, 0, 36, 4, 32, 4, 0},
        {"MVT stop, both at 39", 0xF5, 39, 39, 1, 48, 0, 0},
        {"MVT stop from aux", 0xF9, 35, 20, 5, 48, 0, 25},
        {"MVD without stop runs 1,280 characters", 0xEA, 38, 0, 1280, 32, 38, 0},
        {"MVT without stop", 0xF6, 0, 5, 1280, 48, 0, 5},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Ef9345Reset(m.ef9345);
        // Each row clears the registers first, so the end flags of an earlier move cannot hide one
        // that is wrongly set here.
        SetRegs(0x0A, c.r5, 0x08, c.r7);
        Run(c.code);
        EXPECT_EQ(m.ef9345.busyCycles, 8 + c.perMove * c.moves);
        EXPECT_EQ(m.ef9345.reg[5], c.xr5);
        EXPECT_EQ(m.ef9345.reg[7], c.xr7);
        EXPECT_EQ(Ef9345PortRead(m.ef9345, 0x20) & 0x70, 0) << "a move never sets the end flags";
    }
}

// One character with three planes, placed so that the second and third source planes run past
// 0x3FFF: 0x3FE7 + 0x800 is 0x47E7, which wraps to 0x07E7.
TEST_F(Ef9345Registers, MoveBlockCopiesPlanesAndWrapsAtTheTop) {
    FillPattern();
    std::vector<uint8_t> before(m.ef9345.memory, m.ef9345.memory + kEf9345MemorySize);
    SetRegs(0x00, 0x27, 0x3F, 0xE7);  // main at 0x3FE7, aux at 0x0027 (X 39)
    Run(0xF5);                        // three planes, stop when aux X wraps
    EXPECT_EQ(m.ef9345.busyCycles, 8 + 48);
    EXPECT_EQ(m.ef9345.memory[0x0027], before[0x3FE7]);
    EXPECT_EQ(m.ef9345.memory[0x0827], before[0x07E7]);
    EXPECT_EQ(m.ef9345.memory[0x1027], before[0x0FE7]);
    int changed = 0;
    for (int i = 0; i < kEf9345MemorySize; ++i) changed += m.ef9345.memory[i] != before[i];
    // An upper bound and not an equality, because a copied byte that matches the one already there
    // does not count as a change.
    EXPECT_LE(changed, 3);
}

// The move as the chip makes it: one character step after another.
void MoveBlockStepwise(Vg5000& m, int planes, Ef9345Pointer source, Ef9345Pointer destination, bool stopAtEnd) {
    // This is the reference for MoveBlock, kept as plain as possible. The count starts at 8
    // regardless of its old value.
    m.ef9345.busyCycles = 8;
    for (int n = 0; n < 32 * 40; ++n) {
        // Addresses are worked out afresh for each character, so the row folding and the 14-bit
        // range hold even after X or Y has wrapped.
        int s = PointerAddress(m.ef9345, source), d = PointerAddress(m.ef9345, destination);
        m.ef9345.busyCycles += 16 * planes;
        for (int plane = 0; plane < planes; ++plane)
            m.ef9345.memory[(d + 0x800 * plane) & 0x3FFF] = m.ef9345.memory[(s + 0x800 * plane) & 0x3FFF];
        // Both pointers move only once all planes of the character are copied. With overlapping
        // areas a later step may read a byte that an earlier one wrote, and that order is part of
        // the result to be matched.
        IncrementX(m.ef9345, source);
        IncrementX(m.ef9345, destination);
        // R5 is the auxiliary column and R7 the main one, whatever the direction. An auxiliary
        // wrap matters only with stop; a main wrap otherwise steps the main row.
        if (stopAtEnd && (m.ef9345.reg[5] & 0x3F) == 0) return;
        if ((m.ef9345.reg[7] & 0x3F) == 0) {
            if (stopAtEnd) return;
            IncrementY(m.ef9345);
        }
    }
}

// Compares MoveBlock with the stepwise reference over 600 pseudo-random set-ups. A copy done in
// longer runs can go wrong where source and destination overlap, so two thirds of the trials are
// steered towards that.
TEST_F(Ef9345Registers, MoveBlockInRunsGivesWhatTheStepsGive) {
    // Pointers anywhere (X past 39, folded rows, the top of memory), often
    // close together so that source and destination overlap within a row or
    // across planes, with the end flags set or not.
    uint32_t seed = 12345;
    // A generator with a fixed seed makes a failing trial repeat exactly. The value returned is
    // taken from bits 16-23 of the seed, and adding or removing a call changes every later trial.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, static_cast<uint8_t>(seed >> 16); };
    for (int trial = 0; trial < 600; ++trial) {
        SCOPED_TRACE(trial);
        uint8_t r[4] = {next(), next(), next(), next()};
        if (trial % 3 == 0) {  // near each other: same row, X a few apart
            r[2] = r[0];
            // Shifts X by -4 to +4: with r[1] at 0x45 and a remainder of 7, X becomes 5 + 7 - 4 =
            // 8 and the byte 0x48.
            r[3] = static_cast<uint8_t>((r[1] & 0xC0) | ((r[1] & 0x3F) + (next() % 9) - 4) % 64);
        } else if (trial % 3 == 1) {  // one plane apart
            r[2] = r[0];
            // Bit 7 of the column byte is address bit 11, so flipping it puts the pointers 0x800
            // apart. With two or three planes, one plane of the destination is then also a plane
            // of the source.
            r[3] = static_cast<uint8_t>(r[1] ^ 0x80);
        }
        int planes = 1 + next() % 3;
        bool fromMain = next() & 1, stop = next() & 1;
        // The flags are set in about one trial in eight and without regard to the actual X, to
        // show that the move's result does not depend on them.
        bool mainEnd = (next() & 7) == 0, auxEnd = (next() & 7) == 0;
        for (int i = 0; i < kEf9345MemorySize; ++i) m.ef9345.memory[i] = next();
        std::vector<uint8_t> start(m.ef9345.memory, m.ef9345.memory + kEf9345MemorySize);
        Ef9345Pointer src = fromMain ? kMainPointer : kAuxPointer, dst = fromMain ? kAuxPointer : kMainPointer;
        // Puts memory, pointers and flags back so that both versions start alike. The countdown is
        // left out on purpose of the comparison: MoveBlock begins with the reference's final count
        // and matches it only if it replaces the value instead of adding to it.
        auto prime = [&] {
            std::memcpy(m.ef9345.memory, start.data(), start.size());
            SetRegs(r[0], r[1], r[2], r[3]);
            m.ef9345.mainAtEnd = mainEnd;
            m.ef9345.auxAtEnd = auxEnd;
            m.ef9345.wrapped = false;
        };
        prime();
        MoveBlockStepwise(m, planes, src, dst, stop);
        // The reference result must be copied out before the second prime() overwrites the memory
        // and registers it sits in.
        std::vector<uint8_t> want(m.ef9345.memory, m.ef9345.memory + kEf9345MemorySize);
        uint8_t wantRegs[4] = {m.ef9345.reg[4], m.ef9345.reg[5], m.ef9345.reg[6], m.ef9345.reg[7]};
        int32_t wantBusy = m.ef9345.busyCycles;
        bool wantWrapped = m.ef9345.wrapped;
        prime();
        MoveBlock(m.ef9345, planes, src, dst, stop);
        ASSERT_TRUE(std::equal(want.begin(), want.end(), m.ef9345.memory));
        for (int k = 0; k < 4; ++k) ASSERT_EQ(m.ef9345.reg[4 + k], wantRegs[k]) << k;
        ASSERT_EQ(m.ef9345.busyCycles, wantBusy);
        ASSERT_EQ(m.ef9345.wrapped, wantWrapped);
    }
}

// Each indirect register is written from R1 and read back into R1, then the same read command with
// register number 0 fetches a character ROM byte.
TEST_F(Ef9345Registers, IndirectRegistersAndRomRead) {
    struct Case {
        uint8_t write, read;
        uint8_t Ef9345State::*field;
    };
    // A read code is its write code with bit 3 set, and the low three bits choose the register.
    const Case kCases[] = {{0x81, 0x89, &Ef9345State::tgs}, {0x82, 0x8A, &Ef9345State::mat},
                           {0x83, 0x8B, &Ef9345State::pat}, {0x84, 0x8C, &Ef9345State::dor},
                           {0x87, 0x8F, &Ef9345State::ror}};
    for (const Case& c : kCases) {
        // Mixing in the code gives each register its own value, 0xDB for 0x81 and 0xD8 for 0x82,
        // so a write that reached the wrong register would show.
        m.ef9345.reg[1] = 0x5A ^ c.write;
        Run(c.write);
        EXPECT_EQ(m.ef9345.*c.field, 0x5A ^ c.write);
        EXPECT_EQ(m.ef9345.busyCycles, 8);
        // Clearing R1 makes sure the value checked next came from the register and is not the
        // operand left over from the write.
        m.ef9345.reg[1] = 0;
        Run(c.read);
        EXPECT_EQ(m.ef9345.reg[1], 0x5A ^ c.write);
        EXPECT_EQ(m.ef9345.busyCycles, 14);
    }
    // ROM read: bit 12 from R7 bit 6, bit 11 from R7 bit 7, R6 bit 5 ignored.
    struct RomCase {
        uint8_t r6, r7;
        int address;
    };
    // Formed from the main pointer: 0x08, 0x45 is 0x1000 + 8 * 64 + 5 = 0x1205. Rows below 8 fold
    // here as well, so row 3 with X 1 gives 0x0041.
    const RomCase kRom[] = {{0x08, 0x45, 0x1205}, {0x28, 0x45, 0x1205}, {0x1F, 0xBF, 0x0FFF},
                            {0x03, 0x01, 0x0041}, {0x0A, 0xC2, 0x1A82}};
    for (const RomCase& c : kRom) {
        SetRegs(0, 0, c.r6, c.r7);
        EXPECT_EQ(RomAddress(m.ef9345), c.address);
        Run(0x88);
        EXPECT_EQ(m.ef9345.reg[1], characterRom[c.address]);
        EXPECT_EQ(m.ef9345.busyCycles, 14);
    }
}

// Follows the execute bit through a run of port accesses in which each step depends on the
// registers left by the one before.
TEST_F(Ef9345Registers, PortSequenceLoadsAndRunsIndWrite) {
    Ef9345PortWrite(m.ef9345, 0x21, 0xC0);  // R1 = 0xC0: 80 columns
    Ef9345PortWrite(m.ef9345, 0x28, 0x81);  // R0 = 0x81 and run: TGS <- R1
    EXPECT_EQ(m.ef9345.tgs, 0xC0);
    // Writing TGS through a command also picks the cell drawer and dot width at once, so drawing
    // follows the mode without a separate call.
    EXPECT_EQ(m.ef9345.cellDrawer, &DrawCell80Column);
    EXPECT_EQ(m.ef9345.dotWidth, 2);
    // Reading at 0x28 returns the status (busy: 8 cycles left) and runs the
    // command once more, now with a new R1.
    Ef9345PortWrite(m.ef9345, 0x21, 0x12);
    EXPECT_EQ(m.ef9345.tgs, 0xC0) << "0x21 has no execute bit";
    // The status is taken before the command runs again, so it shows the 8 cycles left from the
    // first run, although the rerun sets the countdown anew.
    uint8_t status = Ef9345PortRead(m.ef9345, 0x28);
    EXPECT_EQ(status & 0x80, 0x80);
    EXPECT_EQ(status, m.ef9345.status);
    EXPECT_EQ(m.ef9345.tgs, 0x12);
    EXPECT_EQ(m.ef9345.cellDrawer, &DrawCell3Byte);
    // Not busy once the countdown is used up.
    m.ef9345.busyCycles -= 8;
    EXPECT_EQ(Ef9345PortRead(m.ef9345, 0x20) & 0x80, 0);
    // 0x29 loads R1 and runs the command already in R0.
    Ef9345PortWrite(m.ef9345, 0x29, 0x40);
    EXPECT_EQ(m.ef9345.tgs, 0x40);
    EXPECT_EQ(m.ef9345.cellDrawer, &DrawCell3Byte) << "mode 1 keeps the drawer";
    // R1-R7 read back as written; R0 reads as the status.
    Ef9345PortWrite(m.ef9345, 0x26, 0x33);
    EXPECT_EQ(Ef9345PortRead(m.ef9345, 0x26), 0x33);
    // R1 still has the 0x40 loaded through 0x29, since an indirect write does not alter its
    // operand.
    EXPECT_EQ(Ef9345PortRead(m.ef9345, 0x21), 0x40);
}

// Only 0x20-0x2F select the chip. Other addresses change nothing and read as 0x80, even though the
// countdown is zero.
TEST_F(Ef9345Registers, AddressesOutsideTheChipAreIgnored) {
    FillPattern();
    std::vector<uint8_t> before(m.ef9345.memory, m.ef9345.memory + kEf9345MemorySize);
    SetRegs(1, 2, 0x08, 4);
    // R0 is loaded with a KRF write with increment, so a command run by mistake would show in
    // memory, in R7 and in the countdown.
    m.ef9345.reg[0] = 0x01;
    m.ef9345.reg[1] = 0x99;
    uint8_t regs[8];
    std::memcpy(regs, m.ef9345.reg, 8);
    // 0x38 and 0xA8 differ from 0x28 only in the high nibble, so they show that all of its bits
    // take part in the selection.
    for (uint8_t address : {0x30, 0x10, 0x00, 0x38, 0xA8, 0xFF, 0x1F}) {
        Ef9345PortWrite(m.ef9345, address, 0x55);
        EXPECT_EQ(Ef9345PortRead(m.ef9345, address), 0x80) << int(address);
    }
    EXPECT_EQ(std::memcmp(regs, m.ef9345.reg, 8), 0);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), m.ef9345.memory));
    EXPECT_EQ(m.ef9345.busyCycles, 0);
}

// Codes without an action still go through the step that sets the flags, but change no register
// except R0, no memory and no busy time.
TEST_F(Ef9345Registers, UnmodelledCodesOnlyTouchTheEndFlags) {
    // A code added to the chip must be added here too, or the loop will expect it to do nothing.
    const std::vector<int> kModelled = {
        0x00, 0x01, 0x02, 0x03, 0x08, 0x09, 0x0A, 0x0B, 0x30, 0x31, 0x34, 0x35, 0x38, 0x39,
        0x3C, 0x3D, 0x50, 0x51, 0x58, 0x59, 0x81, 0x82, 0x83, 0x84, 0x87, 0x88, 0x89, 0x8A,
        0x8B, 0x8C, 0x8F, 0xB0, 0xD5, 0xD6, 0xD9, 0xDA, 0xE5, 0xE6, 0xE9, 0xEA, 0xF5, 0xF6,
        0xF9, 0xFA};
    FillPattern();
    std::vector<uint8_t> before(m.ef9345.memory, m.ef9345.memory + kEf9345MemorySize);
    for (int code = 0; code < 256; ++code) {
        if (std::find(kModelled.begin(), kModelled.end(), code) != kModelled.end()) continue;
        // With both X values at 39, each end flag comes out set whenever the code looks at that
        // pointer.
        SetRegs(0x0A, 0x27, 0x0B, 0x27);  // both X at 39
        m.ef9345.reg[1] = 0x11;
        m.ef9345.reg[2] = 0x22;
        m.ef9345.reg[3] = 0x33;
        m.ef9345.tgs = m.ef9345.mat = m.ef9345.pat = m.ef9345.dor = m.ef9345.ror = 0;
        // Starting from a set flag proves that running a code clears it, even when the code does
        // nothing else.
        m.ef9345.wrapped = true;
        m.ef9345.busyCycles = 123;
        Run(static_cast<uint8_t>(code));
        SCOPED_TRACE(code);
        EXPECT_EQ(m.ef9345.busyCycles, 123);
        EXPECT_FALSE(m.ef9345.wrapped);
        // Codes below 0x80 look at the main pointer and only 0x30-0x3F at the auxiliary one: 0x36
        // sets both flags, 0x85 neither.
        EXPECT_EQ(m.ef9345.mainAtEnd, code < 0x80);
        EXPECT_EQ(m.ef9345.auxAtEnd, (code >> 4) == 3);
        const uint8_t regs[7] = {0x11, 0x22, 0x33, 0x0A, 0x27, 0x0B, 0x27};
        ASSERT_EQ(std::memcmp(regs, m.ef9345.reg + 1, 7), 0);
        // The OR of the five registers is zero only when each of them is still zero.
        EXPECT_EQ(m.ef9345.tgs | m.ef9345.mat | m.ef9345.pat | m.ef9345.dor | m.ef9345.ror, 0);
    }
    // One comparison after the loop is enough, as no code in it may write memory; a failure here
    // does not say which code did.
    EXPECT_TRUE(std::equal(before.begin(), before.end(), m.ef9345.memory));
}

// Both X values are 0 by the time 0x05 runs, so it finds no pointer at the end and the three flags
// drop.
TEST_F(Ef9345Registers, Command05ClearsTheFlagsOfTheLastCommand) {
    SetRegs(0x08, 0x27, 0x08, 0x00);
    Run(0x35);  // aux at 39: auxAtEnd and wrapped
    EXPECT_EQ(Ef9345PortRead(m.ef9345, 0x20) & 0x70, 0x50);
    int32_t busy = m.ef9345.busyCycles;
    Run(0x05);
    EXPECT_EQ(Ef9345PortRead(m.ef9345, 0x20) & 0x70, 0x00);
    // 0x05 sets no time of its own, so the count from the 0x35 before it stays.
    EXPECT_EQ(m.ef9345.busyCycles, busy);
    EXPECT_EQ(m.ef9345.reg[5], 0x00);
    EXPECT_EQ(m.ef9345.reg[7], 0x00);
}

TEST_F(Ef9345Registers, BusyTimeIsReplacedNotAdded) {
    // Short times follow long ones, so neither a sum nor a maximum would pass: after 46 the next
    // code must bring the count down to 8.
    const struct {
        uint8_t code;
        int32_t busy;
    } kSequence[] = {{0x01, 16}, {0x58, 46}, {0x81, 8}, {0x0B, 30}, {0xB0, 8}, {0x3C, 18}};
    for (const auto& step : kSequence) {
        Run(step.code);
        EXPECT_EQ(m.ef9345.busyCycles, step.busy) << int(step.code);
    }
}

// Status bit 2 follows the slot flag, which slot 26 sets and slot 25 clears. The peek has to come
// before the next port read, because that read refreshes the stored status.
TEST_F(Ef9345Registers, StatusSlotFlagAndStoredStatus) {
    RenderLine(m.ef9345, Output(), 26);
    EXPECT_EQ(Ef9345PortRead(m.ef9345, 0x20) & 0x04, 0x04);
    RenderLine(m.ef9345, Output(), 25);
    EXPECT_EQ(Ef9345PeekStatus(m.ef9345) & 0x04, 0);
    uint8_t stored = m.ef9345.status;
    EXPECT_EQ(stored & 0x04, 0x04) << "peeking does not store";
    EXPECT_EQ(Ef9345PortRead(m.ef9345, 0x23) , m.ef9345.reg[3]);
    EXPECT_EQ(m.ef9345.status & 0x04, 0) << "every register read stores the status";
}

// Dirties each kind of state first, so that what the reset clears can be told from what it keeps.
TEST_F(Ef9345Registers, ResetClearsRegistersButNotBlinkPhaseOrStatus) {
    m.ef9345.reg[3] = 9;
    m.ef9345.tgs = 0xC0;
    m.ef9345.pat = 0xFF;
    // Assigning tgs and pat directly does not choose a drawing mode, so it is selected here.
    // Otherwise the check at the end could pass without the reset having changed the mode back.
    Ef9345SelectMode(m.ef9345);
    m.ef9345.memory[100] = 5;
    m.ef9345.blinkPhase = 1;
    m.ef9345.status = 0x44;
    m.ef9345.wrapped = m.ef9345.slotFlag = true;
    Ef9345Reset(m.ef9345);
    for (int i = 0; i < kEf9345RegisterBytes; ++i) EXPECT_EQ(Ef9345PeekRegister(m.ef9345, i), 0) << i;
    EXPECT_EQ(m.ef9345.memory[100], 0);
    EXPECT_EQ(m.ef9345.blinkPhase, 1);
    EXPECT_EQ(m.ef9345.status, 0x44);
    EXPECT_FALSE(m.ef9345.wrapped);
    EXPECT_FALSE(m.ef9345.slotFlag);
    EXPECT_EQ(Ef9345ShownMode(m.ef9345), kMode40ThreeByte);
}

// Indexes 0-7 are R0-R7 and 8-12 the indirect registers, with tgs first and ror last. Outside that
// range a peek gives 0 and a poke does nothing.
TEST_F(Ef9345Registers, PeekAndPokeRegistersRunNothing) {
    for (int i = 0; i < kEf9345RegisterBytes; ++i) Ef9345PokeRegister(m.ef9345, i, static_cast<uint8_t>(0x10 + i));
    EXPECT_EQ(m.ef9345.reg[0], 0x10);
    EXPECT_EQ(m.ef9345.reg[7], 0x17);
    EXPECT_EQ(m.ef9345.tgs, 0x18);
    EXPECT_EQ(m.ef9345.ror, 0x1C);
    for (int i = 0; i < kEf9345RegisterBytes; ++i) EXPECT_EQ(Ef9345PeekRegister(m.ef9345, i), 0x10 + i);
    EXPECT_EQ(Ef9345PeekRegister(m.ef9345, 13), 0);
    EXPECT_EQ(Ef9345PeekRegister(m.ef9345, -1), 0);
    Ef9345PokeRegister(m.ef9345, 13, 1);  // ignored
    // R0 was poked along with the rest, yet the countdown is still zero, so no command was
    // started.
    EXPECT_EQ(m.ef9345.busyCycles, 0);
    m.ef9345.memory[0x3FFF] = 0xAB;
    EXPECT_EQ(Ef9345PeekMemory(m.ef9345, 0x3FFF), 0xAB);
    // Memory peeks keep the low 14 bits of the address: 0x7FFF becomes 0x3FFF.
    EXPECT_EQ(Ef9345PeekMemory(m.ef9345, 0x7FFF), 0xAB);
}

}  // namespace
