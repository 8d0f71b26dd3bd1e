// The floating-point routines of Korvex BASIC called directly in the ROM
// image: random operands over the whole exponent range, each result checked
// against the exact result rounded to the 24-bit mantissa of the format.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <string>

#include "core/machine/machine.h"
#include "core/shell/cold_start.h"
#include "core/settings/settings.h"
#include "core/shell/settings_file.h"
#include "core/z80/z80.h"
#include "tests/support/machine_record.h"

namespace {

constexpr uint16_t kFac = 0x4801;     // FAC: low, middle, high with sign, exponent
constexpr uint16_t kReturn = 0x6000;  // the routine returns here
constexpr uint16_t kStack = 0x6F00;

std::map<std::string, uint16_t> Symbols() {
    std::map<std::string, uint16_t> out;
    std::ifstream in(KORVEX_BINARY_DIR "/firmware/system11.sym");
    std::string line;
    static const std::regex entry("^(\\w+)\\s+EQU\\s+0?([0-9A-F]+)H");
    std::smatch m;
    while (std::getline(in, line))
        if (std::regex_search(line, m, entry)) out[m[1]] = static_cast<uint16_t>(std::stoul(m[2], nullptr, 16));
    return out;
}

struct Packed {
    uint8_t b[4];  // low, middle, high (bit 7 sign), exponent (0 = zero, bias 128)
};

// value = 0.1mmm (binary) * 2^(exp - 128), rounded to nearest
Packed Encode(double x) {
    Packed p{{0, 0, 0, 0}};
    if (x == 0) return p;
    int e;
    double m = std::frexp(std::fabs(x), &e);  // m in [0.5, 1)
    uint32_t mant = static_cast<uint32_t>(std::llround(std::ldexp(m, 24)));
    if (mant == 1u << 24) mant >>= 1, ++e;
    p.b[0] = static_cast<uint8_t>(mant);
    p.b[1] = static_cast<uint8_t>(mant >> 8);
    p.b[2] = static_cast<uint8_t>((mant >> 16) & 0x7F) | (x < 0 ? 0x80 : 0);
    p.b[3] = static_cast<uint8_t>(e + 128);
    return p;
}

double Decode(const Packed& p) {
    if (p.b[3] == 0) return 0;
    uint32_t mant = p.b[0] | p.b[1] << 8 | (p.b[2] | 0x80) << 16;
    double v = std::ldexp(static_cast<double>(mant), p.b[3] - 128 - 24);
    return p.b[2] & 0x80 ? -v : v;
}

class FloatRoutines : public MachineTest {
protected:
    void SetUp() override {
        SettingsDefaults(session);
        m.config.romChoice = 1;
        m.config.ramExtension = 0;
        ApplyLinePeriod(m);
        m.writeFloor = 0x4000;
        m.ramTop = RamTopFor(0);
        ColdStart(session);
        for (int i = 0; i < 50; ++i) RunCycles(m, 80000);  // the ROM and BASIC set up
    }

