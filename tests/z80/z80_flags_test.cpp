// Flags of the arithmetic, logic, increment and shift groups over every
// operand, against results worked out from signed and nibble sums. Bits 5
// and 3 of F copy the result (CP: the operand; 16-bit: the high byte).
#include <bit>

#include "tests/z80/z80_fixture.h"

using Z80Flags = Z80Test;

// An even count of ones sets P/V, so 0 counts as even and sets it.
static int Parity(int v) { return std::popcount(static_cast<unsigned>(v & 0xFF)) % 2 == 0 ? kFlagPV : 0; }
static int SignZero(int v) { return (v & 0x80 ? kFlagS : 0) | ((v & 0xFF) == 0 ? kFlagZ : 0); }
static int Bits53(int v) { return v & 0x28; }

// 0 ADD, 1 ADC, 2 SUB, 3 SBC, 4 AND, 5 XOR, 6 OR, 7 CP.
static uint16_t ExpectedAlu(int op, int a, int v, int carry) {
    // The carry reaches the sum only for ADC and SBC. The other ops must give the same answer for
    // both values of carry, which the test below relies on to catch a carry used by mistake.
    int cin = (op == 1 || op == 3) ? carry : 0;
    int result = 0, f = 0;
    if (op <= 1) {
        int sum = a + v + cin;
        // Overflow is found by doing the sum in signed ints and testing the range, with no
        // sign-bit formula. 0x7F + 0x01 is 128, beyond 127, so P/V is set while the unsigned sum
        // sets no carry.
        int signedSum = int8_t(a) + int8_t(v) + cin;
        result = sum & 0xFF;
        f = SignZero(result) | ((a & 15) + (v & 15) + cin > 15 ? kFlagH : 0) |
            (signedSum < -128 || signedSum > 127 ? kFlagPV : 0) | (sum > 255 ? kFlagC : 0) | Bits53(result);
    } else if (op == 2 || op == 3 || op == 7) {
        int diff = a - v - cin;
        int signedDiff = int8_t(a) - int8_t(v) - cin;
        result = diff & 0xFF;
        // H is a borrow from the low nibble: 0x10 - 0x01 gives 0 - 1 there, below zero. C is the
        // same test on the whole bytes.
        f = SignZero(result) | ((a & 15) - (v & 15) - cin < 0 ? kFlagH : 0) |
            (signedDiff < -128 || signedDiff > 127 ? kFlagPV : 0) | kFlagN | (diff < 0 ? kFlagC : 0);
        f |= op == 7 ? Bits53(v) : Bits53(result);
        // Put back only after the flags, which describe the difference that CP discards.
        if (op == 7) result = a;
    } else {
        result = op == 4 ? (a & v) : op == 5 ? (a ^ v) : (a | v);
        f = SignZero(result) | Parity(result) | (op == 4 ? kFlagH : 0) | Bits53(result);
    }
    return static_cast<uint16_t>(result << 8 | f);
}

// Covers 8 x 256 x 256 x 2 combinations, over a million. ASSERT stops at the first mismatch, so a
// broken operation does not flood the log.
TEST_F(Z80Flags, ArithmeticAndLogicOverEveryOperand) {
    for (int op = 0; op < 8; ++op) {
        for (int a = 0; a < 256; ++a) {
            for (int v = 0; v < 256; ++v) {
                for (int carry = 0; carry < 2; ++carry) {
                    // Bits 5 and 3 set before: the result decides them.
                    m.cpu.af = static_cast<uint16_t>(a << 8 | 0x28 | carry | kFlagH | kFlagN);
                    m.cpu.bc = static_cast<uint16_t>(v << 8);
                    // The opcode is passed in directly, so these register forms need neither code
                    // in memory nor a pc.
                    Z80ExecBase(m.cpu, m.bus, static_cast<uint8_t>(0x80 | op << 3));  // op A,B
                    ASSERT_EQ(m.cpu.af, ExpectedAlu(op, a, v, carry))
                        << "op " << op << " a " << a << " v " << v << " carry " << carry;
                }
            }
        }
    }
}

