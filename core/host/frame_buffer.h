// The presenter: the emulated screen as host pixels, and its 16-colour
// palette. The EF9345 puts out each row slot as cells of colour indexes; a
// front end owns one of these beside the machine (never part of its state)
// and hands it to the runs, which draw into it.
//
// 1,008 x 270 pixels of 0x00RRGGBB, rows top to bottom. The screen is a grid
// of cells 10 rows high: 27 cell rows (0 and 26 the borders) of either 42
// cells 24 pixels wide (40-column modes, one dot = 3 pixels) or 84 cells 12
// pixels wide (80-column mode, one dot = 2 pixels). The front ends only copy
// this buffer; it is written only through PlotCell8 and PlotCell6.
#pragma once

#include <cstdint>

constexpr int kFrameWidth = 1008;
constexpr int kFrameHeight = 270;

constexpr int kCellRows = 27;
constexpr uint32_t kAllCellRows = (1u << kCellRows) - 1;

// What was last plotted at each cell position. A plot of the same colour
// indexes with the same palette writes nothing (most pictures repeat the
// last one), and the cell rows that did change are marked for the front
// end. A 24-pixel block holds one 8-dot cell or two 6-dot cells; `kind`
// (per 12-pixel half) says which plot wrote it last, so that a change of cell
// width always counts as a change.
// A cell named by everything its 8-dot plot comes from; all zero names none.
struct CellKey8 {
    uint64_t lo, hi;
};

struct PlottedCells {
    uint8_t cells8[27][42][80];
    uint8_t cells6[27][84][60];
    uint8_t kind[27][84];      // 0 unknown, 8 or 6
    uint32_t keys6[27][84];    // the key of the last 6-dot plot (0 none)
    CellKey8 keys8[27][42];    // the key of the last 8-dot plot (all zero none)
    uint32_t plotPalette[16];  // the palette the remembered cells were drawn with
    uint32_t takePalette[16];  // as at the last FrameBufferTakeChanges
};

struct FrameBuffer {
    uint32_t pixels[kFrameWidth * kFrameHeight];
    // Bit r (0-26) is set when PlotCell8 or PlotCell6 plots into cell row r
    // (buffer rows 10r to 10r+9) other colour indexes, or another cell
    // width, than the last plot at that place.
    uint32_t changedRows;
    // Index i: bit 0 red, bit 1 green, bit 2 blue; bit 3 (the insert mark)
    // is not shown, so entries 8-15 repeat 0-7.
    uint32_t palette[16];
    PlottedCells plotted;
};

// The standard colours: index i is red for bit 0, green for bit 1, blue
// for bit 2, each full or off.
void StandardPalette(uint32_t palette[16]);
void BuildPalette(FrameBuffer& f);  // StandardPalette into f.palette

// pixels: 10 lines of 8 colour indexes (low 4 bits used); column 0-41,
// row 0-26. No range checks: callers stay inside the grid.
void PlotCell8(FrameBuffer& f, const uint8_t* pixels, int column, int row, CellKey8 key = {});
// pixels: 10 lines of 6 colour indexes; column 0-83, row 0-26.
void PlotCell6(FrameBuffer& f, const uint8_t* pixels, int column, int row, uint32_t key = 0);

// A cell skipped before its dots are made. A painter may name a cell by a
// key (not zero) made of everything its dots come from: PlotCell8Shows and
// PlotCell6Shows then say whether the place still shows the cell last
// plotted there with that key (nothing plotted over it since, the buffer
// not written by other means), so that the dots need not be made again. A
// plot without a key forgets the place's key. They do not look at the
// palette themselves: FrameBufferCheckPalette, called before a run of cells
// (RenderLine calls it at each row slot), forgets every place when the
// palette changed, and nothing writes the palette during the run.
void FrameBufferCheckPalette(FrameBuffer& f);

// Both the first and the last pixel of a cell still show what was plotted:
// the guard against a buffer written by other means (tests do).
inline bool PlottedPixelsStand(const FrameBuffer& f, const uint32_t* first, int lastOffset, const uint8_t* seen,
                               int lastIndex) {
    return first[0] == f.palette[seen[0] & 15] && first[lastOffset] == f.palette[seen[lastIndex] & 15];
}

inline bool PlotCell8Shows(const FrameBuffer& f, CellKey8 key, int column, int row) {
    const CellKey8& last = f.plotted.keys8[row][column];
    if ((key.lo | key.hi) == 0 || last.lo != key.lo || last.hi != key.hi) return false;
    const uint8_t* kind = &f.plotted.kind[row][2 * column];
    if (kind[0] != 8 || kind[1] != 8) return false;
    const uint32_t* first = f.pixels + row * 10 * kFrameWidth + column * 24;
    return PlottedPixelsStand(f, first, 9 * kFrameWidth + 23, f.plotted.cells8[row][column], 79);
}

inline bool PlotCell6Shows(const FrameBuffer& f, uint32_t key, int column, int row) {
    if (key == 0 || f.plotted.keys6[row][column] != key || f.plotted.kind[row][column] != 6) return false;
    const uint32_t* first = f.pixels + row * 10 * kFrameWidth + column * 12;
    return PlottedPixelsStand(f, first, 9 * kFrameWidth + 11, f.plotted.cells6[row][column], 59);
}

// The cell rows changed since the last call (bit r: cell row r), then clears
// them: what a front end that copies only changed rows needs. A palette
// unlike the one at the last call counts as every row changed.
uint32_t FrameBufferTakeChanges(FrameBuffer& f);

// Forgets what was plotted where, after the pixels were written by other
// means: the next plot of every cell writes it, and every row counts as
// changed.
void FrameBufferForget(FrameBuffer& f);
