// EF9345 rendering: one character row per row slot into the frame buffer.
//
// Registers read here: TGS bits 6-7 mode, bit 5 memory row of the service
// row; MAT bits 0-2 margin colour, bits 4-6 cursor form; PAT bit 0 service
// row on, bit 1 rows 1-11 on, bit 2 rows 12-24 on, bit 3 conceal enable,
// bits 4-5 insert marking, bit 6 flash enable, bit 7 mode; DOR glyph sets in
// memory and 80-column colours; ROR bits 0-4 memory row of screen row 1,
// bits 5-7 page origin; R6/R7 the cursor.
//
// Screen rows 1-24 scroll through memory rows 8-31 as a ring: row 1 shows
// ROR's origin row and the row after 31 is 8 again. An origin below 8 counts
// up without reaching 31, so rows 1-24 show origin..origin+23.
//
// Colour indexes 0-7 are the chip's colours; 8-15 the same with the insert
// mark, which the palette does not show.
#include <cstring>

#include "core/ef9345/ef9345.h"
#include "core/host/frame_buffer.h"

namespace {

inline uint8_t Fetch(Ef9345State& e, int address) { return e.memory[address & kEf9345AddressMask]; }

// Row 0 of code c in a glyph set; the following rows are 4 bytes apart.
inline const uint8_t* Glyph(const uint8_t* set, int c) { return set + (c >> 2) * 64 + (c & 3); }

// Byte d of the result is 0xFF where bit d of the index is set.
struct DotMasks {
    uint64_t m[256];
    constexpr DotMasks() : m() {
        for (int v = 0; v < 256; ++v) {
            uint64_t r = 0;
            for (int d = 0; d < 8; ++d)
                if (v & (1 << d)) r |= uint64_t{0xFF} << (8 * d);
            m[v] = r;
        }
    }
};
constexpr DotMasks kDotMasks;

inline void FillRow(uint8_t* out, uint8_t bits, uint64_t fg, uint64_t bg) {
    uint64_t m = kDotMasks.m[bits];
    uint64_t v = (fg & m) | (bg & ~m);
    std::memcpy(out, &v, 8);
}

inline uint64_t Spread(int index) {
    return uint64_t{0x0101010101010101} * static_cast<uint8_t>(index);
}

void MarginRow(Ef9345State& e, FrameBuffer& f, int y) {
    for (int x = 0; x < 42; ++x) PlotCell8(f, e.marginCell, x, y);
}

// Keys of the 40-column cells (see PlotCell8Shows): the ten glyph rows as
// drawn, what colours them, and in the top two bits of `hi` which painter
// made the dots (so that no key is all zero and the two kinds never meet).
constexpr uint64_t kTextKey = uint64_t{1} << 62, kQuadrichromeKey = uint64_t{2} << 62;

// Glyph rows 2k and 2k + 1 are bytes 0 and 4 of the 8 bytes at 8k: the 40
// bytes of a glyph masked to those bytes and shifted together hold its ten
// rows without a byte gathered alone.
inline CellKey8 TextKey(const uint8_t* glyph, int foreground, int background, bool underline, int mask) {
    constexpr uint64_t kRows = 0x000000FF000000FFull;
    auto rows = [glyph](int k) {
        uint64_t w;
        std::memcpy(&w, glyph + 8 * k, 8);
        return w & kRows;
    };
    const uint64_t rest = (foreground & 15) | (background & 15) << 4 | uint64_t{underline} << 8 |
                          uint64_t(mask & 15) << 9;
    return CellKey8{rows(0) | rows(1) << 8 | rows(2) << 16 | rows(3) << 24, rows(4) | rest << 8 | kTextKey};
}

// rows: the glyph rows as drawn (double height applied); colours 0-7.
inline CellKey8 QuadrichromeKey(const uint8_t rows[10], const uint8_t colours[4]) {
    CellKey8 key;
    std::memcpy(&key.lo, rows, 8);
    key.hi = rows[8] | uint64_t{rows[9]} << 8 | uint64_t{colours[0]} << 16 | uint64_t{colours[1]} << 19 |
             uint64_t{colours[2]} << 22 | uint64_t{colours[3]} << 25 | kQuadrichromeKey;
    return key;
}

// The dots of a text cell, out of line: most cells are skipped before.
[[gnu::noinline]] void PlotText40(FrameBuffer& f, const uint8_t* glyph, int x, int y, int foreground, int background,
                                  bool underline, int mask, CellKey8 key) {
    uint8_t pixels[80];
    uint64_t fg = Spread(foreground), bg = Spread(background);
    for (int r = 0; r < 10; ++r) FillRow(pixels + r * 8, glyph[r * 4], fg, bg);
    if (underline) std::memset(pixels + 72, foreground, 8);
    if (mask > 0) EnlargeCell(pixels, mask);
    PlotCell8(f, pixels, x, y, key);
}

int CursorAddress(Ef9345State& e) {
    int yc = e.reg[6] & 0x1F;
    if (yc <= 7) yc &= 1;
    return 64 * yc + (e.reg[7] & 0x3F);
}

}  // namespace