TEST_F(Z80Flags, IncrementAndDecrementOverEveryValue) {
    for (int v = 0; v < 256; ++v) {
        for (int carry = 0; carry < 2; ++carry) {
            m.cpu.af = static_cast<uint16_t>(0x28 | carry);
            m.cpu.de = static_cast<uint16_t>(v << 8);
            Z80ExecBase(m.cpu, m.bus, 0x14);  // INC D
            int up = (v + 1) & 0xFF;
            EXPECT_EQ(Hi(m.cpu.de), up);
            // Carry must survive INC. The one overflow is 0x7F to 0x80, where F is S, H and P/V,
            // 0x94, plus the carry that went in.
            EXPECT_EQ(F(), SignZero(up) | ((v & 15) == 15 ? kFlagH : 0) | (v == 0x7F ? kFlagPV : 0) | carry | Bits53(up))
                << v;
            // F is set again because INC D has just rewritten it.
            m.cpu.af = static_cast<uint16_t>(0x28 | carry);
            m.cpu.de = static_cast<uint16_t>(v);
            Z80ExecBase(m.cpu, m.bus, 0x1D);  // DEC E
            int down = (v - 1) & 0xFF;
            EXPECT_EQ(Lo(m.cpu.de), down);
            // DEC borrows from the upper nibble when the low one is 0. 0x80 to 0x7F is the one
            // overflow: H, P/V, N and bits 5 and 3 give 0x3E plus the carry.
            EXPECT_EQ(F(), SignZero(down) | ((v & 15) == 0 ? kFlagH : 0) | (v == 0x80 ? kFlagPV : 0) | kFlagN | carry |
                               Bits53(down))
                << v;
        }
    }
}

TEST_F(Z80Flags, CbShiftsOverEveryValue) {
    for (int y = 0; y < 8; ++y) {
        for (int v = 0; v < 256; ++v) {
            for (int carry = 0; carry < 2; ++carry) {
                // The bit that leaves becomes the carry: bit 7 for the left shifts, bit 0 for the
                // right ones. The old carry enters the result only for y 2 and 3.
                int out = (y % 2 == 0) ? v >> 7 : v & 1;  // even: leftwards
                int r = 0;
                switch (y) {
                    case 0: r = v << 1 | v >> 7; break;
                    case 1: r = v >> 1 | (v & 1) << 7; break;
                    case 2: r = v << 1 | carry; break;
                    case 3: r = v >> 1 | carry << 7; break;
                    case 4: r = v << 1; break;
                    // The sign bit is kept, so 0x81 becomes 0xC0; y 7 brings in 0 instead and
                    // gives 0x40.
                    case 5: r = v >> 1 | (v & 0x80); break;
                    case 6: r = v << 1 | 1; break;
                    case 7: r = v >> 1; break;
                }
                // Left shifts can set bit 8: 0x81 with y 0 is 0x103 before the mask and 0x03 after
                // it.
                r &= 0xFF;
                m.cpu.af = static_cast<uint16_t>(0x28 | kFlagH | kFlagN | carry);
                m.cpu.bc = static_cast<uint16_t>(v);
                m.cpu.pc = 0x8000;
                // Z80ExecCB is entered past the prefix, so pc points at the second opcode byte and
                // no 0xCB is stored.
                Poke(0x8000, {static_cast<uint8_t>(y << 3 | 1)});  // op C
                Z80ExecCB(m.cpu, m.bus);
                ASSERT_EQ(Lo(m.cpu.bc), r) << "shift " << y << " value " << v;
                // H and N go in set and are not in the expected value, so a shift that fails to
                // clear them is caught.
                ASSERT_EQ(F(), SignZero(r) | Parity(r) | out | Bits53(r)) << "shift " << y << " value " << v;
            }
        }
    }
}

