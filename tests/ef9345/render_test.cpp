// EF9345 rendering, checked on the pixels of the frame buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/ef9345/ef9345.h"
#include "core/host/frame_buffer.h"
#include "core/machine/machine.h"
#include "tests/support/machine_record.h"

namespace {

// Bit 0 of an index gives red, bit 1 green and bit 2 blue, so index 5 (1 + 4) is magenta. An index
// XOR 7 is therefore the complementary colour, which the cursor tests rely on.
constexpr uint32_t kColour[8] = {0x000000, 0xFF0000, 0x00FF00, 0xFFFF00,
                                 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
// Differs from all eight kColour values, so a pixel the drawing left alone can be told from one
// drawn black.
constexpr uint32_t kUnwritten = 0x123456;
// Test-only tag on palette entries 8-15, to see the insert mark.
constexpr uint32_t kMarkTag = 0x01000000;

// Four neighbouring codes share a 64-byte block, with their bytes interleaved row by row. Code
// 0x41, row 3 is at 16 * 64 + 3 * 4 + 1 = 1037. Rows run from 0 to 9, and bit 0 of the returned
// byte is the leftmost dot.
uint8_t GlyphRow(const uint8_t* set, int code, int row) {
    return set[(code >> 2) * 64 + row * 4 + (code & 3)];
}

// Fixture for tests that place character words in the chip's memory with Word, choose mode and
// colours with SetIndirect, draw with RenderLine or Picture, and read the result back from
// screen.pixels. The frame is handled as 42 by 27 cells of 24 by 10 pixels, with a margin one cell
// wide on each side. Text column c of screen row r therefore lies in 40-column cell (c + 1, r +
// 1), and with ROR = 0x08 memory row 8 appears in cell row 2.
class Ef9345Render : public MachineTest {
protected:
    // Googletest builds a new fixture for each test, so this is the state a test starts from.
    // Tests that loop over cases share one fixture and have to restore by themselves whatever an
    // earlier case changed.
    void SetUp() override {
        Ef9345Reset(m.ef9345);
        m.ef9345.busyCycles = 0;
        // Flashing text is visible in phase 0, so tests that set no phase see their glyphs.
        m.ef9345.blinkPhase = 0;
        BuildPalette(screen);
        ClearFrame();
    }
    void ClearFrame() {
        for (uint32_t& p : screen.pixels) p = kUnwritten;
    }
    // The tag lies above the 24 colour bits, so entry 8 + n reads back as kColour[n] | kMarkTag
    // while entry n stays plain. Call it after BuildPalette, which writes the palette anew.
    // Without the tag both halves of the palette give the same colours, and most tests can ignore
    // the insert mark.
    void TagInsertMark() {
        for (int i = 8; i < 16; ++i) screen.palette[i] |= kMarkTag;
    }
    // Sets the five registers and then lets Ef9345SelectMode derive what the drawing uses, such as
    // cellDrawer, displayOrigin, setTable and marginCell. A test that writes pat or mat directly
    // skips that step, which suits the flash, conceal, insert and cursor bits since those are
    // looked up while drawing.
    void SetIndirect(uint8_t tgs, uint8_t mat, uint8_t pat, uint8_t dor, uint8_t ror) {
        m.ef9345.tgs = tgs;
        m.ef9345.mat = mat;
        m.ef9345.pat = pat;
        m.ef9345.dor = dor;
        m.ef9345.ror = ror;
        Ef9345SelectMode(m.ef9345);
    }
    // A character word at a memory row and column.
    void Word(int row, int column, uint8_t p0, uint8_t p1, uint8_t p2 = 0) {
        // A row is 64 bytes apart from the next, and 32 rows fill a plane of 0x800 bytes, so the
        // three bytes of a word lie 0x800 apart. Row 8, column 5 gives 0x205, 0xA05 and 0x1205. No
        // wrap is applied, and the address matches the displayed one while ROR bits 5-7 are 0.
        int a = column + 64 * row;
        m.ef9345.memory[a] = p0;
        m.ef9345.memory[a + 0x800] = p1;
        m.ef9345.memory[a + 0x1000] = p2;
    }
    // Draws a whole picture. The slots have to go in ascending order because the lower half of a
    // double-height character depends on the state left by the row above. Slots 25-30 draw nothing
    // but belong to the picture's sequence.
    void Picture() {
        for (int slot = 0; slot <= 30; ++slot) RenderLine(m.ef9345, Output(), slot);
    }
    uint32_t Pixel(int x, int y) { return screen.pixels[y * kFrameWidth + x]; }
    // Colour of dot d, line l of a 40-column cell; all 3 pixels must agree.
    uint32_t Dot40(int cx, int cy, int d, int line) {
        int x = cx * 24 + d * 3, y = cy * 10 + line;
        // EXPECT rather than ASSERT, since the fatal googletest macros can't be used in a function
        // that returns a value.
        EXPECT_EQ(Pixel(x, y), Pixel(x + 1, y));
        EXPECT_EQ(Pixel(x, y), Pixel(x + 2, y));
        return Pixel(x, y);
    }
    // The 80-column counterpart of Dot40, with six dots of two pixels in a 12-pixel cell. Here cx
    // counts 12-pixel cells from the left edge of the frame, so the 24-pixel margin takes cells 0
    // and 1 and text starts at cell 2.
    uint32_t Dot80(int cx, int cy, int d, int line) {
        int x = cx * 12 + d * 2, y = cy * 10 + line;
        EXPECT_EQ(Pixel(x, y), Pixel(x + 1, y));
        return Pixel(x, y);
    }
    // The cell as rows of 'f' (foreground), 'b' (background) or '?'.
    std::vector<std::string> Cell40(int cx, int cy, uint32_t fg, uint32_t bg) {
        std::vector<std::string> rows;
        for (int line = 0; line < 10; ++line) {
            std::string s;
            for (int d = 0; d < 8; ++d) {
                uint32_t c = Dot40(cx, cy, d, line);
                // The foreground is tested first, so when fg and bg are equal the whole cell reads
                // as 'f'. Tests of hidden text compare with Solid('f') for that reason.
                s += c == fg ? 'f' : c == bg ? 'b' : '?';
            }
            rows.push_back(s);
        }
        return rows;
    }
    // What a glyph should look like, with rows and dots mapped (enlargement).
    std::vector<std::string> Expected(const uint8_t* set, int code, const int rowMap[10],
                                             const int dotMap[8]) {
        std::vector<std::string> rows;
        for (int line = 0; line < 10; ++line) {
            std::string s;
            uint8_t v = GlyphRow(set, code, rowMap[line]);
            // dotMap names the source bit for each screen dot, from left to right. With the map 0,
            // 0, 1, 1, 2, 2, 3, 3 a glyph byte 0x05 becomes "ffbbffbb".
            for (int d = 0; d < 8; ++d) s += (v >> dotMap[d]) & 1 ? 'f' : 'b';
            rows.push_back(s);
        }
        return rows;
    }
    // Normal size: identity maps, so each line shows its own glyph row and each dot its own bit.
    std::vector<std::string> Expected(const uint8_t* set, int code) {
        static const int kRows[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        static const int kDots[8] = {0, 1, 2, 3, 4, 5, 6, 7};
        return Expected(set, code, kRows, kDots);
    }
    std::vector<std::string> Solid(char c) { return std::vector<std::string>(10, std::string(8, c)); }
    // Looks at raw pixels instead of dots, so it also suits margin cells, which are 24 pixels wide
    // in 80-column mode too. It returns a bool so that the caller's assertion can add the cell
    // position to the message.
    bool CellIs(int cx, int cy, uint32_t colour) {
        for (int line = 0; line < 10; ++line)
            for (int p = 0; p < 24; ++p)
                if (Pixel(cx * 24 + p, cy * 10 + line) != colour) return false;
        return true;
    }
};

TEST_F(Ef9345Render, AfterResetTheWholePictureIsColourZero) {
    Picture();
    // The frame started as kUnwritten, so this also proves that every pixel was drawn, margins
    // included. ASSERT stops at the first bad pixel instead of reporting each one.
    for (int i = 0; i < kFrameWidth * kFrameHeight; ++i) ASSERT_EQ(screen.pixels[i], 0u) << i;
}

TEST_F(Ef9345Render, MarginColourAndBordersWithRowsOff) {
    // The low bits of MAT carry the margin colour, here 5, and PAT bits 0-2 are clear, which turns
    // every text region into margin.
    SetIndirect(0, 0x05, 0x00, 0, 0x08);  // margin magenta, every region off
    Picture();
    for (int i = 0; i < kFrameWidth * kFrameHeight; ++i) ASSERT_EQ(screen.pixels[i], kColour[5]) << i;
}

TEST_F(Ef9345Render, SlotsPastTwentyFourDrawNothingAndSetTheFlag) {
    // All three regions are switched on, so a blank result can't be blamed on a region being off.
    SetIndirect(0, 0x03, 0x07, 0, 0x08);
    for (int slot = 25; slot <= 30; ++slot) {
        m.ef9345.busyCycles = 0;
        RenderLine(m.ef9345, Output(), slot);
        // Slot 25 leaves the flag clear, and slots 26-30 find it set.
        EXPECT_EQ(m.ef9345.slotFlag, slot != 25) << slot;
        EXPECT_EQ(m.ef9345.busyCycles, 0) << slot;
    }
    for (uint32_t p : screen.pixels) ASSERT_EQ(p, kUnwritten);
    // A contrast to the loop: a slot that holds a text row sets busyCycles to the constant cost.
    RenderLine(m.ef9345, Output(), 3);
    EXPECT_EQ(m.ef9345.busyCycles, kEf9345SlotBusyCycles);
    EXPECT_TRUE(m.ef9345.slotFlag);
}

// PAT bit 0 switches the service row, bit 1 screen rows 1-11 and bit 2 screen rows 12-24. A region
// that is off is filled with the margin colour, whatever its memory holds.
TEST_F(Ef9345Render, RegionSwitchesChooseRowsOrMargin) {
    struct Case {
        uint8_t pat;
        bool service, upper, lower;
    };
    const Case kCases[] = {{0x01, true, false, false}, {0x02, false, true, false},
                           {0x04, false, false, true}, {0x07, true, true, true},
                           {0x06, false, true, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(int(c.pat));
        Ef9345Reset(m.ef9345);
        ClearFrame();
        // Every word: a solid block in green on blue; the margin is red.
        for (int row = 0; row < 32; ++row)
            for (int col = 0; col < 40; ++col) Word(row, col, 0x7F, 0x00, 0x24);
        SetIndirect(0, 0x01, c.pat | 0x30, 0, 0x08);  // PAT bits 4-5: no insert tag needed
        Picture();
        for (int y = 0; y < 27; ++y) {
            // Frame rows are one more than screen rows, so the service row is y = 1, the upper
            // region y = 2 to 12 and the lower one y = 13 to 25. Frame rows 0 and 26 are margin in
            // every case.
            bool text = (y == 1 && c.service) || (y >= 2 && y <= 12 && c.upper) ||
                        (y >= 13 && y <= 25 && c.lower);
            for (int x = 0; x < 42; ++x) {
                bool margin = x == 0 || x == 41 || !text;
                ASSERT_TRUE(CellIs(x, y, margin ? kColour[1] : kColour[2])) << x << "," << y;
            }
        }
    }
}

// The address is 64 * memory row + column. For ROR = 0x14 screen row 13 would be 20 + 12 = 32,
// which is past 31 and comes back as row 8, so column 7 is at 8 * 64 + 7. ROR bits 5-7 don't enter
// into this result.
TEST_F(Ef9345Render, RowCellAddressFollowsRorAndTgs) {
    struct Case {
        uint8_t tgs, ror;
        int row, column, address;
    };
    const Case kCases[] = {
        {0x00, 0x08, 0, 0, 0},          {0x20, 0x08, 0, 3, 64 + 3},   // service row: row 0 or 1
        {0x00, 0x08, 1, 0, 8 * 64},     {0x00, 0x08, 24, 39, 31 * 64 + 39},
        {0x00, 0x00, 1, 0, 0},          // ROR row 0: screen row 1 reads row 0
        {0x00, 0x1F, 24, 0, 30 * 64},   {0x00, 0xE8, 2, 5, 9 * 64 + 5},  // origin bits apart
        {0x00, 0x14, 13, 7, 8 * 64 + 7},  // past row 31 the ring starts again at 8
    };
    for (const Case& c : kCases) {
        SetIndirect(c.tgs, 0, 0, 0, c.ror);
        EXPECT_EQ(RowCellAddress(m.ef9345, c.column, c.row), c.address) << c.row << " " << c.column;
    }
}

// Screen row r reads memory row origin + r - 1, less 24 when that passes 31. Origin 9, row 24
// gives 9 + 23 = 32 and so row 8. An origin below 8 reaches 7 + 23 = 30 at most and has no need to
// wrap.
TEST_F(Ef9345Render, ScreenRowsScrollThroughTheRingOfRows8To31) {
    struct Case {
        uint8_t tgs, ror;
        int row, memoryRow;
    };
    const Case kCases[] = {
        {0x00, 0x08, 1, 8},   {0x00, 0x08, 24, 31},  // no scroll
        {0x00, 0x14, 1, 20},  {0x00, 0x14, 12, 31}, {0x00, 0x14, 13, 8}, {0x00, 0x14, 24, 19},
        {0x00, 0x1F, 1, 31},  {0x00, 0x1F, 2, 8},   {0x00, 0x1F, 24, 30},
        {0x00, 0x09, 23, 31}, {0x00, 0x09, 24, 8},   // the smallest scroll
        {0x00, 0xF4, 13, 8},  // page bits do not move the ring
        {0x00, 0x00, 1, 0},   {0x00, 0x00, 24, 23},  // origins below 8 count up without wrapping
        {0x00, 0x07, 24, 30}, {0x00, 0x03, 2, 4},
        {0x00, 0x14, 0, 0},   {0x20, 0x14, 0, 1},    // the service row ignores the origin
    };
    for (const Case& c : kCases) {
        SetIndirect(c.tgs, 0, 0, 0, c.ror);
        EXPECT_EQ(Ef9345MemoryRow(m.ef9345, c.row), c.memoryRow) << "ror " << int(c.ror) << " row " << c.row;
    }
    // Every origin: rows stay within 0-31; from 8 up the 24 rows are 8-31 once each.
    for (int origin = 0; origin < 32; ++origin) {
        SetIndirect(0, 0, 0, 0, static_cast<uint8_t>(origin));
        // One bit for each memory row seen. Twenty-four screen rows can set all of bits 8-31 only
        // if no row occurs twice, which is what 0xFFFFFF00 checks.
        uint32_t seen = 0;
        for (int row = 1; row <= 24; ++row) {
            int y = Ef9345MemoryRow(m.ef9345, row);
            // The range has to hold before the shift below, since shifting a 32-bit value by 32 or
            // more is undefined. ASSERT leaves the test in that case.
            ASSERT_TRUE(y >= 0 && y <= 31) << origin << " " << row;
            EXPECT_EQ(RowCellAddress(m.ef9345, 0, row), 64 * y);
            seen |= uint32_t{1} << y;
        }
        if (origin >= 8) {
            EXPECT_EQ(seen, 0xFFFFFF00u) << "origin " << origin;
        }
    }
}

// The drawing and Ef9345ShownRow both have to follow the scroll, so each screen row is checked
// against the same expected letter in both.
TEST_F(Ef9345Render, ScrolledOriginIsDrawnAndReportedAlike) {
    // Column 0 of memory row y holds 'A' + y - 8; origin 20 shows row 20
    // first, row 31 on screen row 12 and row 8 on screen row 13.
    for (int y = 8; y <= 31; ++y) Word(y, 0, static_cast<uint8_t>('A' + y - 8), 0x00, 0x70);
    // Sized for the widest row, 80 characters; 40-column rows fill the first half.
    Ef9345ShownCell cells[80];
    for (uint8_t tgs : {0x00, 0xC0}) {  // 40 and 80 columns
        SCOPED_TRACE(int(tgs));
        SetIndirect(tgs, 0, 0x07, 0x07, 0x14);
        ClearFrame();
        Picture();
        for (int row = 1; row <= 24; ++row) {
            // Screen row 1 shows memory row 20, which holds 'A' + 12 = 'M'. Row 12 shows 'X' from
            // memory row 31, and row 13 starts again with 'A' from memory row 8.
            char expected = static_cast<char>('A' + (row <= 12 ? row + 11 : row - 13));
            // Cell40 reads 24-pixel cells with three-pixel dots, so the pixel check applies to 40
            // columns. For 80 columns the reported code is compared.
            if (tgs == 0) {
                EXPECT_EQ(Cell40(1, row + 1, kColour[7], kColour[0]), Expected(characterRom, expected))
                    << row;
            }
            ASSERT_GT(Ef9345ShownRow(m.ef9345, row, cells), 0);
            EXPECT_EQ(cells[0].code, expected) << row;
        }
    }
}

TEST_F(Ef9345Render, RowsComeFromTheMemoryRowsRorSelects) {
    // One distinct character at column 0 of memory rows 0, 1, 8 and 31.
    Word(0, 0, 'A', 0x00, 0x70);
    Word(1, 0, 'B', 0x00, 0x70);
    Word(8, 0, 'C', 0x00, 0x70);
    Word(31, 0, 'D', 0x00, 0x70);
    struct Case {
        uint8_t tgs;
        int frameRow;
        char shown;
    };
    // TGS bit 5 chooses memory row 0 or 1 for the service row in frame row 1. Frame rows 2 and 25
    // are the first and last scrolled rows, memory rows 8 and 31 with this origin.
    const Case kCases[] = {{0x00, 1, 'A'}, {0x20, 1, 'B'}, {0x00, 2, 'C'}, {0x00, 25, 'D'}};
    for (const Case& c : kCases) {
        SetIndirect(c.tgs, 0, 0x77, 0, 0x08);
        Picture();
        EXPECT_EQ(Cell40(1, c.frameRow, kColour[7], kColour[0]), Expected(characterRom, c.shown))
            << c.shown;
    }
}

TEST_F(Ef9345Render, ThreeByteCharacterColoursAndInsertMark) {
    // Needed because palette entries n and 8 + n otherwise look alike, which would hide the mark.
    TagInsertMark();
    Word(8, 0, 0x41, 0x00, 0x70);  // white on black, insert bit clear
    Word(8, 1, 0x41, 0x01, 0x70);  // insert bit set
    Word(8, 2, 0x42, 0x00, 0x35);  // yellow on magenta
    struct Case {
        uint8_t pat;
        bool fgTag0, bgTag0, fgTag1, bgTag1;  // tags on columns 0 and 1
    };
    const Case kCases[] = {
        {0x47, true, false, false, false},  // marking 0: only the non-inserted foreground
        {0x57, true, true, false, false},   // marking 1 or 2: both of the non-inserted cell
        {0x67, true, true, false, false},
        {0x77, true, true, true, true},     // marking 3: every index
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(int(c.pat));
        // PAT bits 4-5 hold the marking, so 0x47, 0x57, 0x67 and 0x77 stand for markings 0 to 3
        // with all other bits equal.
        SetIndirect(0, 0, c.pat, 0, 0x08);
        Picture();
        uint32_t fg0 = kColour[7] | (c.fgTag0 ? kMarkTag : 0), bg0 = kColour[0] | (c.bgTag0 ? kMarkTag : 0);
        uint32_t fg1 = kColour[7] | (c.fgTag1 ? kMarkTag : 0), bg1 = kColour[0] | (c.bgTag1 ? kMarkTag : 0);
        EXPECT_EQ(Cell40(1, 2, fg0, bg0), Expected(characterRom, 0x41));
        EXPECT_EQ(Cell40(2, 2, fg1, bg1), Expected(characterRom, 0x41));
        // Column 2 has its insert bit clear and so takes the same tags as column 0, this time on
        // two colours that are both nonzero.
        EXPECT_EQ(Cell40(3, 2, kColour[3] | (c.fgTag0 ? kMarkTag : 0), kColour[5] | (c.bgTag0 ? kMarkTag : 0)),
                  Expected(characterRom, 0x42));
    }
}

// In the third byte bits 4-6 are the foreground, bits 0-2 the background, bit 3 flash and bit 7
// negative, so 0x62 is 6 on 2. In the second byte bit 2 conceals and the upper four bits choose
// the glyph set, where bit 4 means underline for some sets (0x10 is set 0 underlined, 0x50 set 5
// underlined) and belongs to the set number for others (0x30 is set 3).
TEST_F(Ef9345Render, ThreeByteAttributes) {
    struct Case {
        const char* name;
        uint8_t pat, b, a;
        int blink;
        bool f1;
        int fg, bg;  // colours expected for glyph dots and the rest
        bool underline;
        int set;
    };
    // The order of the steps shows in "negative after flash": flash first turns 6 on 2 into 2 on
    // 2, and the swap leaves it so. Swapping first would hide the text in colour 6. F1 replaces
    // the colours with 7 on 0 ahead of both steps, which is why its flash case ends in 0 on 0.
    const Case kCases[] = {
        {"plain", 0x77, 0x00, 0x62, 0, false, 6, 2, false, 0},
        {"flash, phase 0: shown", 0x77, 0x00, 0x6A, 0, false, 6, 2, false, 0},
        {"flash, phase 1: hidden", 0x77, 0x00, 0x6A, 1, false, 2, 2, false, 0},
        {"flash disabled by PAT bit 6", 0x37, 0x00, 0x6A, 1, false, 6, 2, false, 0},
        {"conceal enabled", 0x7F, 0x04, 0x62, 0, false, 2, 2, false, 0},
        {"conceal not enabled", 0x77, 0x04, 0x62, 0, false, 6, 2, false, 0},
        {"negative", 0x77, 0x00, 0xE2, 0, false, 2, 6, false, 0},
        {"negative after flash", 0x77, 0x00, 0xEA, 1, false, 2, 2, false, 0},
        {"underline, set 0", 0x77, 0x10, 0x62, 0, false, 6, 2, true, 0},
        {"set 3, bit 4 picks the set", 0x77, 0x30, 0x62, 0, false, 6, 2, false, 3},
        {"set 2", 0x77, 0x20, 0x62, 0, false, 6, 2, false, 2},
        {"accented set 5 underlines", 0x77, 0x50, 0x62, 0, false, 6, 2, true, 5},
        {"F1 held: white on black", 0x77, 0x00, 0x62, 0, true, 7, 0, false, 0},
        {"F1 held, negative still swaps", 0x77, 0x00, 0xE2, 0, true, 0, 7, false, 0},
        {"F1 held, flash still hides", 0x77, 0x00, 0x6A, 1, true, 0, 0, false, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Ef9345Reset(m.ef9345);
        ClearFrame();
        // Memory row 8 is shown by slot 1 in cell row 2, and column 4 falls in cell 5.
        Word(8, 4, 0x65, c.b, c.a);
        SetIndirect(0, 0, c.pat, 0, 0x08);
        m.ef9345.blinkPhase = c.blink;
        // Assigned for every case, because runOptions outlives the loop body and Ef9345Reset is
        // given just the chip.
        runOptions.f1Held = c.f1;
        RenderLine(m.ef9345, Output(), 1);
        // Read after SetIndirect, which sets up the table for the registers of this case.
        std::vector<std::string> want = Expected(m.ef9345.setTable[c.set], 0x65);
        if (c.underline) want[9] = std::string(8, 'f');
        // With equal colours Cell40 reports 'f' for every dot, so no glyph or underline can be
        // made out.
        if (c.fg == c.bg) want = Solid('f');
        EXPECT_EQ(Cell40(5, 2, kColour[c.fg], kColour[c.bg]), want);
    }
}

// MAT bit 6 shows the cursor, bit 5 makes it blink and bit 4 turns the complement into an
// underline. A blinking cursor is visible in phase 1, the opposite of flashing text: 0x60 has no
// effect in phase 0 and complements in phase 1. With bit 6 clear, as in 0x30, the other two bits
// do nothing.
TEST_F(Ef9345Render, CursorForms) {
    struct Case {
        uint8_t mat;
        int blink;
        bool complement, underline;
    };
    const Case kCases[] = {
        {0x40, 0, true, false},  {0x40, 1, true, false},  {0x60, 0, false, false},
        {0x60, 1, true, false},  {0x50, 0, false, true},  {0x70, 0, false, false},
        {0x70, 1, false, true},  {0x30, 1, false, false}, {0x00, 1, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(int(c.mat) * 10 + c.blink);
        Ef9345Reset(m.ef9345);
        ClearFrame();
        Word(8, 0, 'H', 0x00, 0x41);  // blue on red
        Word(8, 1, 'H', 0x00, 0x41);
        SetIndirect(0, c.mat, 0x77, 0, 0x08);
        // R6 and R7 give the cursor's memory row and column, not a place on the screen. Row 8 is
        // the one slot 1 draws with this origin.
        m.ef9345.reg[6] = 0x08;
        m.ef9345.reg[7] = 0x00;
        m.ef9345.blinkPhase = c.blink;
        RenderLine(m.ef9345, Output(), 1);
        std::vector<std::string> want = Expected(characterRom, 'H');
        if (c.underline) want[9] = std::string(8, 'f');
        // Complementing turns blue on red (4 on 1) into yellow on cyan (3 on 6).
        uint32_t fg = kColour[c.complement ? 4 ^ 7 : 4], bg = kColour[c.complement ? 1 ^ 7 : 1];
        EXPECT_EQ(Cell40(1, 2, fg, bg), want);
        EXPECT_EQ(Cell40(2, 2, kColour[4], kColour[1]), Expected(characterRom, 'H')) << "only the cursor cell";
    }
}

TEST_F(Ef9345Render, CursorRowFoldsLikePointers) {
    // R6 = 0x05 points at row 1: the service row with TGS bit 5 set.
    Word(1, 3, 'Q', 0x00, 0x70);
    SetIndirect(0x20, 0x40, 0x77, 0, 0x08);
    m.ef9345.reg[6] = 0x05;
    m.ef9345.reg[7] = 0x03;
    RenderLine(m.ef9345, Output(), 0);
    // A steady complement cursor turns white on black into black on white. The expected colours
    // therefore prove that R6 = 0x05 matched the service row, at column 3 and cell 4.
    EXPECT_EQ(Cell40(4, 1, kColour[0], kColour[7]), Expected(characterRom, 'Q'));
}

TEST_F(Ef9345Render, DoubleWidthHeightAndSize) {
    const int kRows[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const int kTopRows[10] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4};
    const int kBottomRows[10] = {5, 5, 6, 6, 7, 7, 8, 8, 9, 9};
    const int kDots[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    const int kLeftDots[8] = {0, 0, 1, 1, 2, 2, 3, 3};
    const int kRightDots[8] = {4, 4, 5, 5, 6, 6, 7, 7};
    SetIndirect(0, 0, 0x77, 0, 0x08);
    Word(8, 5, 'W', 0x08, 0x70);   // double width at column 5
    Word(8, 6, 'X', 0x00, 0x70);   // hidden under its right half
    Word(8, 7, 'Y', 0x00, 0x70);
    Word(8, 10, 'M', 0x02, 0x70);  // double height
    // The lower cell takes its glyph from the word stored there, so a program has to write the
    // character in both rows to get a whole one. Using N beneath M makes this visible.
    Word(9, 10, 'N', 0x00, 0x70);  // its bottom half shows N's bottom half
    Word(8, 20, 'K', 0x0A, 0x70);  // double size over four cells
    Word(9, 20, 'Z', 0x00, 0x70);
    Word(9, 21, 'Z', 0x00, 0x70);
    // R covers columns 30 and 31, so the width bit of S has no effect. T at column 32 is free
    // again and starts its own pair; if S had counted, the pairs would be out of step.
    Word(8, 30, 'R', 0x08, 0x70);  // double width at 30, again at 31 (ignored)
    Word(8, 31, 'S', 0x08, 0x70);
    Word(8, 32, 'T', 0x08, 0x70);
    // The rows are drawn top down because row 9 learns from the state left by row 8 that it holds
    // lower halves.
    RenderLine(m.ef9345, Output(), 1);
    RenderLine(m.ef9345, Output(), 2);
    RenderLine(m.ef9345, Output(), 3);
    const uint32_t fg = kColour[7], bg = kColour[0];
    struct Case {
        int cx, cy;
        char code;
        const int* rows;
        const int* dots;
    };
    // Cell (11, 4) checks that double height ends after two rows, and cell (8, 2) that double
    // width ends after two columns.
    const Case kCases[] = {
        {6, 2, 'W', kRows, kLeftDots},       {7, 2, 'W', kRows, kRightDots},
        {8, 2, 'Y', kRows, kDots},           {11, 2, 'M', kTopRows, kDots},
        {11, 3, 'N', kBottomRows, kDots},    {11, 4, ' ', kRows, kDots},
        {21, 2, 'K', kTopRows, kLeftDots},   {22, 2, 'K', kTopRows, kRightDots},
        {21, 3, 'Z', kBottomRows, kLeftDots}, {22, 3, 'Z', kBottomRows, kRightDots},
        {31, 2, 'R', kRows, kLeftDots},      {32, 2, 'R', kRows, kRightDots},
        {33, 2, 'T', kRows, kLeftDots},      {34, 2, 'T', kRows, kRightDots},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(Cell40(c.cx, c.cy, fg, bg), Expected(characterRom, c.code, c.rows, c.dots))
            << "cell " << c.cx << "," << c.cy;
}

// Type 1 is double width, 2 double height and 3 both. The mask tells which quarter of the enlarged
// character a cell shows: 1 top left, 2 top right, 4 bottom left, 8 bottom right. Two bits
// together mean a half, so 5 is the left half and 12 the bottom half; 0 is normal size.
TEST_F(Ef9345Render, SizeStateSequences) {
    struct Case {
        std::vector<std::vector<int>> types;  // per row, per column
        std::vector<std::vector<int>> masks;
    };
    // In the last case row 0 starts a double-size character at column 1 and gets masks 1 and 2.
    // Below it, columns 1 and 2 become 4 and 8 although they ask for double width themselves,
    // while column 0 is free and starts a double height with 3.
    const Case kCases[] = {
        {{{1, 0, 0}}, {{5, 10, 0}}},
        {{{1, 1, 1}}, {{5, 10, 5}}},
        {{{2, 0}, {0, 0}, {0, 0}}, {{3, 0}, {12, 0}, {0, 0}}},
        {{{3, 0}, {0, 0}, {0, 0}}, {{1, 2}, {4, 8}, {0, 0}}},
        {{{0, 3, 0}, {2, 1, 1}}, {{0, 1, 2}, {3, 4, 8}}},
    };
    for (const Case& c : kCases) {
        // The state is kept per column from row to row, so remains of the previous case would be
        // taken for upper halves in the first row.
        std::memset(m.ef9345.sizeState, 0, sizeof m.ef9345.sizeState);
        for (size_t r = 0; r < c.types.size(); ++r)
            for (size_t col = 0; col < c.types[r].size(); ++col) {
                // Calls go from left to right and from top to bottom, because a result depends on
                // the cell to the left and the one above.
                UpdateSizeState(m.ef9345, static_cast<int>(col), c.types[r][col]);
                EXPECT_EQ(m.ef9345.cellMask, c.masks[r][col]) << "row " << r << " column " << col;
                EXPECT_EQ(m.ef9345.sizeState[col], c.masks[r][col]);
            }
    }
}

// EnlargeCell works in place on 80 bytes, one for each dot, in ten rows of eight. The rows and
// dots tables name the source of each result.
TEST_F(Ef9345Render, EnlargeCellQuadrants) {
    struct Case {
        int mask;
        int rows[10];
        int dots[8];
    };
    const Case kCases[] = {
        {5, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 0, 1, 1, 2, 2, 3, 3}},
        {10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {4, 4, 5, 5, 6, 6, 7, 7}},
        {3, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {12, {5, 5, 6, 6, 7, 7, 8, 8, 9, 9}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {1, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4}, {0, 0, 1, 1, 2, 2, 3, 3}},
        {2, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4}, {4, 4, 5, 5, 6, 6, 7, 7}},
        {4, {5, 5, 6, 6, 7, 7, 8, 8, 9, 9}, {0, 0, 1, 1, 2, 2, 3, 3}},
        {8, {5, 5, 6, 6, 7, 7, 8, 8, 9, 9}, {4, 4, 5, 5, 6, 6, 7, 7}},
        {0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : kCases) {
        uint8_t p[80];
        // Each dot holds its own index, so a result byte names the place it was copied from. For
        // mask 4, row 3, dot 5 the source is row 6, dot 2, and the value has to be 6 * 8 + 2 = 50.
        for (int i = 0; i < 80; ++i) p[i] = static_cast<uint8_t>(i);
        EnlargeCell(p, c.mask);
        for (int r = 0; r < 10; ++r)
            for (int d = 0; d < 8; ++d)
                ASSERT_EQ(p[r * 8 + d], c.rows[r] * 8 + c.dots[d]) << "mask " << c.mask << " " << r << "," << d;
    }
}

// The set bits of the third byte, lowest first, are the cell's colours: 0x66 has bits 1, 2, 5 and
// 6 set. With fewer than four bits set the remaining colours are 7, so 0x81 gives 0, 7, 7, 7. In
// the second byte bit 1 doubles the height and bit 2 starts at glyph row 5 instead of 0.
TEST_F(Ef9345Render, QuadrichromeCells) {
    // A glyph set in memory: set index 4 x b5 + 2 x b3 + b4, from 0.
    struct Case {
        uint8_t b, a;
        int setIndex;
        uint8_t colours[4];
        bool doubleHeight;
        int start;
    };
    const Case kCases[] = {
        {0xC0, 0x0F, 0, {0, 1, 2, 3}, false, 0},
        {0xC0, 0x81, 0, {0, 7, 7, 7}, false, 0},
        {0xD8, 0xF0, 3, {4, 5, 6, 7}, false, 0},
        {0xE2, 0x66, 4, {1, 2, 5, 6}, true, 0},
        {0xE6, 0x66, 4, {1, 2, 5, 6}, true, 5},
        {0xC8, 0x00, 2, {7, 7, 7, 7}, false, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(int(c.b) * 256 + c.a);
        Ef9345Reset(m.ef9345);
        ClearFrame();
        SetIndirect(0, 0x40, 0x77, 0, 0x08);  // a cursor on the cell: not applied
        m.ef9345.reg[6] = 0x08;
        m.ef9345.reg[7] = 0x02;
        m.ef9345.blinkPhase = 1;
        // Left over from a pretended double width above. The cell has to ignore it and clear it,
        // which the check for 0 confirms.
        m.ef9345.sizeState[2] = 5;
        int code = 0x13;
        uint8_t* set = m.ef9345.memory + 0x800 * c.setIndex;
        // 0x1B is 00 01 10 11 in binary, so its four bit pairs use all four colours. The multiples
        // make the rows differ, and the cast drops what exceeds eight bits: row 9 stores 0x0E.
        for (int r = 0; r < 10; ++r) set[(code >> 2) * 64 + r * 4 + (code & 3)] = static_cast<uint8_t>(0x1B * (r + 1));
        Word(8, 2, code, c.b, c.a);
        RenderLine(m.ef9345, Output(), 1);
        EXPECT_EQ(m.ef9345.sizeState[2], 0);
        for (int line = 0; line < 10; ++line) {
            int glyphRow = c.doubleHeight ? c.start + line / 2 : line;
            uint8_t v = static_cast<uint8_t>(0x1B * (glyphRow + 1));
            // Two bits choose the colour of two neighbouring dots, and the lowest pair is
            // leftmost. Dots 4 and 5 both use v >> 4; for v = 0x1B that is colour entry 1.
            for (int d = 0; d < 8; ++d)
                ASSERT_EQ(Dot40(3, 2, d, line), kColour[c.colours[(v >> (d / 2 * 2)) & 3]]) << line << "," << d;
        }
    }
}

// In this mode the background comes from the last word with bit 7 of E set, and underline, conceal
// and insert from the last delimiter. Both carry on to the right along a row and start afresh on
// the next, so the test compares two rows.
TEST_F(Ef9345Render, TwoByteModeRowState) {
    // PAT bit 7: two bytes per character. E at plane 0, K at plane 1.
    SetIndirect(0, 0x00, 0xF7, 0, 0x08);
    ASSERT_EQ(Ef9345ShownMode(m.ef9345), kMode40TwoByte);
    for (int col = 0; col < 40; ++col) {
        Word(8, col, 0x03, 'a');  // yellow on the latched background
        Word(9, col, 0x03, 'a');
    }
    // 0xD3 has bit 7 set, which picks set 2 and makes bits 4-6 the background (5); the low bits
    // give foreground 3.
    Word(8, 5, 0xD3, 'b');        // second set bit: background 5 latched from here
    Word(8, 10, 0x06, 0x84);      // delimiter: underline from here on, solid cyan block
    Word(8, 20, 0x43, 'c');       // negative
    RenderLine(m.ef9345, Output(), 1);
    RenderLine(m.ef9345, Output(), 2);
    const uint32_t yellow = kColour[3];
    for (int col = 0; col < 40; ++col) {
        SCOPED_TRACE(col);
        // The latch outlasts the delimiter at column 10, whose E byte 0x06 has bit 7 clear.
        uint32_t bg = col >= 5 ? kColour[5] : kColour[0];
        if (col == 5) {
            EXPECT_EQ(Cell40(6, 2, yellow, bg), Expected(m.ef9345.setTable[2], 'b'));
        } else if (col == 10) {
            EXPECT_TRUE(CellIs(11, 2, kColour[6]));
        } else {
            std::vector<std::string> want = Expected(characterRom, col == 20 ? 'c' : 'a');
            if (col > 10) want[9] = std::string(8, 'f');
            // The negative cell swaps its colours after the underline is applied, so row 9 is
            // solid in the background colour. Passing the colours swapped to Cell40 expresses
            // that.
            if (col == 20)
                EXPECT_EQ(Cell40(21, 2, bg, yellow), want);
            else
                EXPECT_EQ(Cell40(col + 1, 2, yellow, bg), want);
        }
        // The next row starts clear: no underline, background 0.
        EXPECT_EQ(Cell40(col + 1, 3, yellow, kColour[0]), Expected(characterRom, 'a'));
    }
}

TEST_F(Ef9345Render, TwoByteDelimiterAtColumnZeroAndConceal) {
    // PAT bit 3 allows concealing; without it the conceal bit of a delimiter has no visible
    // effect.
    SetIndirect(0, 0x00, 0xFF, 0, 0x08);  // conceal enabled
    Word(8, 0, 0xA1, 0x81);  // delimiter (conceal) with background 2 latched
    Word(8, 1, 0x04, 'x');
    Word(8, 2, 0x04, 0x80);  // delimiter clearing the conceal
    Word(8, 3, 0x04, 'x');
    RenderLine(m.ef9345, Output(), 1);
    EXPECT_TRUE(CellIs(1, 2, kColour[2])) << "the delimiter conceals itself too";
    EXPECT_TRUE(CellIs(2, 2, kColour[2])) << "concealed: background only";
    // The delimiter's new state already applies to its own cell, so this block appears in its
    // foreground, 4, and the character after it is visible.
    EXPECT_TRUE(CellIs(3, 2, kColour[4]));
    EXPECT_EQ(Cell40(4, 2, kColour[4], kColour[2]), Expected(characterRom, 'x'));
}

TEST_F(Ef9345Render, EightyColumnText) {
    SetIndirect(0xC0, 0x04, 0x47, 0x21, 0x08);  // margin blue; inks: DOR low 1 red, high 2 green
    ASSERT_EQ(Ef9345ShownMode(m.ef9345), kMode80Column);
    ASSERT_EQ(m.ef9345.dotWidth, 2);
    struct Case {
        uint8_t code;
        int attribute;
        int blink;
        int ink, paper;
        bool underline;
    };
    // Attribute bit 0 chooses the ink from the low or high half of DOR, bit 1 underlines, bit 2
    // flashes and bit 3 is negative. The paper is the margin colour. Attribute 0x8 thus gives 4 on
    // 1, and 0xF in phase 1 has ink equal to paper, which hides the underline as well.
    const Case kCases[] = {
        {'A', 0x1, 0, 2, 4, false}, {'A', 0x0, 0, 1, 4, false}, {'B', 0x3, 0, 2, 4, true},
        {'C', 0x8, 0, 4, 1, false}, {'D', 0x4, 0, 1, 4, false}, {'D', 0x4, 1, 4, 4, false},
        {'E', 0xF, 1, 4, 4, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(1, char(c.code)) + std::to_string(c.attribute) + std::to_string(c.blink));
        ClearFrame();
        m.ef9345.blinkPhase = c.blink;
        // Left character at column 3, right character at column 7.
        Word(8, 3, c.code, ' ', static_cast<uint8_t>(c.attribute << 4));
        // The left character has its code in the first byte and its attribute in the high half of
        // the third; the right one uses the second byte and the low half.
        Word(8, 7, ' ', c.code, static_cast<uint8_t>(c.attribute));
        RenderLine(m.ef9345, Output(), 1);
        // Word column c fills the 12-pixel cells 2c + 2 and 2c + 3, so the two characters are in
        // cells 8 and 17. Six dots fit, taken from bits 0-5 of the glyph byte.
        for (int cx : {2 * 3 + 2, 2 * 7 + 3})
            for (int line = 0; line < 10; ++line)
                for (int d = 0; d < 6; ++d) {
                    bool on = (GlyphRow(characterRom, c.code, line) >> d) & 1;
                    if (c.underline && line == 9) on = true;
                    ASSERT_EQ(Dot80(cx, 2, d, line), kColour[on ? c.ink : c.paper]) << cx << " " << line << "," << d;
                }
    }
    // The margin cells keep 24-pixel cells either side.
    EXPECT_TRUE(CellIs(0, 2, kColour[4]));
    EXPECT_TRUE(CellIs(41, 2, kColour[4]));
}

// A code with bit 7 set is drawn as ten blocks, two across and five down. Attribute bits 1-3 then
// supply blocks 7-9 instead of underline, flash and negative, while bit 0 still chooses the ink.
// Both attributes here are odd, so both characters use ink 6.
TEST_F(Ef9345Render, EightyColumnMosaic) {
    SetIndirect(0xC0, 0x00, 0x47, 0x60, 0x08);  // ink 0 or 6, paper 0
    // Blocks 0-6 from code bits 0-6, 7-9 from attribute bits 1-3.
    Word(8, 0, 0x80 | 0x55, 0x80 | 0x2A, 0xB5);  // left attr 0xB, right attr 0x5
    RenderLine(m.ef9345, Output(), 1);
    // Attribute 0xB has bits 1 and 3 set, which gives blocks 7 and 9; attribute 0x5 has bit 2 set,
    // which gives block 8.
    const int left = 0x55 | (0xB >> 1) << 7, right = 0x2A | (0x5 >> 1) << 7;
    const int kBlocksLeft[10] = {1, 0, 1, 0, 1, 0, 1, 1, 0, 1};
    const int kBlocksRight[10] = {0, 1, 0, 1, 0, 1, 0, 0, 1, 0};
    for (int k = 0; k < 10; ++k) {
        // Checks the written-out block tables against the bytes stored above, so that the two
        // can't drift apart unnoticed.
        ASSERT_EQ((left >> k) & 1, kBlocksLeft[k]);
        ASSERT_EQ((right >> k) & 1, kBlocksRight[k]);
    }
    for (int line = 0; line < 10; ++line)
        for (int d = 0; d < 6; ++d) {
            int k = (line / 2) * 2 + d / 3;
            EXPECT_EQ(Dot80(2, 2, d, line), kColour[kBlocksLeft[k] ? 6 : 0]) << line << "," << d;
            EXPECT_EQ(Dot80(3, 2, d, line), kColour[kBlocksRight[k] ? 6 : 0]) << line << "," << d;
        }
}

TEST_F(Ef9345Render, EightyColumnCellsFollowEverythingTheirDotsComeFrom) {
    // A cell plotted again with what it showed is skipped before its dots
    // are made: after each change, the next picture must be the one drawn
    // from nothing.
    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    const Change kChanges[] = {
        {"nothing", [] {}},
        {"blink phase", [this] { m.ef9345.blinkPhase = 1 - m.ef9345.blinkPhase; }},
        {"blink allowed", [this] { m.ef9345.pat ^= 0x40; }},
        {"inks", [this] { SetIndirect(0xC0, 0x04, 0x47, 0x53, 0x08); }},
        {"paper", [this] { SetIndirect(0xC0, 0x06, 0x47, 0x21, 0x08); }},
        {"a code", [this] { m.ef9345.memory[64 * 9 + 5] = 'Z'; }},
        {"a mosaic code", [this] { m.ef9345.memory[64 * 10 + 0x800 + 2] = 0x80 | 0x33; }},
        {"an attribute", [this] { m.ef9345.memory[64 * 9 + 6 + 0x1000] = 0x4A; }},
        {"the palette", [this] { screen.palette[2] = 0x123456; }},
        {"a 40-column picture between",
         [this] {
             SetIndirect(0x00, 0x04, 0x47, 0x21, 0x08);
             Picture();
             SetIndirect(0xC0, 0x04, 0x47, 0x21, 0x08);
         }},
        {"the buffer written over", [this] { screen.pixels[20 * kFrameWidth + 12 * 12] = kUnwritten; }},
    };
    for (const Change& c : kChanges) {
        SCOPED_TRACE(c.name);
        // Undoes the palette change of an earlier case. The forget that follows makes the first
        // picture independent of the cases before it.
        BuildPalette(screen);
        FrameBufferForget(screen);
        SetIndirect(0xC0, 0x04, 0x47, 0x21, 0x08);
        m.ef9345.blinkPhase = 0;
        for (int row = 8; row < 12; ++row)
            for (int column = 0; column < 20; ++column) {
                // Odd columns get mosaics and even ones letters on the left, so both kinds of cell
                // take part in each change.
                uint8_t left = static_cast<uint8_t>(column & 1 ? 0x80 | (row * 7 + column) : 'A' + column);
                uint8_t right = static_cast<uint8_t>('a' + row + column);
                Word(row, column, left, right, static_cast<uint8_t>(row * 16 + column));
            }
        Picture();
        c.apply();
        Picture();
        // Copied now because the reference picture is drawn into the same buffer.
        std::vector<uint32_t> again(screen.pixels, screen.pixels + kFrameWidth * kFrameHeight);
        // Forgetting and clearing make the next picture a full redraw, which serves as the
        // reference.
        FrameBufferForget(screen);
        ClearFrame();
        Picture();
        EXPECT_TRUE(std::equal(again.begin(), again.end(), screen.pixels));
    }
}

TEST_F(Ef9345Render, FortyColumnCellsFollowEverythingTheirDotsComeFrom) {
    // A 40-column cell plotted again with what it showed is skipped before
    // its dots are made: after each change, the next picture must be the one
    // drawn from nothing, and a change that shows must change the picture.
    // Glyph sets in memory: set 8 at 0x1800, quadrichrome set 4 at 0x2000.
    struct Change {
        const char* name;
        bool twoByte;
        // Whether the change has to alter the picture. Without this check a change that did
        // nothing visible would pass, even if the skipping overlooked it.
        bool shows;
        std::function<void()> apply;
    };
    // These return references to the first, second and third byte of a word, so that a change can
    // be written as an assignment. In the two-byte cases the first is E and the second K.
    auto e = [this](int row, int column) -> uint8_t& { return m.ef9345.memory[column + 64 * row]; };
    auto b = [this](int row, int column) -> uint8_t& { return m.ef9345.memory[0x800 + column + 64 * row]; };
    auto a = [this](int row, int column) -> uint8_t& { return m.ef9345.memory[0x1000 + column + 64 * row]; };
    // 0x1800 is where set 8 lies while the low bits of DOR are 3, as set up below.
    auto set8 = [this](int code, int row) -> uint8_t& {
        return m.ef9345.memory[0x1800 + (code >> 2) * 64 + row * 4 + (code & 3)];
    };
    const uint8_t kPat3 = 0x4F, kPat2 = 0xCF;  // flash and conceal allowed, every row on
    // The quadrichrome glyph at row 8, column 9 has code 7, so its row r is at 0x2000 + 1 * 64 + r
    // * 4 + 3. In three-byte cases the changes build on the special cells written in the loop
    // below, so moving those cells can turn a change into one that doesn't show.
    const Change kChanges[] = {
        {"nothing", false, false, [] {}},
        {"a code", false, true, [&] { e(9, 5) = 'Z'; }},
        {"a set", false, true, [&] { b(9, 1) = 0x30; }},
        {"the insert bit", false, true, [&] { b(9, 2) = 0x01; }},
        {"the double height bit", false, true, [&] { b(9, 3) = 0x02; }},
        {"the conceal bit", false, true, [&] { b(9, 4) = 0x04; }},
        {"the double width bit", false, true, [&] { b(9, 6) = 0x08; }},
        {"the underline bit", false, true, [&] { b(9, 7) = 0x10; }},
        {"the background", false, true, [&] { a(9, 8) ^= 0x04; }},
        {"the foreground", false, true, [&] { a(9, 9) ^= 0x40; }},
        {"the flash bit", false, true, [&] { a(9, 14) |= 0x08; }},
        {"the negative bit", false, true, [&] { a(9, 12) |= 0x80; }},
        {"the blink phase", false, true, [this] { m.ef9345.blinkPhase = 0; }},
        {"flash allowed", false, true, [this] { m.ef9345.pat ^= 0x40; }},
        {"conceal allowed", false, true, [this] { m.ef9345.pat ^= 0x08; }},
        {"the insert marking", false, true, [this] { m.ef9345.pat ^= 0x30; }},
        {"the cursor moved", false, true, [this] { m.ef9345.reg[7] = 7; }},
        {"the cursor form", false, true, [this] { m.ef9345.mat = (m.ef9345.mat & 0x0F) | 0x70; }},
        {"the margin colour", false, true, [&] { SetIndirect(0x00, 0x62, kPat3, 0x23, 0x08); }},
        {"F1 held", false, true, [this] { runOptions.f1Held = true; }},
        {"the palette", false, true, [this] { screen.palette[3] = 0x123456; }},
        {"row 0 of a redefined glyph", false, true, [&] { set8(5, 0) ^= 0xFF; }},
        {"row 3 of a redefined glyph", false, true, [&] { set8(5, 3) ^= 0xFF; }},
        {"row 9 of a redefined glyph", false, true, [&] { set8(5, 9) ^= 0xFF; }},
        {"the glyph sets moved", false, true, [&] { SetIndirect(0x00, 0x64, kPat3, 0x24, 0x08); }},
        // Each of the four colours alone: bits 1, 3, 4, 6 set.
        {"quadrichrome colour 0", false, true, [&] { a(8, 9) = 0x59; }},
        {"quadrichrome colour 1", false, true, [&] { a(8, 9) = 0x56; }},
        {"quadrichrome colour 2", false, true, [&] { a(8, 9) = 0x6A; }},
        {"quadrichrome colour 3", false, true, [&] { a(8, 9) = 0x9A; }},
        {"row 2 of a quadrichrome glyph", false, true, [this] { m.ef9345.memory[0x2000 + 1 * 64 + 2 * 4 + 3] ^= 0x3C; }},
        {"row 9 of a quadrichrome glyph", false, true, [this] { m.ef9345.memory[0x2000 + 1 * 64 + 9 * 4 + 3] ^= 0x3C; }},
        {"quadrichrome double height", false, true, [&] { b(8, 9) |= 0x02; }},
        {"scrolled", false, true, [&] { SetIndirect(0x00, 0x64, kPat3, 0x23, 0x09); }},
        {"an 80-column picture between", false, false,
         [&] {
             SetIndirect(0xC0, 0x64, kPat3, 0x23, 0x08);
             Picture();
             SetIndirect(0x00, 0x64, kPat3, 0x23, 0x08);
         }},
        {"the buffer written over", false, false, [this] { screen.pixels[20 * kFrameWidth + 3 * 24] = kUnwritten; }},
        {"nothing", true, false, [] {}},
        {"a code", true, true, [&] { b(9, 4) = 'Z'; }},
        {"the foreground", true, true, [&] { e(9, 6) ^= 0x03; }},
        {"the flash bit", true, true, [&] { e(9, 7) |= 0x08; }},
        {"the negative bit", true, true, [&] { e(9, 11) |= 0x40; }},
        {"the double width bit", true, true, [&] { e(9, 9) |= 0x20; }},
        {"the double height bit", true, true, [&] { e(9, 10) |= 0x10; }},
        {"the latched background", true, true, [&] { e(10, 0) = 0xD2; }},
        {"a delimiter's underline", true, true, [&] { b(11, 2) = 0x84; }},
        {"a delimiter's conceal", true, true, [&] { b(8, 3) ^= 0x01; }},
        {"a delimiter's insert", true, true, [&] { b(11, 5) = 0x82; }},
        {"a redefined glyph", true, true, [&] { set8(0x25, 5) ^= 0x5A; }},
        {"the blink phase", true, true, [this] { m.ef9345.blinkPhase = 0; }},
        {"the cursor moved", true, true, [this] { m.ef9345.reg[7] = 9; }},
    };
    for (const Change& c : kChanges) {
        SCOPED_TRACE(std::string(c.twoByte ? "two bytes: " : "three bytes: ") + c.name);
        Ef9345Reset(m.ef9345);
        runOptions.f1Held = false;
        BuildPalette(screen);
        TagInsertMark();
        FrameBufferForget(screen);
        std::memset(m.ef9345.sizeState, 0, sizeof m.ef9345.sizeState);
        // Fills both glyph sets with varied bytes. They start right after the three planes, which
        // end at 0x17FF, so no character word is overwritten.
        for (int i = 0x1800; i < 0x2800; ++i) m.ef9345.memory[i] = static_cast<uint8_t>(i * 37 + (i >> 7));
        for (int row = 8; row < 12; ++row)
            for (int column = 0; column < 20; ++column) {
                // The background lies one to three places after the foreground, modulo 8, so the
                // two always differ and a three-byte glyph is visible. Column 6, row 8 has
                // foreground 7 and background (7 + 1 + 2) & 7 = 2.
                int fg = column % 7 + 1, bg = (fg + 1 + row % 3) & 7;
                uint8_t code = static_cast<uint8_t>('A' + (row * 3 + column) % 26);
                // Column 0 sets bit 7 of E to latch a background for the row; the other columns
                // supply just a foreground.
                if (c.twoByte)
                    Word(row, column, static_cast<uint8_t>(column == 0 ? 0x80 | bg << 4 | fg : fg), code);
                else
                    Word(row, column, code, 0x00, static_cast<uint8_t>(fg << 4 | bg));
            }
        if (c.twoByte) {
            b(8, 3) = 0x85;  // conceal and underline from here on
            b(9, 5) = 0x80 | 0x25;  // set 8
            e(10, 12) |= 0x08;      // flash
        } else {
            a(8, 2) |= 0x08;
            b(8, 3) = 0x04;
            a(8, 4) |= 0x80;
            b(8, 5) = 0x01;
            b(8, 6) = 0x10;
            Word(8, 7, 0x61, 0x50, 0x35);  // accented set
            Word(8, 8, 0x05, 0x80, 0x71);  // set 8
            Word(8, 9, 0x07, 0xE0, 0x5A);  // quadrichrome, set 4
            b(9, 10) = 0x08;
            b(9, 13) = 0x02;
            b(10, 16) = 0x0A;
        }
        SetIndirect(0x00, 0x64, c.twoByte ? kPat2 : kPat3, 0x23, 0x08);  // blinking complement cursor
        m.ef9345.reg[6] = 10;
        m.ef9345.reg[7] = 4;
        // The phase in which the blinking cursor is visible and flashing text hidden, so that
        // moving the cursor or changing the phase shows.
        m.ef9345.blinkPhase = 1;
        Picture();
        std::vector<uint32_t> before(screen.pixels, screen.pixels + kFrameWidth * kFrameHeight);
        c.apply();
        Picture();
        std::vector<uint32_t> again(screen.pixels, screen.pixels + kFrameWidth * kFrameHeight);
        FrameBufferForget(screen);
        ClearFrame();
        Picture();
        auto diff = std::mismatch(again.begin(), again.end(), screen.pixels);
        // The offset divided by kFrameWidth gives the line and the remainder the column of the
        // first wrong pixel.
        EXPECT_TRUE(diff.first == again.end()) << "first difference at pixel " << diff.first - again.begin();
        EXPECT_EQ(again != before, c.shows);
    }
}

TEST_F(Ef9345Render, FetchesPastTheMemoryWrapToFourteenBits) {
    // Origin 0x7000 (ROR bits 5-7) and row 31: screen row 24 reads memory
    // row 30, i.e. 0x7000 + 30 x 64 = 0x7780, wrapped to 0x3780.
    SetIndirect(0, 0, 0x77, 0, 0xFF);
    // The full origin, before any wrap; the wrap to 14 bits applies to the address of each fetch.
    EXPECT_EQ(m.ef9345.displayOrigin, 0x7000);
    m.ef9345.memory[0x3780] = 'G';
    m.ef9345.memory[(0x7780 + 0x800) & 0x3FFF] = 0x00;
    // Each byte wraps by itself: the first is at 0x3780, the second at 0x3F80, and the third
    // passes the end and comes back to 0x0780.
    m.ef9345.memory[(0x7780 + 0x1000) & 0x3FFF] = 0x52;
    Picture();
    EXPECT_EQ(Cell40(1, 25, kColour[5], kColour[2]), Expected(characterRom, 'G'));
    // The same in 80 columns and in the two-byte mode draw without leaving memory.
    for (uint8_t tgs : {0xC0, 0x00}) {
        SetIndirect(tgs, 0, tgs ? 0x77 : 0xF7, 0, 0xFF);
        Picture();
    }
}

TEST_F(Ef9345Render, SkippedPicturesLeaveTheSameStateAsDrawnOnes) {
    // A busy screen whose drawing depends on state carried between rows and
    // pictures: double sizes, two-byte delimiters, blink phases.
    auto fill = [this] {
        // Fills every row, because the modes below use different origins and a scrolled picture
        // starts elsewhere in memory.
        for (int row = 0; row < 32; ++row)
            for (int col = 0; col < 40; ++col) {
                uint8_t v = static_cast<uint8_t>(row * 40 + col);
                Word(row, col, static_cast<uint8_t>(v * 37 + 0x20), static_cast<uint8_t>(v * 13),
                     static_cast<uint8_t>(v * 29));
            }
    };
    struct Mode {
        uint8_t tgs, pat, ror;
    };
    for (Mode mode : {Mode{0x00, 0x7F, 0x08}, Mode{0x00, 0xFF, 0x08}, Mode{0xC0, 0x7F, 0x08},
                      Mode{0x00, 0x7F, 0x15}, Mode{0x00, 0xFF, 0x15}}) {
        SCOPED_TRACE(int(mode.tgs) * 65536 + mode.pat * 256 + mode.ror);
        std::vector<uint32_t> reference;
        // afterSkipped keeps the state of the drawing run after picture 2, for comparison once the
        // other run has skipped its first three pictures. drawnState is the drawing run's state at
        // the very end.
        Ef9345State drawnState{}, afterSkipped{};
        for (bool skip : {false, true}) {
            Ef9345Reset(m.ef9345);
            // Not reset by Ef9345Reset: start both runs alike.
            m.ef9345.blinkPhase = 0;
            std::memset(m.ef9345.sizeState, 0, sizeof m.ef9345.sizeState);
            m.ef9345.latchedBackground = 0;
            m.ef9345.serialConceal = m.ef9345.serialInsert = m.ef9345.serialUnderline = false;
            ClearFrame();
            fill();
            SetIndirect(mode.tgs, 0x43, mode.pat, 0x21, mode.ror);
            for (int picture = 0; picture < 4; ++picture) {
                // The skipping run has no screen for pictures 0-2 and draws the last one. That
                // picture can match only if the skipped ones carried the row state along.
                runOptions.screen = skip && picture < 3 ? nullptr : &screen;
                // Both runs toggle the blink before picture 2, so the change of phase falls among
                // the skipped pictures.
                if (picture == 2) Ef9345ToggleBlink(m.ef9345);
                Picture();
                if (picture == 2) {
                    if (!skip) afterSkipped = m.ef9345;
                    EXPECT_EQ(std::memcmp(afterSkipped.sizeState, m.ef9345.sizeState, sizeof m.ef9345.sizeState), 0);
                    EXPECT_EQ(afterSkipped.latchedBackground, m.ef9345.latchedBackground);
                    EXPECT_EQ(afterSkipped.serialConceal, m.ef9345.serialConceal);
                    EXPECT_EQ(afterSkipped.serialInsert, m.ef9345.serialInsert);
                    EXPECT_EQ(afterSkipped.serialUnderline, m.ef9345.serialUnderline);
                    EXPECT_EQ(afterSkipped.cellMask, m.ef9345.cellMask);
                    EXPECT_EQ(m.ef9345.busyCycles, kEf9345SlotBusyCycles);
                    EXPECT_TRUE(m.ef9345.slotFlag);
                }
            }
            if (!skip) {
                // Saved here because the second run clears the same buffer.
                reference.assign(screen.pixels, screen.pixels + kFrameWidth * kFrameHeight);
                drawnState = m.ef9345;
            }
        }
        auto diff = std::mismatch(reference.begin(), reference.end(), screen.pixels);
        EXPECT_TRUE(diff.first == reference.end()) << "first difference at pixel " << diff.first - reference.begin();
        EXPECT_EQ(std::memcmp(drawnState.sizeState, m.ef9345.sizeState, sizeof m.ef9345.sizeState), 0);
        EXPECT_EQ(drawnState.latchedBackground, m.ef9345.latchedBackground);
        EXPECT_EQ(drawnState.serialUnderline, m.ef9345.serialUnderline);
    }
}

TEST_F(Ef9345Render, SkipSwitchWritesNoPixelButKeepsRowState) {
    SetIndirect(0, 0x02, 0xFF, 0, 0x08);
    Word(8, 0, 0xD0, 0x85);  // delimiter with background latch
    runOptions.screen = nullptr;
    Picture();
    for (uint32_t p : screen.pixels) ASSERT_EQ(p, kUnwritten);
    // Time is charged for a slot whether or not it is drawn, so a program that watches the chip
    // runs alike in both cases.
    EXPECT_EQ(m.ef9345.busyCycles, kEf9345SlotBusyCycles);
    // A refresh given the presenter draws into it, in the machine's colours.
    std::memcpy(m.palette, screen.palette, sizeof m.palette);
    // Brings its own options, since the fixture's runOptions still has no screen.
    RefreshScreen(m, RunOptions{&screen, false});
    // Cell (0, 0) is margin, so green shows that the picture was drawn with the MAT colour 2.
    EXPECT_TRUE(CellIs(0, 0, kColour[2]));
}

TEST_F(Ef9345Render, ShownRowDescribesWhatIsDisplayed) {
    Ef9345ShownCell cells[80];
    // Three-byte mode.
    SetIndirect(0, 0, 0x05, 0, 0x08);
    Word(8, 0, 'K', 0x3B, 0xF1);
    Word(0, 2, 'S', 0xC0, 0x00);
    // A row whose region is off has no characters, so the count is 0 even though its memory holds
    // a word.
    ASSERT_EQ(Ef9345ShownRow(m.ef9345, 1, cells), 0) << "rows 1-11 are off";
    ASSERT_EQ(Ef9345ShownRow(m.ef9345, 12, cells), 40);
    ASSERT_EQ(Ef9345ShownRow(m.ef9345, 0, cells), 40);
    EXPECT_EQ(cells[2].code, 'S');
    // The second byte 0xC0 marks a quadrichrome cell, which is reported as mosaic.
    EXPECT_TRUE(cells[2].mosaic);
    SetIndirect(0, 0, 0x07, 0, 0x08);
    ASSERT_EQ(Ef9345ShownRow(m.ef9345, 1, cells), 40);
    EXPECT_EQ(cells[0].code, 'K');
    EXPECT_EQ(cells[0].set, 3);
    // The colours are reported as stored in 0xF1, 7 on 1, with the negative flag beside them and
    // not yet applied.
    EXPECT_EQ(cells[0].foreground, 7);
    EXPECT_EQ(cells[0].background, 1);
    EXPECT_TRUE(cells[0].insert && cells[0].doubleHeight && cells[0].doubleWidth && cells[0].negative);
    // Bit 4 of 0x3B is set, yet it counts towards set 3 and is not an underline.
    EXPECT_FALSE(cells[0].conceal || cells[0].flash || cells[0].underline);
    // Two-byte mode: the latched background and delimiters along the row.
    SetIndirect(0, 0, 0x87, 0, 0x08);
    Word(8, 0, 0x02, 'a');
    // 0xC1 latches background 4 and selects set 2. Column 3 later reports the same background
    // although its own word doesn't set one.
    Word(8, 1, 0xC1, 'b');
    Word(8, 2, 0x05, 0x84);
    Word(8, 3, 0x05, 'c');
    ASSERT_EQ(Ef9345ShownRow(m.ef9345, 1, cells), 40);
    EXPECT_EQ(cells[0].background, 0);
    EXPECT_EQ(cells[1].set, 2);
    EXPECT_EQ(cells[1].background, 4);
    EXPECT_TRUE(cells[2].delimiter);
    EXPECT_EQ(cells[3].code, 'c');
    EXPECT_EQ(cells[3].background, 4);
    EXPECT_TRUE(cells[3].underline);
    EXPECT_FALSE(cells[1].underline);
    // 80 columns: two characters per word.
    SetIndirect(0xC0, 0x03, 0x07, 0x52, 0x08);
    // 0x92 gives the left character attribute 9, negative with ink 5 from the high half of DOR,
    // and the right one attribute 2, underline with ink 2 from the low half.
    Word(8, 0, 'L', 0x80 | 'R', 0x92);
    ASSERT_EQ(Ef9345ShownRow(m.ef9345, 1, cells), 80);
    EXPECT_EQ(cells[0].code, 'L');
    EXPECT_FALSE(cells[0].mosaic);
    EXPECT_EQ(cells[0].foreground, 5);
    EXPECT_TRUE(cells[0].negative);
    EXPECT_EQ(cells[1].code, 'R');
    EXPECT_TRUE(cells[1].mosaic);
    EXPECT_EQ(cells[1].foreground, 2);
    EXPECT_EQ(cells[1].background, 3);
    EXPECT_TRUE(cells[1].underline);
    // Reading changed nothing.
    EXPECT_EQ(m.ef9345.busyCycles, 0);
    // The last text row is 24, so row 25 reports no cells although all regions are on.
    EXPECT_EQ(Ef9345ShownRow(m.ef9345, 25, cells), 0);
}

// The mode number is TGS bits 6-7 plus 4 for PAT bit 7, so TGS 0xC0 with PAT 0x80 is 7. Modes 0, 3
// and 4 install a drawer with its dot width; the others keep the pair that was in force.
TEST_F(Ef9345Render, SelectModeFromTgsAndPat) {
    struct Case {
        uint8_t tgs, pat;
        Ef9345CellDrawer before, after;
        int dotWidth;
    };
    const Case kCases[] = {
        {0x00, 0x00, DrawCell80Column, DrawCell3Byte, 3},   // mode 0
        {0x00, 0x80, DrawCell3Byte, DrawCell2Byte, 3},      // mode 4
        {0xC0, 0x00, DrawCell3Byte, DrawCell80Column, 2},   // mode 3
        {0x40, 0x00, DrawCell80Column, DrawCell80Column, 2},  // 1: kept
        {0x80, 0x00, DrawCell2Byte, DrawCell2Byte, 3},      // 2: kept
        {0x40, 0x80, DrawCell80Column, DrawCell80Column, 2},  // 5: kept
        {0x80, 0x80, DrawCell3Byte, DrawCell3Byte, 3},      // 6: kept
        {0xC0, 0x80, DrawCell2Byte, DrawCell2Byte, 3},      // 7: kept
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(int(c.tgs) * 256 + c.pat);
        // Stands in for an earlier mode choice, with drawer and dot width set as a matching pair.
        // For modes 0, 3 and 4 it differs from the expected result, so an update that didn't
        // happen would show.
        m.ef9345.cellDrawer = c.before;
        m.ef9345.dotWidth = c.before == DrawCell80Column ? 2 : 3;
        SetIndirect(c.tgs, 0x02, c.pat, 0, 0x08);
        EXPECT_EQ(m.ef9345.cellDrawer, c.after);
        EXPECT_EQ(m.ef9345.dotWidth, c.dotWidth);
        // The margin is refilled even in the modes that keep their drawer. The bytes are colour
        // numbers, here the 2 from MAT.
        for (uint8_t v : m.ef9345.marginCell) ASSERT_EQ(v, 2);
    }
}

TEST_F(Ef9345Render, GlyphSetsInMemoryFollowDor) {
    // Sets 8/9 at (DOR bits 0-2) x 0x800, 10 at (DOR bits 4-5) x 0x1000, 11
    // 0x800 above it, 12-15 (quadrichrome only) at 0.
    struct Case {
        uint8_t dor;
        int set, base;
    };
    const Case kCases[] = {{0x05, 8, 0x2800}, {0x07, 9, 0x3800}, {0x20, 10, 0x2000},
                           {0x30, 11, 0x3800}, {0x13, 10, 0x1000}, {0x00, 11, 0x0800}};
    for (const Case& c : kCases) {
        SetIndirect(0, 0, 0x77, c.dor, 0x08);
        // The base depends only on the bits that belong to the set: DOR 0x13 puts set 10 at 0x1000
        // whatever its low bits are.
        EXPECT_EQ(m.ef9345.setTable[c.set], m.ef9345.memory + c.base) << c.set;
        for (int k = 12; k < 16; ++k) EXPECT_EQ(m.ef9345.setTable[k], m.ef9345.memory);
    }
    // Drawn: a glyph written into memory set 8 shows through B = 0x80
    // (three bytes) and through K bit 7 (two bytes).
    SetIndirect(0, 0, 0x77, 0x05, 0x08);
    const int code = 0x2A;
    // The cast drops the bits shifted past bit 7, so the rows repeat 0x81, 0x02, 0x04, 0x08.
    for (int r = 0; r < 10; ++r) m.ef9345.memory[0x2800 + (code >> 2) * 64 + r * 4 + (code & 3)] = static_cast<uint8_t>(0x81 << (r % 4));
    Word(8, 0, code, 0x80, 0x70);
    RenderLine(m.ef9345, Output(), 1);
    EXPECT_EQ(Cell40(1, 2, kColour[7], kColour[0]), Expected(m.ef9345.memory + 0x2800, code));
    SetIndirect(0, 0, 0xF7, 0x05, 0x08);
    // The code moves into the second byte, with bit 7 choosing set 8, and 0x07 gives a white
    // foreground. The background is 0 because nothing has latched another one in this row.
    Word(8, 0, 0x07, 0x80 | code);
    RenderLine(m.ef9345, Output(), 1);
    EXPECT_EQ(Cell40(1, 2, kColour[7], kColour[0]), Expected(m.ef9345.memory + 0x2800, code));
}

}  // namespace
