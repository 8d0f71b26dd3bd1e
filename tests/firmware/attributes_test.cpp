// Double size, block graphics and colours of printed characters.
#include <set>

#include "core/host/frame_buffer.h"
#include "core/machine/machine.h"
#include "tests/firmware/headless_run.h"
#include "tests/support/machine_record.h"

namespace {

std::string Code(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

// SETSIZE 1, "AB", SETSIZE 0, "C", CR LF, mosaic FFh, SETCOLOR 1 on 3, "X",
// SETCOLOR 7 on 4, RET.
const std::string kProgram = Code({0x3E, 0x01, 0xCD, 0xA9, 0x00, 0x3E, 0x41, 0xCD, 0x70, 0x00, 0x3E, 0x42, 0xCD,
                                   0x70, 0x00, 0x3E, 0x00, 0xCD, 0xA9, 0x00, 0x3E, 0x43, 0xCD, 0x70, 0x00, 0x3E,
                                   0x0D, 0xCD, 0x70, 0x00, 0x3E, 0x0A, 0xCD, 0x70, 0x00, 0x3E, 0xFF, 0xCD, 0x70,
                                   0x00, 0x3E, 0x01, 0x06, 0x03, 0xCD, 0x85, 0x00, 0x3E, 0x58, 0xCD, 0x70, 0x00,
                                   0x3E, 0x07, 0x06, 0x04, 0xCD, 0x85, 0x00, 0xC9});

class Attributes : public FirmwareRun {
protected:
    // The colours the picture is drawn in.
    uint32_t palette[16];

    HeadlessResult RunIt() {
        Write(dir / "prog.bin", kProgram);
        return Run("--load-bin 5000 prog.bin --type 'CALL 5000\\r' --settle 10 --screenshot shot.bmp");
    }
    // Colours of the dots of screen cell (column, row) in the 336 x 270 BMP.
    std::set<uint32_t> CellColours(int column, int row) {
        std::string bmp = Read(dir / "shot.bmp");
        std::set<uint32_t> colours;
        for (int y = 10 * (row + 1); y < 10 * (row + 2); ++y)
            for (int x = 8 * (column + 1); x < 8 * (column + 2); ++x) {
                size_t at = 54 + (static_cast<size_t>(269 - y) * 336 + x) * 4;
                uint32_t v = 0;
                for (int k = 2; k >= 0; --k) v = v << 8 | static_cast<uint8_t>(bmp.at(at + k));
                colours.insert(v);
            }
        return colours;
    }
};

TEST_F(Attributes, DoubleWidthTakesTwoColumns) {
    HeadlessResult r = RunIt();
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(r.rows[5], "A B C");  // each wide letter's right half reads as a space
}

TEST_F(Attributes, CodesFromEightyHexAreBlockGraphics) {
    HeadlessResult r = RunIt();
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(r.rows[6].substr(0, 4), "\u2588X");
}

TEST_F(Attributes, InkAndPaperColourTheFollowingCharacters) {
    HeadlessResult r = RunIt();
    ASSERT_EQ(r.status, 0) << Screen(r);
    StandardPalette(palette);
    EXPECT_EQ(CellColours(1, 6), (std::set<uint32_t>{palette[1], palette[3]}));  // red X on yellow
    EXPECT_EQ(CellColours(0, 5), (std::set<uint32_t>{palette[7], palette[4]}));  // white on blue
}

// Dot rows of screen column `column`, rows `row` and `row` + 1, that hold ink.
int InkRows(const std::string& bmp, int column, int row, uint32_t ink) {
    int lit = 0;
    for (int y = 10 * (row + 1); y < 10 * (row + 3); ++y) {
        bool any = false;
        for (int x = 8 * (column + 1); x < 8 * (column + 2); ++x) {
            size_t at = 54 + (static_cast<size_t>(269 - y) * 336 + x) * 4;
            uint32_t v = 0;
            for (int k = 2; k >= 0; --k) v = v << 8 | static_cast<uint8_t>(bmp.at(at + k));
            any = any || v == ink;
        }
        lit += any;
    }
    return lit;
}

TEST_F(Attributes, DoubleHeightFillsTheCellBelow) {
    // SETSIZE 2, "H", SETSIZE 0, "H", CR, LF, LF, RET.
    Write(dir / "prog.bin", Code({0x3E, 0x02, 0xCD, 0xA9, 0x00, 0x3E, 0x48, 0xCD, 0x70, 0x00, 0x3E, 0x00, 0xCD,
                                  0xA9, 0x00, 0x3E, 0x48, 0xCD, 0x70, 0x00, 0x3E, 0x0D, 0xCD, 0x70, 0x00, 0x3E,
                                  0x0A, 0xCD, 0x70, 0x00, 0x3E, 0x0A, 0xCD, 0x70, 0x00, 0xC9}));
    HeadlessResult r = Run("--load-bin 5000 prog.bin --type 'CALL 5000\\r' --settle 10 --screenshot shot.bmp");
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(r.rows[7], "Ok");  // the prompt below the two rows
    StandardPalette(palette);
    std::string bmp = Read(dir / "shot.bmp");
    int tall = InkRows(bmp, 0, 5, palette[7]);
    int normal = InkRows(bmp, 1, 5, palette[7]);
    EXPECT_GT(normal, 0);
    EXPECT_GE(tall, 2 * normal - 1);
}

// The cursor: the EF9345's flashing complement in 40 columns (shown in the
// second half of each second), an inverted cell in 80. On an empty cell it
// fills the whole cell with one colour.
struct CursorCase {
    const char* typed;
    const char* keys;  // extra arguments
    int row;
    int column;
    int width;   // picture width in dots
    int origin;  // first dot of column 0
    int cell;    // dots per cell
    int colour;  // palette index of the cursor cell
};

class Cursor : public Attributes, public testing::WithParamInterface<CursorCase> {};

TEST_P(Cursor, StandsAfterTheTypedText) {
    const CursorCase& c = GetParam();
    HeadlessResult r =
        Run(std::string("--type '") + c.typed + "' " + c.keys + " --seconds 0.7 --screenshot shot.bmp");
    ASSERT_EQ(r.status, 0) << Screen(r);
    StandardPalette(palette);
    std::string bmp = Read(dir / "shot.bmp");
    ASSERT_EQ(bmp.size(), 54u + static_cast<size_t>(c.width) * 270 * 4);
    // Cells of the whole screen filled with the cursor colour, as row * 100 + column.
    std::vector<int> cursorCells;
    for (int cellRow = 0; cellRow < 25; ++cellRow)
    for (int column = 0; (column + 1) * c.cell + c.origin <= c.width - c.origin; ++column) {
        bool all = true;
        for (int y = 10 * (cellRow + 1); y < 10 * (cellRow + 2) && all; ++y)
            for (int x = c.origin + c.cell * column; x < c.origin + c.cell * (column + 1) && all; ++x) {
                size_t at = 54 + (static_cast<size_t>(269 - y) * c.width + x) * 4;
                uint32_t v = 0;
                for (int k = 2; k >= 0; --k) v = v << 8 | static_cast<uint8_t>(bmp.at(at + k));
                all = v == palette[c.colour];
            }
        if (all) cursorCells.push_back(cellRow * 100 + column);
    }
    EXPECT_EQ(cursorCells, std::vector<int>{c.row * 100 + c.column});
}

INSTANTIATE_TEST_SUITE_P(Modes, Cursor,
                         testing::Values(CursorCase{"ABC", "", 4, 3, 336, 8, 8, 4 ^ 7},
                                         CursorCase{"SCREEN 80\\rABCDE", "", 1, 5, 504, 12, 6, 7},
                                         // DELTA while waiting: the old cursor cell is put back.
                                         CursorCase{"SCREEN 80\\rABCDEFGHIJ", "--key DELTA@20", 4, 0, 504, 12, 6, 7}));

}  // namespace