void Ef9345SelectMode(Ef9345State& e) {
    int mode = 4 * (e.pat >> 7) + 2 * ((e.tgs >> 7) & 1) + ((e.tgs >> 6) & 1);
    switch (mode) {
        case 0: e.cellDrawer = DrawCell3Byte; e.dotWidth = 3; break;
        case 4: e.cellDrawer = DrawCell2Byte; e.dotWidth = 3; break;
        case 3: e.cellDrawer = DrawCell80Column; e.dotWidth = 2; break;
        default: break;  // no modelled mode: the one in force stays
    }
    std::memset(e.marginCell, e.mat & 7, sizeof e.marginCell);
    for (int k = 0; k < 4; ++k) {
        e.setTable[k] = characterRom + k * kGlyphSetSize;
        e.setTable[4 + k] = e.accentedSets + k * kGlyphSetSize;
    }
    e.setTable[8] = e.setTable[9] = e.memory + (e.dor & 7) * 0x800;
    e.setTable[10] = e.memory + ((e.dor >> 4) & 3) * 0x1000;
    e.setTable[11] = e.setTable[10] + 0x800;
    for (int k = 12; k < 16; ++k) e.setTable[k] = e.memory;
    e.displayOrigin =
        0x4000 * ((e.ror >> 7) & 1) + 0x2000 * ((e.ror >> 5) & 1) + 0x1000 * ((e.ror >> 6) & 1);
}

void Ef9345ToggleBlink(Ef9345State& e) { e.blinkPhase = 1 - e.blinkPhase; }

// A row nobody will see: the state the cell drawers carry from cell to cell
// and row to row (size states, cell mask, the two-byte latched background
// and serial attributes) is left as they would leave it, without painting.
// The 80-column mode carries nothing.
static void KeepRowState(Ef9345State& e, int row) {
    if (e.cellDrawer == DrawCell3Byte || !e.cellDrawer) {
        // The usual row: no size state pending and no double-size cell, so
        // every state stays 0 (the cell mask too, after a text cell).
        int pending = 0;
        for (int column = 0; column < 40; ++column) pending |= e.sizeState[column];
        int y = Ef9345MemoryRow(e, row);
        int start = (e.displayOrigin + 64 * y + 0x800) & kEf9345AddressMask;
        if (pending == 0 && start + 40 <= kEf9345MemorySize) {
            const uint8_t* b = e.memory + start;
            bool sized = false, text = false;
            for (int column = 0; column < 40; ++column) {
                bool quadrichrome = (b[column] & 0xC0) == 0xC0;
                sized |= !quadrichrome && (b[column] & 0x0A);
                text |= !quadrichrome;
            }
            if (!sized) {
                if (text) e.cellMask = 0;
                return;
            }
        }
        for (int column = 0; column < 40; ++column) {
            uint8_t b = Fetch(e, e.displayOrigin + RowCellAddress(e, column, row) + 0x800);
            if ((b & 0xC0) == 0xC0)
                e.sizeState[column] = 0;
            else
                UpdateSizeState(e, column, ((b >> 3) & 1) + 2 * ((b >> 1) & 1));
        }
    } else if (e.cellDrawer == DrawCell2Byte) {
        for (int column = 0; column < 40; ++column) {
            int word = e.displayOrigin + RowCellAddress(e, column, row);
            uint8_t attr = Fetch(e, word), k = Fetch(e, word + 0x800);
            UpdateSizeState(e, column, (attr & 0x80) ? 0 : ((attr >> 5) & 1) + 2 * ((attr >> 4) & 1));
            if (k >= 0x80 && k <= 0x9F) {
                if (column == 0) e.latchedBackground = 0;
                e.serialConceal = k & 0x01;
                e.serialInsert = k & 0x02;
                e.serialUnderline = k & 0x04;
            } else if (column == 0) {
                e.latchedBackground = 0;
                e.serialConceal = e.serialInsert = e.serialUnderline = false;
            }
            if (attr & 0x80) e.latchedBackground = (attr >> 4) & 7;
        }
    }
}