    // FAC := routine(BCDE = a, FAC = b); false if it did not return
    bool Call(uint16_t routine, const Packed& a, const Packed& b, Packed& out) {
        for (int i = 0; i < 4; ++i) MemWrite(m, static_cast<uint16_t>(kFac + i), b.b[i]);
        m.cpu.bc = static_cast<uint16_t>(a.b[3] << 8 | a.b[2]);
        m.cpu.de = static_cast<uint16_t>(a.b[1] << 8 | a.b[0]);
        m.cpu.sp = kStack;
        MemWrite(m, static_cast<uint16_t>(kStack - 2), kReturn & 0xFF);
        MemWrite(m, static_cast<uint16_t>(kStack - 1), kReturn >> 8);
        m.cpu.sp = kStack - 2;
        m.cpu.pc = routine;
        m.cpu.iff = static_cast<uint8_t>(m.cpu.iff & ~kIffIff1);  // no frame interrupt in the middle
        for (int n = 0; n < 200000 && m.cpu.pc != kReturn; ++n) RunCycles(m, 1);
        for (int i = 0; i < 4; ++i) out.b[i] = MemRead(m, static_cast<uint16_t>(kFac + i));
        return m.cpu.pc == kReturn;
    }
};

struct OpCase {
    const char* name;
    const char* symbol;
    double (*exact)(double a, double b);
};

class Operations : public FloatRoutines, public testing::WithParamInterface<OpCase> {};

TEST_P(Operations, AgreeWithTheRoundedExactResult) {
    const OpCase& c = GetParam();
    std::map<std::string, uint16_t> symbols = Symbols();
    ASSERT_TRUE(symbols.count(c.symbol)) << c.symbol;
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> mantissa(0.5, 1.0);
    std::uniform_int_distribution<int> exponent(-60, 60);
    std::bernoulli_distribution negative(0.5);
    double worst = 0;
    for (int trial = 0; trial < 400; ++trial) {
        double a = std::ldexp(mantissa(random), exponent(random)) * (negative(random) ? -1 : 1);
        double b = std::ldexp(mantissa(random), exponent(random)) * (negative(random) ? -1 : 1);
        if (trial % 5 == 0) b = a * (1 + std::ldexp(mantissa(random), -20));  // close operands
        Packed pa = Encode(a), pb = Encode(b), got;
        ASSERT_TRUE(Call(symbols[c.symbol], pa, pb, got)) << "no return";
        double exact = c.exact(Decode(pa), Decode(pb));
        double have = Decode(got);
        // rounded to nearest: within half a unit of the last place, plus
        // what the bits below the rounding byte may add
        double ulp = exact == 0 ? std::ldexp(1.0, -150) : std::ldexp(1.0, std::ilogb(exact) - 23);
        double error = std::fabs(have - exact) / ulp;
        EXPECT_LE(error, 0.5 + 1.0 / 128) << c.name << " " << Decode(pa) << " " << Decode(pb) << " -> " << have
                                          << " for " << exact;
        worst = std::max(worst, error);
    }
    EXPECT_LE(worst, 0.5 + 1.0 / 128);
}

INSTANTIATE_TEST_SUITE_P(
    Arithmetic, Operations,
    testing::Values(OpCase{"Add", "FADD", [](double a, double b) { return a + b; }},
                    OpCase{"Subtract", "FSUB", [](double a, double b) { return a - b; }},
                    OpCase{"Multiply", "FMUL", [](double a, double b) { return a * b; }},
                    OpCase{"Divide", "FDIV", [](double a, double b) { return a / b; }}),
    [](const testing::TestParamInfo<OpCase>& info) { return std::string(info.param.name); });

// Products and quotients at the top of the range: the exponents add up to
// 256 before the result is normalised, which fits when the mantissas' result
// is below one half (255 after one shift), unless rounding carries past the
// largest value. Operands are mantissa (24 bits, leading 1) and power of two.
TEST_F(FloatRoutines, ResultsUpToTheLargestValueAndOverflowAboveIt) {
    std::map<std::string, uint16_t> symbols = Symbols();
    auto v = [](double mantissa24, int power) { return std::ldexp(mantissa24, power - 24); };
    const double largest = v(0xFFFFFF, 127);
    struct Case {
        const char* name;
        const char* symbol;
        double a, b;  // BCDE, FAC: the product, or a / b
        bool overflows;
    } cases[] = {
        {"product below one half", "FMUL", v(0x99999A, 64), v(0x99999A, 64), false},
        {"product of 1E19 and 1E19", "FMUL", 1e19, 1e19, false},
        {"negative product", "FMUL", -v(0xC00000, 64), v(0xA00000, 64), false},
        {"largest times one", "FMUL", largest, 1.0, false},
        {"product at one half or more", "FMUL", v(0xC00000, 64), v(0xC00000, 64), true},
        {"largest times the next above one", "FMUL", largest, v(0x800001, 1), true},
        {"product that rounds up past the largest", "FMUL", v(0xFFFFFE, 64), v(0x800001, 64), true},
        {"exponents above 256", "FMUL", v(0x800000, 100), v(0x800000, 100), true},
        {"quotient below one", "FDIV", v(0xB33333, 127), v(0xC00000, 0), false},
        {"largest by one", "FDIV", largest, 1.0, false},
        {"quotient of one", "FDIV", largest, v(0xFFFFFF, 0), true},
        {"quotient above one", "FDIV", v(0xB33333, 127), 0.5, true},
    };
    for (const Case& c : cases) {
        Packed got;
        bool returned = Call(symbols[c.symbol], Encode(c.a), Encode(c.b), got);
        EXPECT_EQ(returned, !c.overflows) << c.name;
        if (!returned || c.overflows) continue;
        double exact = c.symbol[1] == 'M' ? c.a * c.b : c.a / c.b;
        EXPECT_EQ(Decode(got), Decode(Encode(exact))) << c.name << ": " << Decode(got) << " for " << exact;
    }
}

TEST_F(FloatRoutines, CompareGivesTheSignOfTheDifference) {
    std::map<std::string, uint16_t> symbols = Symbols();
    struct Case {
        double fac, arg;
        uint8_t sign;  // sign(FAC - BCDE): 0, 1 or FFh
    } cases[] = {{1, 2, 0xFF}, {2, 1, 1}, {-1, 1, 0xFF}, {1, -1, 1}, {-2, -1, 0xFF}, {-1, -2, 1},
                 {0, 0, 0},    {0, 3, 0xFF}, {0, -3, 1}, {3, 0, 1},   {-3, 0, 0xFF}, {1.5, 1.5, 0}};
    for (const Case& c : cases) {
        Packed out;
        ASSERT_TRUE(Call(symbols["FCMP"], Encode(c.arg), Encode(c.fac), out));
        EXPECT_EQ(Hi(m.cpu.af), c.sign) << c.fac << " vs " << c.arg;
    }
}

// The functions against the double-precision result: random arguments over
// each one's useful range, the error in units of the last place of the
// exact result. SQR is rounded to nearest like the four operations; the
// others come from polynomials and may miss by a few units, and x^y, as
// EXP(y * LOG(x)), by the error of y * LOG(x) times its size.
struct FunctionCase {
    const char* name;
    const char* symbol;
    double (*exact)(double x, double y);  // y only for ^
    double low, high;                     // arguments, uniformly
    double ylow, yhigh;                   // the exponent of ^
    double ulps;                          // largest error allowed
};

class MathFunctions : public FloatRoutines, public testing::WithParamInterface<FunctionCase> {};

TEST_P(MathFunctions, StayCloseToTheDoublePrecisionResult) {
    const FunctionCase& c = GetParam();
    std::map<std::string, uint16_t> symbols = Symbols();
    ASSERT_TRUE(symbols.count(c.symbol)) << c.symbol;
    std::mt19937 random(4321);
    std::uniform_real_distribution<double> argument(c.low, c.high), exponent(c.ylow, c.yhigh);
    double worst = 0, worstAt = 0;
    for (int trial = 0; trial < 300; ++trial) {
        Packed px = Encode(argument(random)), py = Encode(exponent(random)), got;
        // unary functions take FAC; ^ takes the base in BCDE and the exponent in FAC
        bool power = c.ylow != c.yhigh;
        ASSERT_TRUE(Call(symbols[c.symbol], px, power ? py : px, got)) << "no return";
        double exact = c.exact(Decode(px), Decode(py));
        double ulp = std::ldexp(1.0, std::ilogb(exact) - 23);
        double error = std::fabs(Decode(got) - exact) / ulp;
        if (error > worst) worst = error, worstAt = Decode(px);
    }
    EXPECT_LE(worst, c.ulps) << c.name << " worst at " << worstAt;
}

INSTANTIATE_TEST_SUITE_P(
    Mathematics, MathFunctions,
    testing::Values(FunctionCase{"Sqr", "SQR", [](double x, double) { return std::sqrt(x); }, 1e-6, 1e6, 0, 0, 0.5 + 1.0 / 128},
                    FunctionCase{"Exp", "EXP", [](double x, double) { return std::exp(x); }, -80, 80, 0, 0, 2},
                    FunctionCase{"Log", "LOG", [](double x, double) { return std::log(x); }, 1e-3, 1e4, 0, 0, 1.5},
                    FunctionCase{"Sin", "SIN", [](double x, double) { return std::sin(x); }, -20, 20, 0, 0, 3},
                    FunctionCase{"Power", "FPOW", [](double x, double y) { return std::pow(x, y); }, 0.1, 50, -8, 8, 32}),
    [](const testing::TestParamInfo<FunctionCase>& info) { return std::string(info.param.name); });

}  // namespace
