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

struct CodeCase {
    uint16_t address;
    std::vector<uint8_t> bytes;
    const char* text;
    int length;
};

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
        CodeLine line = DisassemblyLine(vg, c.address);
        EXPECT_EQ(line.text, c.text);
        EXPECT_EQ(line.length, c.length) << c.text;
    }
}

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
        EXPECT_EQ(DisassemblyLine(vg, c.address).target, c.target) << DisassemblyLine(vg, c.address).text;
    }
}

TEST_F(Listing, LabelsFromTheSymbolTable) {
    const char text[] = "start EQU 4000h\nloop EQU 4003h\n";
    ASSERT_TRUE(ParseSymbols(text, sizeof text - 1, debugSymbols).ok);
    Poke(0x4000, {0xCD, 0x03, 0x40, 0x18, 0xFE});
    CodeLine call = DisassemblyLine(vg, 0x4000);
    EXPECT_EQ(call.label, "start");
    EXPECT_EQ(call.targetLabel, "loop");
    CodeLine jump = DisassemblyLine(vg, 0x4003);
    EXPECT_EQ(jump.label, "loop");
    EXPECT_EQ(jump.targetLabel, "loop");
    CodeLine plain = DisassemblyLine(vg, 0x4001);
    EXPECT_EQ(plain.label, "");
}

TEST_F(Listing, DumpLineShowsBytesAndPrintableCharacters) {
    Poke(0x5000, {'H', 'e', 'l', 'l', 'o', ',', ' ', 'w', 'o', 'r', 'l', 'd', '!', 0x1F, 0x7F, 0x80});
    EXPECT_EQ(DumpLine(vg, 0x5000),
              "5000\t48\t65\t6c\t6c\t6f\t2c\t20\t77\t6f\t72\t6c\t64\t21\t1f\t7f\t80  Hello, world!.\x7f.");
}

TEST_F(Listing, DumpLineWrapsAtTheTopOfMemory) {
    Poke(0xFFF8, {0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48});
    Poke(0x0000, {0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0xFF});
    EXPECT_EQ(DumpLine(vg, 0xFFF8), "fff8\t41\t42\t43\t44\t45\t46\t47\t48\t30\t31\t32\t33\t34\t35\t36\tff  ABCDEFGH0123456.");
}

TEST_F(Listing, DumpLineReadsAsTheMachineDoes) {
    // Above the RAM top reads give 0; with the SD interface the DOS ROM shows at E000.
    vg.ramTop = 0x7FFF;
    MachineMapMemory(vg);
    Poke(0x8000, {0x55});
    EXPECT_EQ(DumpLine(vg, 0x8000).substr(0, 8), "8000\t00\t");
    vg.ramTop = 0xFFFF;
    vg.config.sdInterface = true;
    MachineMapMemory(vg);
    Poke(0xE000, {static_cast<uint8_t>(sdDosRom[0] ^ 0xFF)});
    char expected[16];
    std::snprintf(expected, sizeof expected, "e000\t%02x\t", sdDosRom[0]);
    EXPECT_EQ(DumpLine(vg, 0xE000).substr(0, 8), expected);
    vg.config.sdInterface = false;
    MachineMapMemory(vg);
}

TEST_F(Listing, VideoDumpLineOverAMemoryBlock) {
    std::vector<uint8_t> video(16384);
    for (size_t k = 0; k < video.size(); ++k) video[k] = static_cast<uint8_t>(k * 3);
    std::string line = VideoDumpLine(vg, video.data(), video.size(), 0x0010);
    EXPECT_EQ(line, "0010\t30\t33\t36\t39\t3c\t3f\t42\t45\t48\t4b\t4e\t51\t54\t57\t5a\t5d  0369<?BEHKNQTWZ]");
    // An offset near the end wraps inside the block.
    std::string last = VideoDumpLine(vg, video.data(), video.size(), 0x3FF8);
    EXPECT_EQ(last.substr(0, 5), "3ff8\t");
    EXPECT_NE(last.find("\t00\t03\t06"), std::string::npos) << last;
    EXPECT_EQ(VideoDumpLine(vg, nullptr, 0, 0), "");

    std::vector<std::string> all = VideoDumpListing(vg, video.data(), video.size());
    ASSERT_EQ(all.size(), 1024u);
    EXPECT_EQ(all.front().substr(0, 5), "0000\t");
    EXPECT_EQ(all.back().substr(0, 5), "3ff0\t");
}

TEST_F(Listing, VideoDumpOfTheEf9345Memory) {
    for (int k = 0; k < kEf9345MemorySize; ++k) vg.ef9345.memory[k] = static_cast<uint8_t>(k ^ (k >> 8));
    std::memcpy(vg.ef9345.memory + 0x2340, "VG5000 video RAM", 16);
    EXPECT_EQ(VideoDumpLine(vg, 0x2340),
              "2340\t56\t47\t35\t30\t30\t30\t20\t76\t69\t64\t65\t6f\t20\t52\t41\t4d  VG5000 video RAM");
    std::vector<std::string> all = VideoDumpListing(vg);
    ASSERT_EQ(all.size(), 1024u);
    EXPECT_EQ(all[0x234], VideoDumpLine(vg, 0x2340));
    EXPECT_EQ(all.back().substr(0, 5), "3ff0\t");
}