static void DrawCells(Ef9345State& e, const Ef9345Output& out, int row);

void RenderLine(Ef9345State& e, const Ef9345Output& out, int slot) {
    e.slotFlag = slot != 25;
    if (slot < 0 || slot > 24) return;
    e.busyCycles = kEf9345SlotBusyCycles;
    int regionBit = slot == 0 ? 0x01 : slot <= 11 ? 0x02 : 0x04;
    if (!out.screen) {
        if (e.pat & regionBit) KeepRowState(e, slot);
        return;
    }
    FrameBuffer& f = *out.screen;
    FrameBufferCheckPalette(f);
    PlotCell8(f, e.marginCell, 0, slot + 1);
    PlotCell8(f, e.marginCell, 41, slot + 1);
    if (slot == 0) MarginRow(e, f, 0);
    if (e.pat & regionBit) {
        DrawCells(e, out, slot);
    } else {
        MarginRow(e, f, slot + 1);
    }
    if (slot == 24) MarginRow(e, f, 26);
}

void Ef9345DrawPicture(Ef9345State& e, const Ef9345Output& out) {
    const int32_t busy = e.busyCycles;
    const bool slotFlag = e.slotFlag;
    int sizeState[40];
    std::memcpy(sizeState, e.sizeState, sizeof sizeState);
    const int cellMask = e.cellMask, latched = e.latchedBackground;
    const bool conceal = e.serialConceal, insert = e.serialInsert, underline = e.serialUnderline;
    for (int slot = 0; slot <= 24; ++slot) RenderLine(e, out, slot);
    e.busyCycles = busy;
    e.slotFlag = slotFlag;
    std::memcpy(e.sizeState, sizeState, sizeof sizeState);
    e.cellMask = cellMask;
    e.latchedBackground = latched;
    e.serialConceal = conceal;
    e.serialInsert = insert;
    e.serialUnderline = underline;
}

// The three below, inlined into the cell drawers.
[[gnu::always_inline]] static inline int MemoryRow(Ef9345State& e, int row) {
    if (row == 0) return (e.tgs >> 5) & 1;
    int y = (e.ror & 0x1F) + row - 1;
    return y > 31 ? y - 24 : y;
}

[[gnu::always_inline]] static inline int CellAddress(Ef9345State& e, int column, int row) {
    int y = MemoryRow(e, row);
    if (!(e.tgs & 0x80) && column >= 1) {
        int left = e.sizeState[column - 1];
        if (left == 1 || left == 4 || left == 5) column -= 1;
    }
    return column + 64 * y;
}

[[gnu::always_inline]] static inline void SizeState(Ef9345State& e, int column, int type) {
    int result = -1;
    if (column > 0) {
        int left = e.sizeState[column - 1];
        if (left == 1) result = 2;
        if (left == 5) result = 10;
    }
    if (result < 0) {
        switch (e.sizeState[column]) {
            case 1: result = 4; break;
            case 2: result = 8; break;
            case 3: result = 12; break;
            default: {
                static constexpr int kByType[4] = {0, 5, 3, 1};
                result = kByType[type & 3];
            }
        }
    }
    e.sizeState[column] = result;
    e.cellMask = result;
}

int Ef9345MemoryRow(Ef9345State& e, int row) { return MemoryRow(e, row); }

int RowCellAddress(Ef9345State& e, int column, int row) { return CellAddress(e, column, row); }

void UpdateSizeState(Ef9345State& e, int column, int type) { SizeState(e, column, type); }

void EnlargeCell(uint8_t pixels[80], int mask) {
    if (mask <= 0) return;
    if (!(mask & 0x0A))  // widen the left half
        for (int r = 0; r < 10; ++r)
            for (int d = 7; d >= 1; --d) pixels[r * 8 + d] = pixels[r * 8 + d / 2];
    if (!(mask & 0x05))  // widen the right half
        for (int r = 0; r < 10; ++r)
            for (int d = 0; d <= 6; ++d) pixels[r * 8 + d] = pixels[r * 8 + 4 + d / 2];
    if (!(mask & 0x0C))  // stretch the top half
        for (int r = 9; r >= 1; --r) std::memcpy(pixels + r * 8, pixels + (r / 2) * 8, 8);
    if (!(mask & 0x03))  // stretch the bottom half
        for (int r = 0; r <= 8; ++r) std::memcpy(pixels + r * 8, pixels + (5 + r / 2) * 8, 8);
}

