// Frame buffer, palette and the cell writers.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "core/ef9345/ef9345.h"
#include "core/host/frame_buffer.h"
#include "core/machine/machine.h"
#include "tests/support/machine_record.h"

namespace {

// The palette these tests build has only 00 or FF in each colour byte, so no plotted dot can come
// out as this value by chance.
constexpr uint32_t kUnwritten = 0xABCDEF;

class FrameBufferTest : public MachineTest {
protected:
    // The fill goes straight to the pixels, not through a plot call, so any pixel that differs
    // later was written by the code under test.
    void SetUp() override {
        BuildPalette(screen);
        for (uint32_t& p : screen.pixels) p = kUnwritten;
    }
    uint32_t Pixel(int x, int y) { return screen.pixels[y * kFrameWidth + x]; }
    int CountWritten() {
        int n = 0;
        for (uint32_t p : screen.pixels) n += p != kUnwritten;
        return n;
    }
};

// Bit 0 of an index gives red, bit 1 green and bit 2 blue: index 3 is 0xFFFF00. Entries 8 to 15
// repeat the first eight.
TEST_F(FrameBufferTest, PaletteColours) {
    const uint32_t kExpected[8] = {0x000000, 0xFF0000, 0x00FF00, 0xFFFF00,
                                   0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(screen.palette[i], kExpected[i & 7]) << i;
    EXPECT_EQ(screen.palette[9], 0xFF0000u) << "index 9 draws red, like 1";
}

// A cell is 8 dots by 10 lines at three pixels a dot, so 24 by 10. Finding 240 written pixels in
// the whole buffer shows that none fell outside it.
TEST_F(FrameBufferTest, PlotCell8WritesOnlyItsCell) {
    uint8_t white[80];
    for (uint8_t& p : white) p = 7;
    PlotCell8(screen, white, 0, 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 24; ++x) EXPECT_EQ(Pixel(x, y), 0xFFFFFFu) << x << "," << y;
    EXPECT_EQ(CountWritten(), 240);
}

TEST_F(FrameBufferTest, PlotCell8DotsAreThreePixelsWideAndHighBitsIgnored) {
    uint8_t pixels[80];
    for (int i = 0; i < 80; ++i) pixels[i] = static_cast<uint8_t>(0xF0 | (i % 8 + i / 8) % 8);
    PlotCell8(screen, pixels, 41, 26);  // last cell: buffer columns 984-1007, rows 260-269
    for (int line = 0; line < 10; ++line)
        for (int p = 0; p < 8; ++p)
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(Pixel(984 + 3 * p + k, 260 + line), screen.palette[(p + line) % 8]) << line << "," << p;
    EXPECT_EQ(CountWritten(), 240);
}

TEST_F(FrameBufferTest, PlotCell6LastCellAndDotWidth) {
    uint8_t pixels[60];
    // Colours 1 to 6 run across each line, two pixels to a dot: x = 11 falls in dot 5, colour 6.
    for (int i = 0; i < 60; ++i) pixels[i] = static_cast<uint8_t>(i % 6 + 1);
    PlotCell6(screen, pixels, 83, 26);  // the buffer's last 12 pixels of the last 10 rows
    for (int line = 0; line < 10; ++line)
        for (int x = 0; x < 12; ++x) ASSERT_EQ(Pixel(996 + x, 260 + line), screen.palette[x / 2 + 1]) << line << "," << x;
    EXPECT_EQ(CountWritten(), 120);
    // Column 2 covers x 24 to 35 and row 1 covers y 10 to 19. The checks take the first and last
    // pixel of the cell and the neighbour just outside each.
    PlotCell6(screen, pixels, 2, 1);  // 80-column text starts at pixel 24, row 10
    EXPECT_EQ(Pixel(24, 10), screen.palette[1]);
    EXPECT_EQ(Pixel(23, 10), kUnwritten);
    EXPECT_EQ(Pixel(35, 19), screen.palette[6]);
    EXPECT_EQ(Pixel(36, 19), kUnwritten);
}

// The present callback is a plain function pointer and cannot capture, so the count is kept at
// namespace scope and zeroed before use.
int presented = 0;
void CountPresent(void*) { ++presented; }

TEST_F(FrameBufferTest, RefreshScreenDrawsSlotsZeroToTwentyFourThenPresents) {
    Ef9345Reset(m.ef9345);
    // The whole picture is expected in 0x00FFFF, which is palette entry 6, the value set here.
    m.ef9345.mat = 0x06;
    Ef9345SelectMode(m.ef9345);
    presented = 0;
    HostInterface saved = host;
    host.presentFrame = CountPresent;
    RefreshScreen(m, runOptions);
    // Restored before the checks, so the counting callback is gone even if the ASSERT below ends
    // the test early.
    host = saved;
    EXPECT_EQ(presented, 1);
    EXPECT_EQ(CountWritten(), kFrameWidth * kFrameHeight);
    for (uint32_t p : screen.pixels) ASSERT_EQ(p, 0x00FFFFu);
    EXPECT_TRUE(m.ef9345.slotFlag) << "slot 25 is not part of a refresh";
}

// A cell plotted as it already stands is not written again: whatever came
// in between (another palette, 6-dot cells over the block, a buffer filled
// by other means) the pixels must still be those of the last plot.
TEST_F(FrameBufferTest, RepeatedPlotsStillShowTheLastPlot) {
    uint8_t cell[80], half[60];
    // Multiplying by 5 modulo 8 puts all eight colours on every line, so a change to any of the
    // first eight palette entries touches the cell.
    for (int i = 0; i < 80; ++i) cell[i] = static_cast<uint8_t>((i * 5 + i / 8) % 8);
    for (int i = 0; i < 60; ++i) half[i] = static_cast<uint8_t>(i % 6 + 1);
    // Compares the block at x 240, y 30 with the palette as it stands at the call. A failed ASSERT
    // leaves only this lambda, and the test carries on.
    auto check = [&](const char* what) {
        for (int line = 0; line < 10; ++line)
            for (int x = 0; x < 24; ++x)
                ASSERT_EQ(Pixel(240 + x, 30 + line), screen.palette[cell[line * 8 + x / 3] & 15])
                    << what << " " << x << "," << line;
    };
    PlotCell8(screen, cell, 10, 3);
    PlotCell8(screen, cell, 10, 3);
    check("repeated");
    // Entries 0 and 6 change here (cell[45] is (225 + 5) % 8 = 6). No palette check is called, so
    // the plot itself has to notice.
    screen.palette[cell[0]] = 0x123456;
    screen.palette[cell[45]] = 0x654321;
    PlotCell8(screen, cell, 10, 3);
    check("another palette");
    BuildPalette(screen);
    // 6-dot columns 20 and 21 start at x 240 and 252, together the same 24 pixels as 8-dot column
    // 10.
    PlotCell6(screen, half, 20, 3);
    PlotCell6(screen, half, 21, 3);
    PlotCell8(screen, cell, 10, 3);
    check("after 6-dot cells");
    // Only the right half is overwritten this time, so looking at the left half alone would
    // wrongly skip the next plot.
    PlotCell6(screen, half, 21, 3);
    PlotCell8(screen, cell, 10, 3);
    check("after the right 6-dot cell");
    for (uint32_t& p : screen.pixels) p = kUnwritten;
    PlotCell8(screen, cell, 10, 3);
    check("after a fill");
    // The same check for the narrow cell: plotted, wiped by a direct fill, then plotted again with
    // identical dots.
    PlotCell6(screen, half, 20, 3);
    for (uint32_t& p : screen.pixels) p = kUnwritten;
    PlotCell6(screen, half, 20, 3);
    for (int line = 0; line < 10; ++line)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ(Pixel(240 + x, 30 + line), screen.palette[half[line * 6 + x / 2]]) << x << "," << line;
}

// A keyed cell still shows only while nothing else reached its place: any
// other plot there, a forgotten buffer, another palette (once checked) or
// a pixel written by other means.
TEST_F(FrameBufferTest, AKeyedCellShowsUntilItsPlaceIsTouched) {
    uint8_t cell[80], half[60];
    for (int i = 0; i < 80; ++i) cell[i] = static_cast<uint8_t>((i * 3 + i / 8) % 8);
    for (int i = 0; i < 60; ++i) half[i] = static_cast<uint8_t>(i % 5 + 2);
    // The two keys differ by one in their second half only, so both halves must be compared.
    const CellKey8 key8{0x1234, 0x5678}, other8{0x1234, 0x5679};
    const uint32_t key6 = 0x9ABC;
    FrameBuffer& f = screen;
    // The touch runs between the keyed plots and the questions; the flags say whether each cell
    // should still show afterwards.
    struct Case {
        const char* name;
        std::function<void()> touch;
        bool shows8, shows6;
    };
    // The 8-dot cell covers x 240 to 263 and the 6-dot cell x 480 to 491, both from y 30 to 39. In
    // the palette case cell[40] is (120 + 5) % 8 = 5, a colour both cells use.
    const Case kCases[] = {
        {"nothing", [] {}, true, true},
        {"plotted again without a key", [&] { PlotCell8(f, cell, 10, 3); PlotCell6(f, half, 40, 3); }, false, false},
        {"the other width over it", [&] { PlotCell6(f, half, 21, 3); PlotCell8(f, cell, 20, 3); }, false, false},
        {"forgotten", [&] { FrameBufferForget(f); }, false, false},
        {"another palette, checked", [&] { f.palette[cell[40]] = 0x123456; FrameBufferCheckPalette(f); }, false, false},
        {"the first pixels written over",
         [&] { f.pixels[30 * kFrameWidth + 240] = kUnwritten; f.pixels[30 * kFrameWidth + 480] = kUnwritten; }, false,
         false},
        {"the last pixels written over",
         [&] {
             // Row 39 is the last line of both cells; 263 and 491 are their last columns.
             f.pixels[39 * kFrameWidth + 263] = kUnwritten;
             f.pixels[39 * kFrameWidth + 491] = kUnwritten;
         },
         false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Undoes the previous case's palette change and has it checked before the keyed plots, so
        // that it cannot count against them later.
        BuildPalette(f);
        FrameBufferCheckPalette(f);
        PlotCell8(f, cell, 10, 3, key8);
        PlotCell6(f, half, 40, 3, key6);
        EXPECT_FALSE(PlotCell8Shows(f, other8, 10, 3)) << "another key";
        EXPECT_FALSE(PlotCell6Shows(f, key6 + 1, 40, 3)) << "another key";
        c.touch();
        EXPECT_EQ(PlotCell8Shows(f, key8, 10, 3), c.shows8);
        EXPECT_EQ(PlotCell6Shows(f, key6, 40, 3), c.shows6);
    }
    // A plot without a key leaves none: the empty key never shows.
    PlotCell8(f, cell, 11, 3);
    PlotCell6(f, half, 42, 3);
    EXPECT_FALSE(PlotCell8Shows(f, CellKey8{}, 11, 3));
    EXPECT_FALSE(PlotCell6Shows(f, 0, 42, 3));
}

// Which cell rows a front end is told about: exactly those whose plotted
// colour indexes (or cell width) differ from the last plot at the place.
TEST_F(FrameBufferTest, ChangedRowsFollowWhatIsPlotted) {
    uint8_t a[80], b[80];
    // Every dot of b differs from the same dot of a.
    for (int i = 0; i < 80; ++i) a[i] = static_cast<uint8_t>(i % 8), b[i] = static_cast<uint8_t>((i + 1) % 8);
    PlotCell8(screen, a, 3, 4);
    PlotCell8(screen, b, 5, 26);
    // Bit n stands for cell row n. Only the two plotted rows are compared, as this first take may
    // also report others. Taking clears the set, which the zero below relies on.
    EXPECT_EQ(FrameBufferTakeChanges(screen) & ((1u << 4) | (1u << 26)), (1u << 4) | (1u << 26));
    PlotCell8(screen, a, 3, 4);
    PlotCell8(screen, b, 5, 26);
    EXPECT_EQ(FrameBufferTakeChanges(screen), 0u) << "the same plots again";
    // This dot was 80 % 8 = 0, so the last dot of the cell is the only difference.
    b[79] = 1;
    PlotCell8(screen, b, 5, 26);
    EXPECT_EQ(FrameBufferTakeChanges(screen), 1u << 26) << "one dot differs";
    // The same bytes as 6-dot cells over the block, then as an 8-dot cell.
    PlotCell6(screen, a, 6, 4);
    EXPECT_EQ(FrameBufferTakeChanges(screen), 1u << 4);
    PlotCell6(screen, a, 6, 4);
    EXPECT_EQ(FrameBufferTakeChanges(screen), 0u);
    PlotCell8(screen, a, 3, 4);
    EXPECT_EQ(FrameBufferTakeChanges(screen), 1u << 4) << "a width change is a change";
    // Column 7 starts at x 84, the middle of the block that 8-dot column 3 covers from x 72.
    PlotCell6(screen, a, 7, 4);
    EXPECT_EQ(FrameBufferTakeChanges(screen), 1u << 4) << "the right half of the block";
    // Nothing is plotted after this, yet every row must be reported, and only once.
    screen.palette[2] = 0x123456;
    EXPECT_EQ(FrameBufferTakeChanges(screen), kAllCellRows) << "another palette";
    EXPECT_EQ(FrameBufferTakeChanges(screen), 0u);
}

TEST_F(FrameBufferTest, ARepeatedPictureChangesNoRowAndOneCellChangesOneRow) {
    Ef9345Reset(m.ef9345);
    for (int col = 0; col < 40; ++col)
        for (int y = 0; y < 32; ++y) {
            // Characters differ from their neighbours along both axes, so a row drawn from the
            // wrong memory row would not match.
            m.ef9345.memory[col + 64 * y] = static_cast<uint8_t>('A' + (col + y) % 26);
            m.ef9345.memory[col + 64 * y + 0x1000] = 0x70;
        }
    m.ef9345.pat = 0x07;
    m.ef9345.ror = 0x08;
    Ef9345SelectMode(m.ef9345);
    for (int slot = 0; slot <= 30; ++slot) RenderLine(m.ef9345, Output(), slot);
    // Discards the changes of the first drawing; the second must then add none.
    FrameBufferTakeChanges(screen);
    for (int slot = 0; slot <= 30; ++slot) RenderLine(m.ef9345, Output(), slot);
    EXPECT_EQ(FrameBufferTakeChanges(screen), 0u);
    // Screen row 3 shows memory row 8 + 3 - 1; it is cell row 4.
    m.ef9345.memory[10 + 64 * 10] = '#';
    // With no screen set the changed character is rendered but not plotted. It must stay pending:
    // the next drawing with a screen has to report its row.
    runOptions.screen = nullptr;
    for (int slot = 0; slot <= 30; ++slot) RenderLine(m.ef9345, Output(), slot);
    runOptions.screen = &screen;
    EXPECT_EQ(FrameBufferTakeChanges(screen), 0u) << "nothing plotted";
    for (int slot = 0; slot <= 30; ++slot) RenderLine(m.ef9345, Output(), slot);
    EXPECT_EQ(FrameBufferTakeChanges(screen), 1u << 4);
}

}  // namespace