TEST_F(Listing, Ef9345FieldsReadWithoutRunningCommands) {
    const uint8_t values[13] = {0x80, 0x11, 0x22, 0x33, 0x24, 0x05, 0x2A, 0x85, 0x10, 0x6F, 0x67, 0x13, 0x08};
    for (int k = 0; k < 13; ++k) Ef9345PokeRegister(vg.ef9345, k, values[k]);
    Ef9345SelectMode(vg.ef9345);
    vg.ef9345.status = 0x84;
    vg.ef9345.busyCycles = 0;
    uint8_t memoryBefore = vg.ef9345.memory[0];
    Ef9345Texts t = DebugEf9345Texts(vg);
    const char* const expected[8] = {"80", "11", "22", "33", "24", "05", "2a", "85"};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(t.reg[k], expected[k]) << k;
    EXPECT_EQ(t.tgs, "10");
    EXPECT_EQ(t.mat, "6f");
    EXPECT_EQ(t.pat, "67");
    EXPECT_EQ(t.dor, "13");
    EXPECT_EQ(t.ror, "08");
    // The status as last computed, not recomputed by a read.
    EXPECT_EQ(t.status, "84");
    EXPECT_EQ(vg.ef9345.status, 0x84);
    char index[8];
    std::snprintf(index, sizeof index, "%04x", PointerAddress(vg.ef9345, kMainPointer));
    EXPECT_EQ(t.index, index);
    EXPECT_EQ(vg.ef9345.reg[0], 0x80);
    EXPECT_EQ(vg.ef9345.memory[0], memoryBefore);
}

TEST_F(Listing, PortLatchLines) {
    for (int k = 0; k < 16; ++k) vg.portLatch[0x80 + k] = 0xFF;
    vg.portLatch[0x82] = 0xFB;  // a key held down: one 0 bit in its row
    vg.portLatch[0xA1] = 'K';
    std::vector<std::string> lines = PortLatchLines(vg);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "0080\tff\tff\tfb\tff\tff\tff\tff\tff\tff\tff\tff\tff\tff\tff\tff\tff  ................");
    EXPECT_EQ(lines[1], "00a0\t00\t4b\t00\t00\t00\t00\t00\t00\t00\t00\t00\t00\t00\t00\t00\t00  .K..............");
    EXPECT_EQ(lines[2].substr(0, 5), "00c0\t");
}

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
        std::vector<std::string> code = CodeListing(vg, c.start);
        std::vector<std::string> dump = DumpListing(vg, c.start);
        ASSERT_EQ(code.size(), c.codeLines) << c.start;
        ASSERT_EQ(dump.size(), c.dumpLines) << c.start;
        EXPECT_EQ(code.back().substr(0, 4), c.lastCode);
        EXPECT_EQ(dump.back().substr(0, 4), c.lastDump);
    }
}

TEST_F(Listing, CodeListsAreUpperCaseAndFollowLengths) {
    Poke(0x4000, {0xC3, 0x00, 0x40, 0xDD, 0x26, 0x12, 0x00});
    std::vector<std::string> code = CodeListing(vg, 0x4000);
    ASSERT_GE(code.size(), 3u);
    EXPECT_EQ(code[0], "4000  C30040   \tJP     \t4000H");
    EXPECT_EQ(code[1], "4003  DD2612   \tLD     \tIXH,12H");
    EXPECT_EQ(code[2].substr(0, 4), "4006");

    vg.cpu.pc = 0xFFFE;
    Poke(0xFFFE, {0xC3, 0x00});
    Poke(0x0000, {0x40});
    std::vector<std::string> atPc = CodeLinesAtPc(vg);
    ASSERT_EQ(atPc.size(), 20u);
    EXPECT_EQ(atPc[0], "FFFE  C30040   \tJP     \t4000H");
    EXPECT_EQ(atPc[1].substr(0, 4), "0001");
    EXPECT_EQ(atPc[19].substr(0, 4), "0013");
}

TEST_F(Listing, RegisterTexts) {
    vg.cpu.pc = 0x4A3F;
    vg.cpu.sp = 0xF000;
    vg.cpu.ix = 0x0001;
    vg.cpu.iy = 0xFFFF;
    vg.cpu.af = 0x12AB;
    vg.cpu.bc = 0x3400;
    vg.cpu.de = 0x00CD;
    vg.cpu.hl = 0xBEEF;
    vg.cpu.af2 = 1;
    vg.cpu.bc2 = 2;
    vg.cpu.de2 = 3;
    vg.cpu.hl2 = 0xA000;
    vg.cpu.iff = kIffIff1 | kIffMode1 | kIffIff2;
    vg.cpu.i = 0x3F;
    vg.cpu.r = 0x80;
    vg.frameCounter = 79999;
    vg.lineCounter = -12;
    vg.lineIndex = 30;
    RegisterTexts t = DebugRegisterTexts(vg);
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

TEST_F(Listing, MemoryFieldTextsFollowTheSettings) {
    settings.debugMemoryAddress = 0x0000;
    settings.debugLoadAddress = 0x4000;
    settings.debugFillByte = 0x0F;
    settings.debugBreakpoint = 0xABC;
    Poke(0x0000, {0xC9});
    MemoryFieldTexts t = DebugMemoryFieldTexts(vg);
    EXPECT_EQ(t.address, "0000");
    EXPECT_EQ(t.value, "c9");
    EXPECT_EQ(t.loadAddress, "4000");
    EXPECT_EQ(t.fillByte, "0f");
    EXPECT_EQ(DebugBreakpointText(), "0abc");
    // The value is what MemRead returns: above the RAM top, 0.
    vg.ramTop = 0x7FFF;
    MachineMapMemory(vg);
    Poke(0x9000, {0x77});
    settings.debugMemoryAddress = 0x9000;
    EXPECT_EQ(DebugMemoryFieldTexts(vg).value, "00");
}

}  // namespace