// PaintCell40, inlined into the cell drawers.
[[gnu::always_inline]] static inline void Text40(Ef9345State& e, FrameBuffer& f, const uint8_t* glyph, int address, int column,
                                          int row, int foreground, int background, bool insert, bool flash, bool conceal,
                                          bool negative, bool underline) {
    if (flash && (e.pat & 0x40) && e.blinkPhase) foreground = background;
    if (conceal && (e.pat & 0x08)) foreground = background;
    if (negative) {
        int t = foreground;
        foreground = background;
        background = t;
    }
    if ((e.pat & 0x30) == 0x30) {
        foreground += 8;
        background += 8;
    } else if (!insert) {
        foreground += 8;
        if (e.pat & 0x30) background += 8;
    }
    if (CursorAddress(e) == address) {
        switch ((e.mat >> 4) & 7) {
            case 6:
                if (!e.blinkPhase) break;
                [[fallthrough]];
            case 4:
                foreground ^= 7;
                background ^= 7;
                break;
            case 7:
                if (!e.blinkPhase) break;
                [[fallthrough]];
            case 5: underline = !underline; break;
            default: break;
        }
    }
    // The dots come from these alone: the glyph's rows (read here, so that a
    // glyph redefined in memory is seen), the two colours (0-15), the
    // underline and the quarter of a double-size character.
    const int mask = e.cellMask > 0 ? e.cellMask : 0;
    const CellKey8 key = TextKey(glyph, foreground, background, underline, mask);
    if (PlotCell8Shows(f, key, column + 1, row + 1)) return;
    PlotText40(f, glyph, column + 1, row + 1, foreground, background, underline, mask, key);
}

void PaintCell40(Ef9345State& e, FrameBuffer& f, const uint8_t* glyph, int address, int column, int row, int foreground,
                 int background, bool insert, bool flash, bool conceal, bool negative,
                 bool underline) {
    Text40(e, f, glyph, address, column, row, foreground, background, insert, flash, conceal, negative, underline);
}

void PaintQuadrichrome(Ef9345State& e, FrameBuffer& f, uint8_t c, uint8_t b, uint8_t a, int column, int row) {
    e.sizeState[column] = 0;
    uint8_t colours[4] = {7, 7, 7, 7};
    int n = 0;
    for (int bit = 0; bit < 8 && n < 4; ++bit)
        if (a & (1 << bit)) colours[n++] = static_cast<uint8_t>(bit);
    int setIndex = 4 * ((b >> 5) & 1) + 2 * ((b >> 3) & 1) + ((b >> 4) & 1);
    const uint8_t* glyph = Glyph(e.memory + 0x800 * setIndex, c & 0x7F);
    bool doubleHeight = b & 0x02;
    int start = (b & 0x04) ? 5 : 0;
    uint8_t rows[10];
    for (int r = 0; r < 10; ++r) rows[r] = glyph[4 * (doubleHeight ? start + r / 2 : r)];
    const CellKey8 key = QuadrichromeKey(rows, colours);
    if (PlotCell8Shows(f, key, column + 1, row + 1)) return;
    uint8_t pixels[80];
    for (int r = 0; r < 10; ++r) {
        uint8_t* out = pixels + r * 8;
        for (int pair = 0; pair < 4; ++pair)
            out[2 * pair] = out[2 * pair + 1] = colours[(rows[r] >> (2 * pair)) & 3];
    }
    PlotCell8(f, pixels, column + 1, row + 1, key);
}

[[gnu::always_inline]] static inline void Draw3(Ef9345State& e, const Ef9345Output& out, int column, int row) {
    FrameBuffer& f = *out.screen;
    int a = CellAddress(e, column, row);
    int word = e.displayOrigin + a;
    uint8_t c = Fetch(e, word), b = Fetch(e, word + 0x800), attr = Fetch(e, word + 0x1000);
    if ((b & 0xC0) == 0xC0) {
        PaintQuadrichrome(e, f, c, b, attr, column, row);
        return;
    }
    SizeState(e, column, ((b >> 3) & 1) + 2 * ((b >> 1) & 1));
    int set = b >> 4;
    int foreground = (attr >> 4) & 7, background = attr & 7;
    if (out.whiteText) foreground = 7, background = 0;
    bool underline = (b & 0x10) && (set <= 1 || (set >= 4 && set <= 9));
    Text40(e, f, Glyph(e.setTable[set], c & 0x7F), a, column, row, foreground, background, b & 0x01,
                attr & 0x08, b & 0x04, attr & 0x80, underline);
}

