// The character generator image built from firmware/font and the accented
// sets derived from it at reset.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/ef9345/ef9345.h"
#include "core/machine/machine.h"
#include "tests/support/machine_record.h"

namespace {

uint8_t Row(const uint8_t* set, int code, int row) {
    return set[(code >> 2) * 64 + row * 4 + (code & 3)];
}
uint8_t RomRow(int set, int code, int row) { return Row(characterRom + set * 2048, code, row); }

TEST(CharacterRom, FirstTwoSetsAreIdentical) {
    for (int i = 0; i < 2048; ++i) ASSERT_EQ(characterRom[i], characterRom[2048 + i]) << i;
}

TEST(CharacterRom, SolidBlockAt7FOverRowsZeroToNine) {
    for (int row = 0; row < 10; ++row) EXPECT_EQ(RomRow(0, 0x7F, row), 0xFF) << row;
    // The layout: code 0x7F is the fourth glyph of the last 64-byte block.
    EXPECT_EQ(characterRom[31 * 64 + 0 * 4 + 3], 0xFF);
    EXPECT_EQ(characterRom[31 * 64 + 9 * 4 + 3], 0xFF);
}

TEST(CharacterRom, UndisplayedRowsTenToFifteenAreBlank) {
    for (int set = 0; set < 4; ++set)
        for (int code = 0; code < 128; ++code)
            for (int row = 10; row < 16; ++row)
                ASSERT_EQ(RomRow(set, code, row), 0) << set << " " << code << " " << row;
}

TEST(CharacterRom, TextGlyphsFitSixDotsAndLettersKeepDotZeroClear) {
    for (int code = 0x20; code <= 0x7E; ++code) {
        bool letterOrDigit = (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') ||
                             (code >= 'a' && code <= 'z');
        for (int row = 0; row < 10; ++row) {
            uint8_t v = RomRow(0, code, row);
            EXPECT_EQ(v & 0xC0, 0) << "code " << code << " row " << row;
            if (letterOrDigit) {
                EXPECT_EQ(v & 0x01, 0) << "code " << code << " row " << row;
            }
        }
    }
}

TEST(CharacterRom, PrintableCodesAreDrawnAndDistinct) {
    std::vector<std::string> seen;
    for (int code = 0x21; code <= 0x7E; ++code) {
        std::string g;
        for (int row = 0; row < 10; ++row) g += static_cast<char>(RomRow(0, code, row));
        EXPECT_NE(g, std::string(10, '\0')) << "code " << code << " is blank";
        for (size_t k = 0; k < seen.size(); ++k)
            EXPECT_NE(g, seen[k]) << "codes " << code << " and " << 0x21 + k << " look alike";
        seen.push_back(g);
    }
    for (int row = 0; row < 10; ++row) EXPECT_EQ(RomRow(0, 0x20, row), 0);
}

TEST(CharacterRom, LowerCaseBodiesLeaveRoomForMarks) {
    // Letters that take marks in the derived sets: nothing above row 3 or
    // below row 7, so marks on rows 1-2 and 8-9 stand clear of the letter.
    for (char c : std::string("acemnorsuvwxz")) {
        for (int row : {0, 1, 2, 8, 9}) EXPECT_EQ(RomRow(0, c, row), 0) << c << " row " << row;
        EXPECT_NE(RomRow(0, c, 3) | RomRow(0, c, 7), 0) << c;
    }
}

TEST(CharacterRom, CapitalsSitOnRowsOneToSeven) {
    for (int c = 'A'; c <= 'Z'; ++c) {
        for (int row : {0, 8, 9}) EXPECT_EQ(RomRow(0, c, row), 0) << char(c) << " row " << row;
        EXPECT_NE(RomRow(0, c, 1), 0) << char(c);
        EXPECT_NE(RomRow(0, c, 7), 0) << char(c);
    }
}

TEST(CharacterRom, FirmwareSymbolsAreDrawn) {
    // The accented letters and symbols the firmware and the keyboard
    // translation use: 0x11-0x1D.
    for (int code = 0x11; code <= 0x1D; ++code) {
        int rows = 0;
        for (int row = 0; row < 10; ++row) rows += RomRow(0, code, row) != 0;
        EXPECT_GE(rows, 5) << "code " << code;
    }
    // The accented lower-case letters carry their mark above the body
    // (rows 1-2) or, for the cedilla, below it (rows 8-9).
    for (int code : {0x11, 0x12, 0x13, 0x14, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B})
        EXPECT_NE(RomRow(0, code, 1) | RomRow(0, code, 2), 0) << code;
    EXPECT_NE(RomRow(0, 0x15, 8) | RomRow(0, 0x15, 9), 0);
}

bool Dot(int set, int code, int row, int dot) { return (RomRow(set, code, row) >> dot) & 1; }

TEST(CharacterRom, MosaicBlocksFollowCodeBits) {
    // Probe the centre of each block (row, dot); block k is code bit k.
    const int kProbe[6][2] = {{1, 1}, {1, 5}, {4, 1}, {4, 5}, {8, 1}, {8, 5}};
    for (int code = 0; code < 128; ++code)
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(Dot(2, code, kProbe[k][0], kProbe[k][1]), ((code >> k) & 1) != 0)
                << "code " << code << " block " << k;
}

TEST(CharacterRom, MosaicContiguousAndSeparatedForms) {
    // 0x3F: every dot; 0x7F: every dot but the gaps (dots 3 and 7, rows 2,
    // 6 and 9).
    for (int row = 0; row < 10; ++row) {
        EXPECT_EQ(RomRow(2, 0x3F, row), 0xFF) << row;
        bool gapRow = row == 2 || row == 6 || row == 9;
        EXPECT_EQ(RomRow(2, 0x7F, row), gapRow ? 0x00 : 0x77) << row;
        EXPECT_EQ(RomRow(2, 0x00, row), 0) << row;
        EXPECT_EQ(RomRow(2, 0x40, row), 0) << row;
    }
    // Contiguous blocks meet: top-left block 0x01 reaches dot 3 and row 2.
    EXPECT_TRUE(Dot(2, 0x01, 2, 3));
    EXPECT_FALSE(Dot(2, 0x01, 3, 0));
    EXPECT_FALSE(Dot(2, 0x41, 2, 0));
}

TEST(CharacterRom, LineDrawingSet) {
    struct Case {
        int code;
        uint8_t rows[10];
    };
    const Case kCases[] = {
        {0x00, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0x05, {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08}},  // thin up + down
        {0x0A, {0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0}},                              // thin left + right
        {0x06, {0, 0, 0, 0, 0xF8, 0x08, 0x08, 0x08, 0x08, 0x08}},              // corner right + down
        {0x09, {0x08, 0x08, 0x08, 0x08, 0x0F, 0, 0, 0, 0, 0}},                  // corner up + left
        {0x1A, {0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0}},                           // thick horizontal
        {0x25, {0x24, 0x24, 0x24, 0x24, 0x24, 0x24, 0x24, 0x24, 0x24, 0x24}},  // double vertical
        {0x3A, {0, 0, 0, 0, 0xAA, 0, 0, 0, 0, 0}},                              // dotted horizontal
        {0x43, {0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF}},                        // bar 3 rows
        {0x4A, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},  // bar 10 rows
        {0x53, {0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07}},  // left bar 3 dots
        {0x61, {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA}},  // half shade
        {0x64, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0}},                  // top half
        {0x67, {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}},  // right half
        {0x7E, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : kCases)
        for (int row = 0; row < 10; ++row)
            EXPECT_EQ(RomRow(3, c.code, row), c.rows[row]) << "code " << c.code << " row " << row;
}

TEST(AccentedSets, MarksOverTheLetters) {
    auto owned = NewMachine();
    Vg5000& m = *owned;
    Ef9345Reset(m.ef9345);
    struct Case {
        int entry, code;
        uint8_t row1, row2, row8, row9;  // bits added to the letter's rows
    };
    const Case kCases[] = {
        {4, 0x05, 0, 0, 0, 0},        {5, 0x05, 0, 0, 0, 0},        // plain e
        {4, 0x25, 0x1C, 0, 0, 0},     {5, 0x3F, 0x1C, 0, 0, 0},     // bar
        {4, 0x45, 0x10, 0x08, 0, 0},  {5, 0x41, 0x10, 0x08, 0, 0},  // acute
        {4, 0x65, 0x04, 0x08, 0, 0},  {5, 0x75, 0x04, 0x08, 0, 0},  // grave
        {6, 0x09, 0, 0, 0, 0},        {7, 0x1F, 0, 0, 0, 0},
        {6, 0x29, 0x08, 0, 0, 0},     {7, 0x2F, 0x08, 0, 0, 0},     // one dot
        {6, 0x45, 0x14, 0, 0, 0},     {7, 0x55, 0x14, 0, 0, 0},     // two dots
        {6, 0x63, 0, 0, 0x08, 0x04},  {7, 0x7F, 0, 0, 0x08, 0x04},  // cedilla
    };
    for (const Case& c : kCases) {
        int letter = 0x60 + (c.code & 0x1F);
        const uint8_t* set = m.ef9345.setTable[c.entry];
        for (int row = 0; row < 16; ++row) {
            uint8_t extra = row == 1 ? c.row1 : row == 2 ? c.row2 : row == 8 ? c.row8 : row == 9 ? c.row9 : 0;
            EXPECT_EQ(Row(set, c.code, row), RomRow(0, letter, row) | extra)
                << "entry " << c.entry << " code " << c.code << " row " << row;
        }
    }
}

TEST(AccentedSets, MarksStandClearOfVowels) {
    // An accented a, e, o, u or c keeps its letter intact and its mark apart.
    auto owned = NewMachine();
    Vg5000& m = *owned;
    Ef9345Reset(m.ef9345);
    for (char c : std::string("aeouc"))
        for (int entry = 4; entry < 8; ++entry)
            for (int kind = 0; kind < 4; ++kind) {
                int code = kind * 0x20 + (c - 0x60);
                for (int row = 3; row <= 7; ++row)
                    EXPECT_EQ(Row(m.ef9345.setTable[entry], code, row), RomRow(0, c, row));
            }
}

// Preview of the eight sets (four ROM sets, four accented sets) for a
// person to look at: build/font-preview.pgm, 2 x 4 panels of 16 x 8 glyphs.
TEST(FontPreview, WritesAllEightSets) {
    auto owned = NewMachine();
    Vg5000& m = *owned;
    Ef9345Reset(m.ef9345);
    const int kScale = 2, kCellW = 9, kCellH = 11;
    const int panelW = 16 * kCellW + 1, panelH = 8 * kCellH + 1;
    const int width = (2 * panelW + 4) * kScale, height = (4 * panelH + 6) * kScale;
    std::vector<uint8_t> image(width * height, 128);
    for (int set = 0; set < 8; ++set) {
        const uint8_t* glyphs = m.ef9345.setTable[set];
        int px = (set % 2) * (panelW + 4), py = (set / 2) * (panelH + 2);
        for (int code = 0; code < 128; ++code)
            for (int row = 0; row < 10; ++row)
                for (int dot = 0; dot < 8; ++dot) {
                    int x = px + 1 + (code % 16) * kCellW + dot;
                    int y = py + 1 + (code / 16) * kCellH + row;
                    uint8_t v = (Row(glyphs, code, row) >> dot) & 1 ? 255 : 0;
                    for (int sy = 0; sy < kScale; ++sy)
                        for (int sx = 0; sx < kScale; ++sx)
                            image[(y * kScale + sy) * width + x * kScale + sx] = v;
                }
    }
    std::string path = std::string(KORVEX_BINARY_DIR) + "/font-preview.pgm";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fprintf(f, "P5\n%d %d\n255\n", width, height);
    size_t written = std::fwrite(image.data(), 1, image.size(), f);
    std::fclose(f);
    EXPECT_EQ(written, image.size());
    // The solid block of set 0 (code 0x7F: panel 0, glyph column 15, row 7).
    int x = (1 + 15 * kCellW + 4) * kScale, y = (1 + 7 * kCellH + 5) * kScale;
    EXPECT_EQ(image[y * width + x], 255);
}

}  // namespace
