// The system call table, driven by small machine-code programs run with the
// command line's CALL.
#include "tests/firmware/headless_run.h"

namespace {

class SystemCalls : public FirmwareRun {
protected:
    // Loads the program at 5000h and types CALL 5000 and then `typed`.
    HeadlessResult RunProgram(const std::string& code, const std::string& more) {
        Write(dir / "prog.bin", code);
        return Run("--load-bin 5000 prog.bin --type 'CALL 5000\\r" + more + "' --settle 10 --dump-ram ram.bin");
    }
    std::string Ram() { return Read(dir / "ram.bin"); }
};

std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

// PUTS a prompt, GETLINE into 6000h, B to 6100h, carry to 6101h (FFh = set).
const std::string kAskProgram = Bytes({0x21, 0x20, 0x50, 0xCD, 0xA3, 0x00, 0x21, 0x00, 0x60, 0xCD, 0x79, 0x00,
                                       0x78, 0x32, 0x00, 0x61, 0x9F, 0x32, 0x01, 0x61, 0xC9}) +
                                std::string(11, '\0') + "NAME? " + std::string(1, '\0');

TEST_F(SystemCalls, GetLineAnswersWithoutThePromptBeforeIt) {
    HeadlessResult r = RunProgram(kAskProgram, "JOHN SMITH  \\r");
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(r.rows[5], "NAME? JOHN SMITH");
    std::string ram = Ram();
    EXPECT_EQ(ram.substr(0x6000 - 0x4000, 11), std::string("JOHN SMITH") + '\0');
    EXPECT_EQ(RamByte(ram, 0x6100), 10);  // trailing spaces dropped
    EXPECT_EQ(RamByte(ram, 0x6101), 0x00);
    EXPECT_EQ(r.rows[6], "Ok");
}

TEST_F(SystemCalls, GetLineEndsWithCarryOnControlC) {
    Write(dir / "prog.bin", kAskProgram);
    HeadlessResult r = Run("--load-bin 5000 prog.bin --type 'CALL 5000\\rABC' --key CTRL@40 --key C@41 "
                           "--frames 80 --dump-ram ram.bin");
    ASSERT_EQ(r.status, 0) << Screen(r);
    std::string ram = Ram();
    EXPECT_EQ(RamByte(ram, 0x6100), 0);
    EXPECT_EQ(RamByte(ram, 0x6101), 0xFF);
    EXPECT_EQ(RamByte(ram, 0x6000), 0);
}

TEST_F(SystemCalls, BreakCheckSeesControlC) {
    // Loops on SYS_BRKCHK until carry, then returns to the prompt.
    const std::string loop = Bytes({0xCD, 0x9A, 0x00, 0x30, 0xFB, 0xC9});
    Write(dir / "prog.bin", loop);
    HeadlessResult waiting = Run("--load-bin 5000 prog.bin --type 'CALL 5000\\r' --frames 60");
    HeadlessResult broken = Run("--load-bin 5000 prog.bin --type 'CALL 5000\\r' --key CTRL@30 --key C@31 --frames 60");
    ASSERT_EQ(waiting.status, 0) << Screen(waiting);
    ASSERT_EQ(broken.status, 0) << Screen(broken);
    EXPECT_EQ(waiting.rows[5], "");
    EXPECT_EQ(broken.rows[5], "Ok");
}

TEST_F(SystemCalls, LocatePrintAndGetPos) {
    const std::string code = Bytes({0xCD, 0x7C, 0x00,        // CLS
                                    0x21, 0x0C, 0x0A,        // H = column 10, L = row 12
                                    0xCD, 0x7F, 0x00,        // LOCATE
                                    0x3E, 0x58, 0xCD, 0x70, 0x00,  // PUTCHAR 'X'
                                    0xCD, 0x82, 0x00,        // GETPOS
                                    0x22, 0x00, 0x61,        // (6100h) = L, H
                                    0x21, 0x63, 0x63, 0xCD, 0x7F, 0x00,  // LOCATE 99, 99: clamped
                                    0xCD, 0x82, 0x00, 0x22, 0x02, 0x61, 0xC9});
    HeadlessResult r = RunProgram(code, "");
    ASSERT_EQ(r.status, 0) << Screen(r);
    // The prompt "Ok" printed afterwards at the clamped corner wraps after
    // its "O" and its line end moves on once more: two rows of scrolling.
    EXPECT_EQ(r.rows[10], "          X");
    EXPECT_EQ(r.rows[22], std::string(39, ' ') + "O");
    EXPECT_EQ(r.rows[23], "k");
    EXPECT_EQ(r.rows[24], "");
    std::string ram = Ram();
    EXPECT_EQ(RamByte(ram, 0x6100), 12);
    EXPECT_EQ(RamByte(ram, 0x6101), 11);
    EXPECT_EQ(RamByte(ram, 0x6102), 24);
    EXPECT_EQ(RamByte(ram, 0x6103), 39);
}

TEST_F(SystemCalls, JoystickBytesAreRead) {
    // Waits until joystick 0 shows "up", stores the byte and returns.
    const std::string code = Bytes({0x3E, 0x00, 0xCD, 0x9D, 0x00, 0x32, 0x00, 0x61, 0xCB, 0x47, 0x20, 0xF4, 0xC9});
    Write(dir / "prog.bin", code);
    HeadlessResult pressed = Run("--load-bin 5000 prog.bin --type 'CALL 5000\\r' --key 'NORD(0)@30' --frames 60 "
                                 "--dump-ram ram.bin");
    ASSERT_EQ(pressed.status, 0) << Screen(pressed);
    EXPECT_EQ(pressed.rows[5], "Ok");
    EXPECT_EQ(RamByte(Ram(), 0x6100), 0xFE);
}

TEST_F(SystemCalls, RandomNumbersVary) {
    // Four values of SYS_RAND at 6100h-6107h.
    std::string code;
    for (int k = 0; k < 4; ++k) code += Bytes({0xCD, 0xA0, 0x00, 0x22, 0x00 + 2 * k, 0x61});
    code += Bytes({0xC9});
    HeadlessResult r = RunProgram(code, "");
    ASSERT_EQ(r.status, 0) << Screen(r);
    std::string ram = Ram();
    std::vector<int> values;
    for (int k = 0; k < 4; ++k) values.push_back(RamWord(ram, 0x6100 + 2 * k));
    for (int k = 0; k < 4; ++k) {
        EXPECT_NE(values[k], 0);
        for (int j = 0; j < k; ++j) EXPECT_NE(values[k], values[j]);
    }
}

TEST_F(SystemCalls, LoadWithoutATapeReturnsNotFoundAndKeepsTheRest) {
    const std::string code = Bytes({0x01, 0x11, 0x11,             // BC = 1111h
                                    0xDD, 0x21, 0x20, 0x50,       // IX = 5020h: the name "Z"
                                    0xAF,                         // any type
                                    0xCD, 0x97, 0x00,             // SYS_CLOAD
                                    0xED, 0x43, 0x00, 0x61,       // (6100h) = BC
                                    0xF5, 0xE1, 0x22, 0x02, 0x61, // (6102h) = AF
                                    0xDD, 0x22, 0x04, 0x61,       // (6104h) = IX
                                    0xC9}) +
                             std::string(7, '\0') + "Z" + std::string(1, '\0');
    Write(dir / "prog.bin", code);
    // The load gives up after about a second without a tape.
    HeadlessResult r = Run("--load-bin 5000 prog.bin --type 'CALL 5000\\r' --settle 100 --dump-ram ram.bin");
    ASSERT_EQ(r.status, 0) << Screen(r);
    std::string ram = Ram();
    EXPECT_EQ(RamByte(ram, 0x6101), 1);     // B: not found
    EXPECT_EQ(RamByte(ram, 0x6100), 0x11);  // C kept
    EXPECT_EQ(RamByte(ram, 0x6102) & 0x01, 0x01);  // carry
    EXPECT_EQ(RamWord(ram, 0x6104), 0x5020);
}

// Each call keeps BC, DE, HL, IX and IY unless it returns a value in them.
struct KeepCase {
    const char* name;
    int address;
    int a;  // A on entry
};

class KeepsRegisters : public SystemCalls, public testing::WithParamInterface<KeepCase> {};

TEST_P(KeepsRegisters, AcrossTheCall) {
    const KeepCase& c = GetParam();
    std::string code = Bytes({0x01, 0x11, 0x11,              // BC = 1111h
                              0x11, 0x22, 0x22,              // DE = 2222h
                              0x21, 0x80, 0x50,              // HL = 5080h ("Z", 0)
                              0xDD, 0x21, 0x44, 0x44,        // IX = 4444h
                              0xFD, 0x21, 0x55, 0x55,        // IY = 5555h
                              0x3E, c.a,                     // A
                              0xCD, c.address & 0xFF, c.address >> 8,
                              0xED, 0x43, 0x00, 0x61,        // (6100h) = BC
                              0xED, 0x53, 0x02, 0x61,        // (6102h) = DE
                              0x22, 0x04, 0x61,              // (6104h) = HL
                              0xDD, 0x22, 0x06, 0x61,        // (6106h) = IX
                              0xFD, 0x22, 0x08, 0x61,        // (6108h) = IY
                              0xC9});
    code.resize(0x80, '\0');
    code += "Z";
    code += '\0';
    HeadlessResult r = RunProgram(code, "");
    ASSERT_EQ(r.status, 0) << Screen(r);
    std::string ram = Ram();
    EXPECT_EQ(RamWord(ram, 0x6100), 0x1111);
    EXPECT_EQ(RamWord(ram, 0x6102), 0x2222);
    EXPECT_EQ(RamWord(ram, 0x6104), 0x5080);
    EXPECT_EQ(RamWord(ram, 0x6106), 0x4444);
    EXPECT_EQ(RamWord(ram, 0x6108), 0x5555);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, KeepsRegisters,
    testing::Values(KeepCase{"PutChar", 0x70, 'A'}, KeepCase{"PutCharNewLine", 0x70, 0x0A},
                    KeepCase{"Inkey", 0x76, 0}, KeepCase{"Cls", 0x7C, 0}, KeepCase{"Locate", 0x7F, 0},
                    KeepCase{"SetColor", 0x85, 3}, KeepCase{"Screen", 0x88, 80}, KeepCase{"Printer", 0x8B, 'P'},
                    KeepCase{"Beep", 0x8E, 0}, KeepCase{"BreakCheck", 0x9A, 0}, KeepCase{"Joystick", 0x9D, 1},
                    KeepCase{"Puts", 0xA3, 0}, KeepCase{"Banner", 0xA6, 0}, KeepCase{"SetSize", 0xA9, 3}),
    [](const testing::TestParamInfo<KeepCase>& info) { return std::string(info.param.name); });

}  // namespace
