/*
 * Checks the text the debugger shows: disassembly, dumps of main and video memory, port latches,
 * registers and memory fields. The usual path is to put bytes or field values into the machine m,
 * call a text function and compare strings, down to tabs and padding where a whole line is given.
 * Long listings are checked by their line count and a few of their lines. A test that changes
 * ramTop or the SD setting calls MachineMapMemory before it reads, because the texts show memory
 * as it is mapped at that moment.
 */
#include "core/debugger/listing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/ef9345/ef9345.h"
#include "core/settings/settings.h"
#include "machine_fixture.h"

namespace {

class Listing : public DebuggerMachine {};

// One instruction and the exact line it must give, tabs and trailing blanks included; length is
// the number of bytes it takes, which is where the next line would start.
struct CodeCase {
    uint16_t address;
    std::vector<uint8_t> bytes;
    const char* text;
    int length;
};

// The byte column is padded to the four bytes of the longest instruction, so the mnemonics line
// up. A prefix followed by another prefix is a line of its own, one byte long, and the second DD
// is left for the next line. A relative jump shows its signed displacement, not its destination:
// FB is -5, hence -05h.
TEST_F(Listing, DisassemblyLineLayout) {
    const CodeCase cases[] = {
        {0x4000, {0xC3, 0x00, 0x40}, "4000  c30040   \tJP     \t4000h", 3},
        {0x5123, {0x00}, "5123  00       \tNOP    \t", 1},
        {0x6000, {0xDD, 0x36, 0x05, 0x99}, "6000  dd360599 \tLD     \t(IX+05h),99h", 4},
        {0x6100, {0xDD, 0xDD}, "6100  dd       \tPFX_DD \t", 1},
        {0x6200, {0xED, 0x4C}, "6200  ed4c     \tNEG    \t", 2},
        {0x6300, {0x18, 0xFB}, "6300  18fb     \tJR     \t-05h", 2},
        {0x6400, {0xE3}, "6400  e3       \tEX     \tHL,(SP)", 1},
        // The bytes after FFFF are those at 0000 on.
        {0xFFFF, {0xCD, 0x34, 0x12}, "ffff  cd3412   \tCALL   \t1234h", 3},
    };
    for (const CodeCase& c : cases) {
        Poke(c.address, c.bytes);
        CodeLine line = DisassemblyLine(m, c.address);
        EXPECT_EQ(line.text, c.text);
        EXPECT_EQ(line.length, c.length) << c.text;
    }
}

// A relative target is the address after the two-byte instruction plus the signed displacement,
// kept to 16 bits: 0000 + 2 - 128 gives FF82, and FFFE + 2 + 5 gives 0005. A word operand is a
// target even when it is only loaded, as in LD IY,8000h. Instructions with neither, such as LD
// A,12h, give -1.
TEST_F(Listing, TargetsOfWordsAndRelativeJumps) {
    struct Case {
        uint16_t address;
        std::vector<uint8_t> bytes;
        int target;
    };
    const Case cases[] = {
        {0x4000, {0xC3, 0x00, 0x40}, 0x4000},  {0x4010, {0x18, 0xFE}, 0x4010},
        {0x0000, {0x18, 0x80}, 0xFF82},        {0xFFFE, {0x10, 0x05}, 0x0005},
        {0x4020, {0x3E, 0x12}, -1},            {0x4030, {0xFD, 0x21, 0x00, 0x80}, 0x8000},
        {0x4040, {0xDD, 0xCB, 0x05, 0x46}, -1},
    };
    for (const Case& c : cases) {
        Poke(c.address, c.bytes);
        EXPECT_EQ(DisassemblyLine(m, c.address).target, c.target) << DisassemblyLine(m, c.address).text;
    }
}

TEST_F(Listing, LabelsFromTheSymbolTable) {
    const char text[] = "start EQU 4000h\nloop EQU 4003h\n";
    // The length leaves out the literal's terminating zero, so the parser is given only the two
    // symbol lines.
    ASSERT_TRUE(ParseSymbols(text, sizeof text - 1, symbols).ok);
    // CALL 4003h followed at 4003 by a jump to itself (4003 + 2 - 2), so the second line carries
    // loop both as its own label and as its target's.
    Poke(0x4000, {0xCD, 0x03, 0x40, 0x18, 0xFE});
    CodeLine call = DisassemblyLine(m, symbols, 0x4000);
    EXPECT_EQ(call.label, "start");
    EXPECT_EQ(call.targetLabel, "loop");
    CodeLine jump = DisassemblyLine(m, symbols, 0x4003);
    EXPECT_EQ(jump.label, "loop");
    EXPECT_EQ(jump.targetLabel, "loop");
    CodeLine plain = DisassemblyLine(m, symbols, 0x4001);
    EXPECT_EQ(plain.label, "");
    // Without a table the same line has no labels.
    EXPECT_EQ(DisassemblyLine(m, 0x4000).label, "");
    EXPECT_EQ(DisassemblyLine(m, 0x4000).targetLabel, "");
}

// The character column keeps 7F as it is, while 1F and 80 become dots.
TEST_F(Listing, DumpLineShowsBytesAndPrintableCharacters) {
    Poke(0x5000, {'H', 'e', 'l', 'l', 'o', ',', ' ', 'w', 'o', 'r', 'l', 'd', '!', 0x1F, 0x7F, 0x80});
    EXPECT_EQ(DumpLine(m, 0x5000),
              "5000\t48\t65\t6c\t6c\t6f\t2c\t20\t77\t6f\t72\t6c\t64\t21\t1f\t7f\t80  Hello, world!.\x7f.");
}

// The row starts at FFF8, so its first eight bytes reach FFFF and the other eight come from 0000
// to 0007.
TEST_F(Listing, DumpLineWrapsAtTheTopOfMemory) {
    Poke(0xFFF8, {0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48});
    Poke(0x0000, {0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0xFF});
    EXPECT_EQ(DumpLine(m, 0xFFF8), "fff8\t41\t42\t43\t44\t45\t46\t47\t48\t30\t31\t32\t33\t34\t35\t36\tff  ABCDEFGH0123456.");
}

TEST_F(Listing, DumpLineReadsAsTheMachineDoes) {
    // Above the RAM top reads give 0; with the SD interface the DOS ROM shows at E000.
    m.ramTop = 0x7FFF;
    MachineMapMemory(m);
    // A nonzero byte, so that the 00 expected next can only come from the RAM limit and not from
    // memory that was empty anyway.
    Poke(0x8000, {0x55});
    EXPECT_EQ(DumpLine(m, 0x8000).substr(0, 8), "8000\t00\t");
    m.ramTop = 0xFFFF;
    m.config.sdInterface = true;
    MachineMapMemory(m);
    // Every bit differs from the ROM's first byte, so the line matches only if the ROM is read and
    // not what was poked.
    Poke(0xE000, {static_cast<uint8_t>(sdDosRom[0] ^ 0xFF)});
    char expected[16];
    std::snprintf(expected, sizeof expected, "e000\t%02x\t", sdDosRom[0]);
    EXPECT_EQ(DumpLine(m, 0xE000).substr(0, 8), expected);
    m.config.sdInterface = false;
    MachineMapMemory(m);
}

TEST_F(Listing, VideoDumpLineOverAMemoryBlock) {
    std::vector<uint8_t> video(16384);
    // The byte at k is 3k modulo 256: offset 0010 starts with 30, and the eight bytes from 3FF8
    // run from E8 to FD, after which the wrap to offset 0 gives 00, 03, 06.
    for (size_t k = 0; k < video.size(); ++k) video[k] = static_cast<uint8_t>(k * 3);
    std::string line = VideoDumpLine(video.data(), video.size(), 0x0010);
    EXPECT_EQ(line, "0010\t30\t33\t36\t39\t3c\t3f\t42\t45\t48\t4b\t4e\t51\t54\t57\t5a\t5d  0369<?BEHKNQTWZ]");
    // An offset near the end wraps inside the block.
    std::string last = VideoDumpLine(video.data(), video.size(), 0x3FF8);
    EXPECT_EQ(last.substr(0, 5), "3ff8\t");
    EXPECT_NE(last.find("\t00\t03\t06"), std::string::npos) << last;
    EXPECT_EQ(VideoDumpLine(nullptr, 0, 0), "");

    std::vector<std::string> all = VideoDumpListing(video.data(), video.size());
    // 16,384 bytes at 16 to a line.
    ASSERT_EQ(all.size(), 1024u);
    EXPECT_EQ(all.front().substr(0, 5), "0000\t");
    EXPECT_EQ(all.back().substr(0, 5), "3ff0\t");
}

TEST_F(Listing, VideoDumpOfTheEf9345Memory) {
    // Mixing the high byte of the address into the value makes the 256-byte pages differ, so a
    // line read from the wrong page does not match.
    for (int k = 0; k < kEf9345MemorySize; ++k) m.ef9345.memory[k] = static_cast<uint8_t>(k ^ (k >> 8));
    std::memcpy(m.ef9345.memory + 0x2340, "VG5000 video RAM", 16);
    EXPECT_EQ(VideoDumpLine(m, 0x2340),
              "2340\t56\t47\t35\t30\t30\t30\t20\t76\t69\t64\t65\t6f\t20\t52\t41\t4d  VG5000 video RAM");
    std::vector<std::string> all = VideoDumpListing(m);
    ASSERT_EQ(all.size(), 1024u);
    EXPECT_EQ(all[0x234], VideoDumpLine(m, 0x2340));
    EXPECT_EQ(all.back().substr(0, 5), "3ff0\t");
}

TEST_F(Listing, Ef9345FieldsReadWithoutRunningCommands) {
    const uint8_t values[13] = {0x80, 0x11, 0x22, 0x33, 0x24, 0x05, 0x2A, 0x85, 0x10, 0x6F, 0x67, 0x13, 0x08};
    for (int k = 0; k < 13; ++k) Ef9345PokeRegister(m.ef9345, k, values[k]);
    Ef9345SelectMode(m.ef9345);
    // Status and busy count are set after the register pokes and the mode selection, so nothing
    // those steps did to them can reach the checks below.
    m.ef9345.status = 0x84;
    m.ef9345.busyCycles = 0;
    uint8_t memoryBefore = m.ef9345.memory[0];
    Ef9345Texts t = DebugEf9345Texts(m);
    const char* const expected[8] = {"80", "11", "22", "33", "24", "05", "2a", "85"};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(t.reg[k], expected[k]) << k;
    EXPECT_EQ(t.tgs, "10");
    EXPECT_EQ(t.mat, "6f");
    EXPECT_EQ(t.pat, "67");
    EXPECT_EQ(t.dor, "13");
    EXPECT_EQ(t.ror, "08");
    // The status as last computed, not recomputed by a read.
    EXPECT_EQ(t.status, "84");
    EXPECT_EQ(m.ef9345.status, 0x84);
    char index[8];
    // The expected index comes from PointerAddress itself, so this checks that the text agrees
    // with the pointer, not how the pointer is put together from the registers.
    std::snprintf(index, sizeof index, "%04x", PointerAddress(m.ef9345, kMainPointer));
    EXPECT_EQ(t.index, index);
    EXPECT_EQ(m.ef9345.reg[0], 0x80);
    EXPECT_EQ(m.ef9345.memory[0], memoryBefore);
}

TEST_F(Listing, PortLatchLines) {
    for (int k = 0; k < 16; ++k) m.portLatch[0x80 + k] = 0xFF;
    m.portLatch[0x82] = 0xFB;  // a key held down: one 0 bit in its row
    m.portLatch[0xA1] = 'K';
    std::vector<std::string> lines = PortLatchLines(m);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "0080\tff\tff\tfb\tff\tff\tff\tff\tff\tff\tff\tff\tff\tff\tff\tff\tff  ................");
    EXPECT_EQ(lines[1], "00a0\t00\t4b\t00\t00\t00\t00\t00\t00\t00\t00\t00\t00\t00\t00\t00\t00  .K..............");
    EXPECT_EQ(lines[2].substr(0, 5), "00c0\t");
}

