// The EF9345 as the machine reaches it: ports 0x8F / 0xCF and the cold start.
#include <gtest/gtest.h>

#include <vector>

#include "core/ef9345/ef9345.h"
#include "core/host/frame_buffer.h"
#include "core/machine/machine.h"
#include "core/shell/cold_start.h"
#include "core/z80/z80.h"
#include "tests/support/machine_record.h"

namespace {

TEST(Ef9345Machine, PortsReachTheChipThroughTheAddressLatch) {
    Session session;
    Vg5000& m = *session.machine;
    Ef9345Reset(m.ef9345);
    m.ef9345.busyCycles = 0;
    PortOut(m, 0x8F, 0x21);
    PortOut(m, 0xCF, 0x12);
    PortOut(m, 0x8F, 0x28);
    PortOut(m, 0xCF, 0x81);
    EXPECT_EQ(m.ef9345.tgs, 0x12);
    EXPECT_EQ(m.ef9345.busyCycles, 8);
    // An IN from 0xCF with the address still 0x28 reads the status and runs
    // the command again; the high byte of the port address plays no part.
    PortOut(m, 0x8F, 0x21);
    PortOut(m, 0x12CF, 0x40);
    PortOut(m, 0x8F, 0x28);
    m.ef9345.busyCycles = 0;
    EXPECT_EQ(PortIn(m, 0xABCF) & 0x80, 0x00);
    EXPECT_EQ(m.ef9345.tgs, 0x40);
    EXPECT_EQ(m.ef9345.busyCycles, 8);
    // Outside 0x20-0x2F the chip is not reached.
    PortOut(m, 0x8F, 0x30);
    EXPECT_EQ(PortIn(m, 0xCF), 0x80);
    PortOut(m, 0xCF, 0x99);
    EXPECT_EQ(m.ef9345.reg[0], 0x81);
}

TEST(Ef9345Machine, ColdStartResetsTheChipAndBuildsThePalette) {
    Session session;
    Vg5000& m = *session.machine;
    m.ef9345.reg[5] = 7;
    m.ef9345.pat = 0x77;
    m.ef9345.memory[0x1234] = 9;
    m.ef9345.busyCycles = 500;
    for (uint32_t& p : m.palette) p = 0x123456;
    ColdStart(session);
    for (int i = 0; i < kEf9345RegisterBytes; ++i) EXPECT_EQ(Ef9345PeekRegister(m.ef9345, i), 0) << i;
    EXPECT_EQ(m.ef9345.memory[0x1234], 0);
    EXPECT_EQ(m.ef9345.busyCycles, 0);
    EXPECT_EQ(m.palette[0], 0x000000u);
    EXPECT_EQ(m.palette[7], 0xFFFFFFu);
    EXPECT_EQ(m.palette[12], 0x0000FFu);
}

// A Z80 program writing a character through the ports: the row slots that
// follow draw it.
TEST(Ef9345Machine, OutInstructionsDrawACharacter) {
    Session session;
    Vg5000& m = *session.machine;
    auto ownedScreen = NewScreen();
    FrameBuffer& screen = *ownedScreen;
    m.config.cpuKHz = 4000;
    m.config.romChoice = 0;
    m.config.ramExtension = 0;
    m.config.sdInterface = false;
    m.ramTop = RamTopFor(0);
    m.writeFloor = 0x4000;
    ColdStart(session);
    // Register writes: OUT (0x8F) the address byte, OUT (0xCF) the value.
    const uint8_t kWrites[][2] = {
        {0x21, 0x07}, {0x28, 0x83},               // PAT = 0x07: every row on
        {0x21, 0x08}, {0x28, 0x87},               // ROR = 0x08
        {0x26, 0x08}, {0x27, 0x00},               // main pointer: row 8, X 0
        {0x21, 'K'}, {0x22, 0x00}, {0x23, 0x70},  // C, B, A: white on black
        {0x28, 0x01},                             // KRF write, X + 1
        {0x21, 'Z'}, {0x22, 0x08}, {0x23, 0x30},  // double width, yellow
        {0x28, 0x01},
    };
    std::vector<uint8_t> program;
    for (const auto& w : kWrites) {
        for (uint8_t b : {uint8_t{0x3E}, w[0], uint8_t{0xD3}, uint8_t{0x8F}}) program.push_back(b);
        for (uint8_t b : {uint8_t{0x3E}, w[1], uint8_t{0xD3}, uint8_t{0xCF}}) program.push_back(b);
    }
    // Read R7 back: LD A,0x27; OUT (0x8F),A; IN A,(0xCF); LD (0x5000),A; HALT.
    for (uint8_t b : {0x3E, 0x27, 0xD3, 0x8F, 0xDB, 0xCF, 0x32, 0x00, 0x50, 0x76}) program.push_back(b);
    for (size_t i = 0; i < program.size(); ++i) m.ram[0x100 + i] = program[i];
    m.cpu.pc = 0x4100;
    for (uint32_t& p : screen.pixels) p = 0x123456;
    for (int i = 0; i < 500; ++i) RunCycles(m, 200, RunOptions{&screen});  // over one picture
    EXPECT_EQ(m.ram[0x1000], 0x02) << "R7 after two writes with increment";
    EXPECT_EQ(m.ef9345.memory[0x200], 'K');
    EXPECT_EQ(m.ef9345.memory[0x1200], 0x70);
    // Frame cell (1, 2): the K, white on black; (2, 2) and (3, 2): Z widened.
    const uint8_t* set0 = characterRom;
    for (int line = 0; line < 10; ++line) {
        uint8_t k = set0[('K' >> 2) * 64 + line * 4 + ('K' & 3)];
        uint8_t z = set0[('Z' >> 2) * 64 + line * 4 + ('Z' & 3)];
        for (int d = 0; d < 8; ++d) {
            int y = 20 + line;
            EXPECT_EQ(screen.pixels[y * kFrameWidth + 24 + d * 3], (k >> d) & 1 ? 0xFFFFFFu : 0u);
            EXPECT_EQ(screen.pixels[y * kFrameWidth + 48 + d * 3], (z >> (d / 2)) & 1 ? 0xFFFF00u : 0u);
            EXPECT_EQ(screen.pixels[y * kFrameWidth + 72 + d * 3], (z >> (4 + d / 2)) & 1 ? 0xFFFF00u : 0u);
        }
    }
    // Every pixel of the picture was drawn.
    for (uint32_t p : screen.pixels) ASSERT_NE(p, 0x123456u);
}

// The scheduler's side of the chip: busy countdown, row slots, blink phase.
TEST(Ef9345Machine, SchedulerCountsBusyTimeRendersSlotsAndBlinks) {
    Session session;
    Vg5000& m = *session.machine;
    m.config.cpuKHz = 4000;
    m.config.sdInterface = false;
    m.ramTop = RamTopFor(0);
    m.writeFloor = 0x4000;
    ColdStart(session);
    m.ram[0x100] = 0x76;  // HALT: every later step is one cycle
    m.cpu.pc = 0x4100;
    RunCycles(m, 10);
    struct Case {
        int32_t busyBefore;
        int32_t lineIndex;  // slot due in this call, or -1 for none
        int32_t busyAfter;
        bool slotFlag;
    };
    const Case kCases[] = {
        {1000, -1, 800, true}, {50, -1, -150, true}, {0, -1, 0, true}, {-5, -1, -5, true},
        {1000, 24, 416, true},  // counted down first, then the slot sets 416
        {1000, 25, 800, false}, {1000, 26, 800, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.busyBefore * 100 + c.lineIndex);
        m.ef9345.busyCycles = c.busyBefore;
        m.ef9345.slotFlag = true;
        m.lineCounter = c.lineIndex >= 0 ? m.linePeriod : 0;
        m.lineIndex = c.lineIndex >= 0 ? c.lineIndex : 3;
        RunCycles(m, 200);
        EXPECT_EQ(m.ef9345.busyCycles, c.busyAfter);
        EXPECT_EQ(m.ef9345.slotFlag, c.slotFlag);
        EXPECT_EQ(m.lineIndex, c.lineIndex >= 0 ? c.lineIndex + 1 : 3);
    }
    int phase = m.ef9345.blinkPhase;
    m.blinkCounter = m.blinkPeriod - 100;
    RunCycles(m, 200);
    EXPECT_EQ(m.ef9345.blinkPhase, 1 - phase);
    RunCycles(m, 200);
    EXPECT_EQ(m.ef9345.blinkPhase, 1 - phase);
}

// The three modes written through the ports by a Z80 program: the chip's
// registers set with IND, characters written with KRF, KRG or KRL.
TEST(Ef9345Machine, OutInstructionsDrawEachMode) {
    Session session;
    Vg5000& m = *session.machine;
    auto ownedScreen = NewScreen();
    FrameBuffer& screen = *ownedScreen;
    struct Shown {
        bool eighty;  // 6-dot cell of the 80-column grid, else an 8-dot cell
        int cx;       // frame cell column on frame row 2
        char code;
        uint32_t ink, paper;
    };
    struct Case {
        const char* name;
        std::vector<std::pair<uint8_t, uint8_t>> writes;  // (address byte, value)
        std::vector<Shown> shown;
    };
    const Case kCases[] = {
        {"three bytes per character, KRF",
         {{0x21, 0x07}, {0x28, 0x83}, {0x21, 0x08}, {0x28, 0x87}, {0x26, 0x08}, {0x27, 0x00},
          {0x21, 'E'}, {0x22, 0x00}, {0x23, 0x61}, {0x28, 0x01},
          {0x21, 'F'}, {0x23, 0x16}, {0x28, 0x01}},
         {{false, 1, 'E', 0x00FFFF, 0xFF0000}, {false, 2, 'F', 0xFF0000, 0x00FFFF}}},
        {"two bytes per character, KRG",
         {{0x21, 0x87}, {0x28, 0x83}, {0x21, 0x08}, {0x28, 0x87}, {0x26, 0x08}, {0x27, 0x00},
          {0x21, 0x02}, {0x22, 'T'}, {0x28, 0x03}, {0x21, 0x05}, {0x22, 'U'}, {0x28, 0x03}},
         {{false, 1, 'T', 0x00FF00, 0x000000}, {false, 2, 'U', 0xFF00FF, 0x000000}}},
        {"80 columns, KRL left then right",
         {{0x21, 0xC0}, {0x28, 0x81}, {0x21, 0x07}, {0x28, 0x83}, {0x21, 0x08}, {0x28, 0x87},
          {0x21, 0x21}, {0x28, 0x84}, {0x21, 0x04}, {0x28, 0x82}, {0x26, 0x08}, {0x27, 0x00},
          {0x21, 'L'}, {0x23, 0x10}, {0x28, 0x51}, {0x21, 'R'}, {0x23, 0x00}, {0x28, 0x51},
          {0x21, 'S'}, {0x23, 0x00}, {0x28, 0x51}},
         {{true, 2, 'L', 0x00FF00, 0x0000FF}, {true, 3, 'R', 0xFF0000, 0x0000FF},
          {true, 4, 'S', 0xFF0000, 0x0000FF}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m.config.cpuKHz = 4000;
        m.config.sdInterface = false;
        m.ramTop = RamTopFor(0);
        m.writeFloor = 0x4000;
        ColdStart(session);
        std::vector<uint8_t> program;
        for (const auto& w : c.writes)
            for (uint8_t b : {uint8_t{0x3E}, w.first, uint8_t{0xD3}, uint8_t{0x8F}, uint8_t{0x3E},
                              w.second, uint8_t{0xD3}, uint8_t{0xCF}})
                program.push_back(b);
        program.push_back(0x76);  // HALT
        for (size_t i = 0; i < program.size(); ++i) m.ram[0x100 + i] = program[i];
        m.cpu.pc = 0x4100;
        for (int i = 0; i < 500; ++i) RunCycles(m, 200, RunOptions{&screen});
        for (const Shown& s : c.shown) {
            int dots = s.eighty ? 6 : 8, width = s.eighty ? 2 : 3;
            for (int line = 0; line < 10; ++line) {
                uint8_t g = characterRom[(s.code >> 2) * 64 + line * 4 + (s.code & 3)];
                for (int d = 0; d < dots; ++d) {
                    uint32_t want = (g >> d) & 1 ? s.ink : s.paper;
                    int x = s.cx * dots * width + d * width, y = 20 + line;
                    ASSERT_EQ(screen.pixels[y * kFrameWidth + x], want)
                        << s.code << " line " << line << " dot " << d;
                }
            }
        }
    }
}

}  // namespace