TEST_F(Z80Flags, SixteenBitArithmeticOnASpreadOfOperands) {
    std::vector<int> values;
    // Steps of 0x0FFF give 17 values from 0 to 0xFFF0 whose low twelve bits vary, so the half
    // carry goes both ways. The list after it adds the edges of sign, carry and half carry.
    for (int k = 0; k < 0x10000; k += 0x0FFF) values.push_back(k);
    for (int v : {0x0001, 0x7FFF, 0x8000, 0x8001, 0xFFFF, 0x0FFF, 0x1000, 0x00FF}) values.push_back(v);
    for (int hl : values) {
        for (int rr : values) {
            for (int carry = 0; carry < 2; ++carry) {
                SCOPED_TRACE(testing::Message() << "hl " << hl << " rr " << rr << " carry " << carry);
                // ADD HL,DE: S, Z, P/V kept; bits 5 and 3 from the high byte.
                m.cpu.af = static_cast<uint16_t>(0xFF & ~kFlagC) | carry;
                m.cpu.hl = static_cast<uint16_t>(hl);
                m.cpu.de = static_cast<uint16_t>(rr);
                Z80ExecBase(m.cpu, m.bus, 0x19);
                EXPECT_EQ(m.cpu.hl, (hl + rr) & 0xFFFF);
                EXPECT_EQ(F(), (kFlagS | kFlagZ | kFlagPV) | ((hl & 0xFFF) + (rr & 0xFFF) > 0xFFF ? kFlagH : 0) |
                                   (hl + rr > 0xFFFF ? kFlagC : 0) | Bits53(((hl + rr) & 0xFFFF) >> 8));
                // WZ is HL + 1 from before the addition, so it is compared with the loop's hl and
                // not with the register.
                EXPECT_EQ(m.cpu.wz, (hl + 1) & 0xFFFF);
                // ADC HL,DE and SBC HL,DE.
                for (bool subtract : {false, true}) {
                    m.cpu.af = static_cast<uint16_t>(0x28 | carry);
                    m.cpu.hl = static_cast<uint16_t>(hl);
                    m.cpu.de = static_cast<uint16_t>(rr);
                    m.cpu.pc = 0x8000;
                    Poke(0x8000, {static_cast<uint8_t>(subtract ? 0x52 : 0x5A)});
                    Z80ExecED(m.cpu, m.bus);
                    int full = subtract ? hl - rr - carry : hl + rr + carry;
                    // Signed range again decides P/V. SBC of 0x8000 and 0x0001 with no carry is
                    // -32769, so P/V is set; the result 0x7FFF also gives H, N and bits 5 and 3, F
                    // 0x3E, without a full borrow.
                    int signedFull = subtract ? int16_t(hl) - int16_t(rr) - carry : int16_t(hl) + int16_t(rr) + carry;
                    int half = subtract ? (hl & 0xFFF) - (rr & 0xFFF) - carry : (hl & 0xFFF) + (rr & 0xFFF) + carry;
                    int r = full & 0xFFFF;
                    // Unlike ADD HL, these forms set S and Z, and Z needs all sixteen bits to be
                    // 0, not just the high byte.
                    int f = (r & 0x8000 ? kFlagS : 0) | (r == 0 ? kFlagZ : 0) |
                            ((subtract ? half < 0 : half > 0xFFF) ? kFlagH : 0) |
                            (signedFull < -32768 || signedFull > 32767 ? kFlagPV : 0) | (subtract ? kFlagN : 0) |
                            ((subtract ? full < 0 : full > 0xFFFF) ? kFlagC : 0) | Bits53(r >> 8);
                    EXPECT_EQ(m.cpu.hl, r) << (subtract ? "SBC" : "ADC");
                    EXPECT_EQ(F(), f) << (subtract ? "SBC" : "ADC");
                }
            }
        }
    }
}