// Both views cover at most 4,096 bytes here: 4,096 one-byte code lines or 256 dump lines. Near the
// top the code listing ends at FFFE, so F800 gives 7FF lines and FFF0 gives 15, while the last
// dump line, fff0, still includes the byte at FFFF.
TEST_F(Listing, MemoryViewsStopBelowFfff) {
    // All NOPs: one code line per byte.
    struct Case {
        uint16_t start;
        size_t codeLines;
        size_t dumpLines;
        const char* lastCode;
        const char* lastDump;
    };
    const Case cases[] = {
        {0x0000, 4096, 256, "0FFF", "0ff0"},
        {0x4000, 4096, 256, "4FFF", "4ff0"},
        {0xF800, 0x7FF, 128, "FFFE", "fff0"},
        {0xFFF0, 15, 1, "FFFE", "fff0"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> code = CodeListing(m, c.start);
        std::vector<std::string> dump = DumpListing(m, c.start);
        ASSERT_EQ(code.size(), c.codeLines) << c.start;
        ASSERT_EQ(dump.size(), c.dumpLines) << c.start;
        EXPECT_EQ(code.back().substr(0, 4), c.lastCode);
        EXPECT_EQ(dump.back().substr(0, 4), c.lastDump);
    }
}

TEST_F(Listing, CodeListsAreUpperCaseAndFollowLengths) {
    Poke(0x4000, {0xC3, 0x00, 0x40, 0xDD, 0x26, 0x12, 0x00});
    std::vector<std::string> code = CodeListing(m, 0x4000);
    ASSERT_GE(code.size(), 3u);
    EXPECT_EQ(code[0], "4000  C30040   \tJP     \t4000H");
    EXPECT_EQ(code[1], "4003  DD2612   \tLD     \tIXH,12H");
    EXPECT_EQ(code[2].substr(0, 4), "4006");

    // Unlike CodeListing, the lines at pc go on past FFFF. The jump takes FFFE, FFFF and 0000, so
    // the next line is 0001; eighteen one-byte lines later the twentieth is at 0013.
    m.cpu.pc = 0xFFFE;
    Poke(0xFFFE, {0xC3, 0x00});
    Poke(0x0000, {0x40});
    std::vector<std::string> atPc = CodeLinesAtPc(m);
    ASSERT_EQ(atPc.size(), 20u);
    EXPECT_EQ(atPc[0], "FFFE  C30040   \tJP     \t4000H");
    EXPECT_EQ(atPc[1].substr(0, 4), "0001");
    EXPECT_EQ(atPc[19].substr(0, 4), "0013");
}

// Registers are lower-case hexadecimal padded to their full width, four digits or two, while the
// frame and line counters are decimal and keep their sign.
TEST_F(Listing, RegisterTexts) {
    m.cpu.pc = 0x4A3F;
    m.cpu.sp = 0xF000;
    m.cpu.ix = 0x0001;
    m.cpu.iy = 0xFFFF;
    m.cpu.af = 0x12AB;
    m.cpu.bc = 0x3400;
    m.cpu.de = 0x00CD;
    m.cpu.hl = 0xBEEF;
    m.cpu.af2 = 1;
    m.cpu.bc2 = 2;
    m.cpu.de2 = 3;
    m.cpu.hl2 = 0xA000;
    m.cpu.iff = kIffIff1 | kIffMode1 | kIffIff2;
    m.cpu.i = 0x3F;
    m.cpu.r = 0x80;
    m.frameCounter = 79999;
    m.lineCounter = -12;
    m.lineIndex = 30;
    RegisterTexts t = DebugRegisterTexts(m);
    EXPECT_EQ(t.pc, "4a3f");
    EXPECT_EQ(t.sp, "f000");
    EXPECT_EQ(t.ix, "0001");
    EXPECT_EQ(t.iy, "ffff");
    EXPECT_EQ(t.af, "12ab");
    EXPECT_EQ(t.bc, "3400");
    EXPECT_EQ(t.de, "00cd");
    EXPECT_EQ(t.hl, "beef");
    EXPECT_EQ(t.af2, "0001");
    EXPECT_EQ(t.bc2, "0002");
    EXPECT_EQ(t.de2, "0003");
    EXPECT_EQ(t.hl2, "a000");
    EXPECT_EQ(t.iff, "0b");
    EXPECT_EQ(t.i, "3f");
    EXPECT_EQ(t.r, "80");
    EXPECT_EQ(t.frameCounter, "79999");
    EXPECT_EQ(t.lineCounter, "-12");
    EXPECT_EQ(t.lineIndex, "30");
}

// The value shown is read from memory at memoryAddress, while the other fields are the debugger's
// own settings, padded with zeros: breakpoint ABC shows as 0abc.
TEST_F(Listing, MemoryFieldTextsFollowTheSettings) {
    debugger.memoryAddress = 0x0000;
    debugger.loadAddress = 0x4000;
    debugger.fillByte = 0x0F;
    debugger.breakpoint = 0xABC;
    Poke(0x0000, {0xC9});
    MemoryFieldTexts t = DebugMemoryFieldTexts(m, debugger);
    EXPECT_EQ(t.address, "0000");
    EXPECT_EQ(t.value, "c9");
    EXPECT_EQ(t.loadAddress, "4000");
    EXPECT_EQ(t.fillByte, "0f");
    EXPECT_EQ(DebugBreakpointText(debugger), "0abc");
    // The value is what MemRead returns: above the RAM top, 0.
    m.ramTop = 0x7FFF;
    MachineMapMemory(m);
    Poke(0x9000, {0x77});
    debugger.memoryAddress = 0x9000;
    EXPECT_EQ(DebugMemoryFieldTexts(m, debugger).value, "00");
}

}  // namespace