void DrawCell3Byte(Ef9345State& e, const Ef9345Output& out, int column, int row) { Draw3(e, out, column, row); }

[[gnu::always_inline]] static inline void Draw2(Ef9345State& e, const Ef9345Output& out, int column, int row) {
    FrameBuffer& f = *out.screen;
    int a = CellAddress(e, column, row);
    int word = e.displayOrigin + a;
    uint8_t attr = Fetch(e, word), k = Fetch(e, word + 0x800);
    int type = (attr & 0x80) ? 0 : ((attr >> 5) & 1) + 2 * ((attr >> 4) & 1);
    SizeState(e, column, type);
    const uint8_t* glyph = Glyph(e.setTable[8 * (k >> 7) + 2 * (attr >> 7)], k & 0x7F);
    if (k >= 0x80 && k <= 0x9F) {
        glyph = Glyph(e.setTable[0], 0x7F);
        if (column == 0) e.latchedBackground = 0;
        e.serialConceal = k & 0x01;
        e.serialInsert = k & 0x02;
        e.serialUnderline = k & 0x04;
    } else if (column == 0) {
        e.latchedBackground = 0;
        e.serialConceal = e.serialInsert = e.serialUnderline = false;
    }
    bool negative = false;
    if (attr & 0x80)
        e.latchedBackground = (attr >> 4) & 7;
    else
        negative = attr & 0x40;
    int foreground = attr & 7, background = e.latchedBackground;
    if (out.whiteText) foreground = 7, background = 0;
    Text40(e, f, glyph, a, column, row, foreground, background, e.serialInsert, attr & 0x08,
                e.serialConceal, negative, e.serialUnderline);
}

void DrawCell2Byte(Ef9345State& e, const Ef9345Output& out, int column, int row) { Draw2(e, out, column, row); }

// One half of an 80-column word, inlined into the drawer.
[[gnu::always_inline]] static inline void Paint80(Ef9345State& e, FrameBuffer& f, uint8_t code, int attribute, int x,
                                                  int y) {
    uint8_t ink = (attribute & 1) ? (e.dor >> 4) & 7 : e.dor & 7;
    uint8_t paper = e.mat & 7;
    // Everything the dots come from (the glyphs are a fixed table).
    const bool hidden = !(code & 0x80) && (attribute & 4) && (e.pat & 0x40) && e.blinkPhase;
    const uint32_t key = 0x80000000u | code | static_cast<uint32_t>(attribute & 0x0F) << 8 |
                         static_cast<uint32_t>(ink) << 12 | static_cast<uint32_t>(paper) << 16 |
                         static_cast<uint32_t>(hidden) << 20;
    if (PlotCell6Shows(f, key, x, y)) return;
    uint8_t pixels[60];
    if (code & 0x80) {
        int blocks = (code & 0x7F) | ((attribute >> 1) & 7) << 7;
        for (int r = 0; r < 10; ++r)
            for (int d = 0; d < 6; ++d) {
                int k = (r / 2) * 2 + d / 3;
                pixels[r * 6 + d] = (blocks >> k) & 1 ? ink : paper;
            }
    } else {
        if (hidden) ink = paper;
        if (attribute & 8) {
            uint8_t t = ink;
            ink = paper;
            paper = t;
        }
        const uint8_t* glyph = Glyph(characterRom, code);
        uint64_t fg = Spread(ink), bg = Spread(paper);
        uint8_t row[8];
        for (int r = 0; r < 10; ++r) {
            FillRow(row, glyph[r * 4], fg, bg);  // dots 6 and 7 are not shown
            std::memcpy(pixels + r * 6, row, 6);
        }
        if (attribute & 2) std::memset(pixels + 54, ink, 6);
    }
    PlotCell6(f, pixels, x, y, key);
}

[[gnu::always_inline]] static inline void Draw80(Ef9345State& e, const Ef9345Output& out, int column, int row) {
    FrameBuffer& f = *out.screen;
    int word = e.displayOrigin + CellAddress(e, column, row);
    uint8_t attr = Fetch(e, word + 0x1000);
    Paint80(e, f, Fetch(e, word), attr >> 4, 2 * column + 2, row + 1);
    Paint80(e, f, Fetch(e, word + 0x800), attr & 0x0F, 2 * column + 3, row + 1);
}

void DrawCell80Column(Ef9345State& e, const Ef9345Output& out, int column, int row) { Draw80(e, out, column, row); }

// A row's 40 cells in one loop, each drawn inline: no call a cell.
template <void (*Draw)(Ef9345State&, const Ef9345Output&, int, int)>
static void DrawRow(Ef9345State& e, const Ef9345Output& out, int row) {
    for (int column = 0; column < 40; ++column) Draw(e, out, column, row);
}

static void DrawCells(Ef9345State& e, const Ef9345Output& out, int row) {
    const Ef9345CellDrawer drawer = e.cellDrawer ? e.cellDrawer : DrawCell3Byte;
    if (drawer == DrawCell80Column)
        DrawRow<Draw80>(e, out, row);
    else if (drawer == DrawCell2Byte)
        DrawRow<Draw2>(e, out, row);
    else if (drawer == DrawCell3Byte)
        DrawRow<Draw3>(e, out, row);
    else
        for (int column = 0; column < 40; ++column) drawer(e, out, column, row);
}

Ef9345Mode Ef9345ShownMode(Ef9345State& e) {
    if (e.cellDrawer == DrawCell2Byte) return kMode40TwoByte;
    if (e.cellDrawer == DrawCell80Column) return kMode80Column;
    return kMode40ThreeByte;
}

int Ef9345ShownRow(Ef9345State& e, int row, Ef9345ShownCell cells[80]) {
    if (row < 0 || row > 24) return 0;
    int regionBit = row == 0 ? 0x01 : row <= 11 ? 0x02 : 0x04;
    if (!(e.pat & regionBit)) return 0;
    int y = Ef9345MemoryRow(e, row);
    Ef9345Mode mode = Ef9345ShownMode(e);
    int latched = 0;
    bool conceal = false, insert = false, underline = false;
    for (int column = 0; column < 40; ++column) {
        int word = e.displayOrigin + column + 64 * y;
        uint8_t p0 = Fetch(e, word), p1 = Fetch(e, word + 0x800), p2 = Fetch(e, word + 0x1000);
        if (mode == kMode80Column) {
            for (int half = 0; half < 2; ++half) {
                uint8_t code = half ? p1 : p0;
                int attribute = half ? p2 & 0x0F : p2 >> 4;
                Ef9345ShownCell& s = cells[2 * column + half];
                s = Ef9345ShownCell{};
                s.code = code & 0x7F;
                s.mosaic = code & 0x80;
                s.foreground = (attribute & 1) ? (e.dor >> 4) & 7 : e.dor & 7;
                s.background = e.mat & 7;
                s.underline = attribute & 2;
                s.flash = attribute & 4;
                s.negative = attribute & 8;
            }
            continue;
        }
        Ef9345ShownCell& s = cells[column];
        s = Ef9345ShownCell{};
        if (mode == kMode40ThreeByte) {
            s.code = p0 & 0x7F;
            s.set = p1 >> 4;
            s.mosaic = (p1 & 0xC0) == 0xC0;
            s.foreground = (p2 >> 4) & 7;
            s.background = p2 & 7;
            if (!s.mosaic) {
                s.insert = p1 & 0x01;
                s.doubleHeight = p1 & 0x02;
                s.conceal = p1 & 0x04;
                s.doubleWidth = p1 & 0x08;
                s.underline = (p1 & 0x10) && (s.set <= 1 || (s.set >= 4 && s.set <= 9));
                s.flash = p2 & 0x08;
                s.negative = p2 & 0x80;
            }
            continue;
        }
        // Two-byte mode: E at plane 0, K at plane 1, row state carried along.
        uint8_t attr = p0, k = p1;
        s.code = k & 0x7F;
        s.set = static_cast<uint8_t>(8 * (k >> 7) + 2 * (attr >> 7));
        s.delimiter = k >= 0x80 && k <= 0x9F;
        if (s.delimiter) {
            if (column == 0) latched = 0;
            conceal = k & 0x01;
            insert = k & 0x02;
            underline = k & 0x04;
        } else if (column == 0) {
            latched = 0;
            conceal = insert = underline = false;
        }
        if (attr & 0x80) {
            latched = (attr >> 4) & 7;
        } else {
            s.negative = attr & 0x40;
            s.doubleHeight = attr & 0x10;
            s.doubleWidth = attr & 0x20;
        }
        s.foreground = attr & 7;
        s.background = static_cast<uint8_t>(latched);
        s.flash = attr & 0x08;
        s.conceal = conceal;
        s.insert = insert;
        s.underline = underline;
    }
    return mode == kMode80Column ? 80 : 40;
}
