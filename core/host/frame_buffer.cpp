// Frame buffer writes: each buffer pixel is written once, with the palette
// look-up as the only conversion, and a cell plotted as it already stands is
// not written again.
#include "core/host/frame_buffer.h"

#include <cstring>

namespace {

// N bytes (a multiple of 4) compared a word at a time.
template <size_t N>
inline bool SameBytes(const void* a, const void* b) {
    const auto* p = static_cast<const uint8_t*>(a);
    const auto* q = static_cast<const uint8_t*>(b);
    // Differences are gathered with no early exit, so equal and unequal cells cost the same number
    // of steps.
    uint64_t differ = 0;
    size_t i = 0;
    for (; i + 8 <= N; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, p + i, 8);
        std::memcpy(&y, q + i, 8);
        differ |= x ^ y;
    }
    // As N is a multiple of 4, the remainder is exactly one 4-byte word: for N = 60 the loop
    // covers bytes 0 to 55 and this covers 56 to 59.
    if constexpr (N % 8 != 0) {
        uint32_t x, y;
        std::memcpy(&x, p + i, 4);
        std::memcpy(&y, q + i, 4);
        differ |= x ^ y;
    }
    return differ == 0;
}

// False, and everything remembered forgotten, when the palette changed
// since the remembered cells were drawn.
inline bool SamePalette(FrameBuffer& f) {
    if (SameBytes<sizeof f.palette>(f.plotted.plotPalette, f.palette)) return true;
    std::memcpy(f.plotted.plotPalette, f.palette, sizeof f.palette);
    // Kind 0 matches neither 6 nor 8, so the next plot of each cell writes its pixels again, even
    // if its indices are the same.
    std::memset(f.plotted.kind, 0, sizeof f.plotted.kind);
    f.changedRows = kAllCellRows;
    return false;
}

}  // namespace

void FrameBufferCheckPalette(FrameBuffer& f) { SamePalette(f); }

void StandardPalette(uint32_t palette[16]) {
    // Bit 3 of the index is not used, so entries 8 to 15 repeat 0 to 7: 5 and 13 both give
    // 0xFF00FF.
    for (int i = 0; i < 16; ++i)
        palette[i] = (i & 1 ? 0xFF0000u : 0) | (i & 2 ? 0x00FF00u : 0) | (i & 4 ? 0x0000FFu : 0);
}

void BuildPalette(FrameBuffer& f) { StandardPalette(f.palette); }

void PlotCell8(FrameBuffer& f, const uint8_t* pixels, int column, int row, CellKey8 key) {
    uint8_t* seen = f.plotted.cells8[row][column];
    // A cell here is 24 pixels wide, as much as two of PlotCell6's, so it owns two kind entries:
    // column 5 starts at x = 120 and takes entries 10 and 11. A PlotCell6 over either half makes
    // the pair stale.
    uint8_t* kind = &f.plotted.kind[row][2 * column];
    uint32_t* line = f.pixels + row * 10 * kFrameWidth + column * 24;
    // Stored before the early return, so the key is current even when no pixel is written.
    f.plotted.keys8[row][column] = key;
    bool known = SamePalette(f) && kind[0] == 8 && kind[1] == 8;
    // The offsets reach the cell's last pixel (row 9, x 23) and its last index (79).
    if (known && SameBytes<80>(seen, pixels) && PlottedPixelsStand(f, line, 9 * kFrameWidth + 23, pixels, 79)) return;
    std::memcpy(seen, pixels, 80);
    kind[0] = kind[1] = 8;
    f.changedRows |= 1u << row;
    for (int y = 0; y < 10; ++y, line += kFrameWidth, pixels += 8) {
        uint32_t* out = line;
        for (int p = 0; p < 8; ++p, out += 3) {
            uint32_t c = f.palette[pixels[p] & 15];
            out[0] = c;
            out[1] = c;
            out[2] = c;
        }
    }
}

void PlotCell6(FrameBuffer& f, const uint8_t* pixels, int column, int row, uint32_t key) {
    uint8_t* seen = f.plotted.cells6[row][column];
    uint8_t& kind = f.plotted.kind[row][column];
    uint32_t* line = f.pixels + row * 10 * kFrameWidth + column * 12;
    f.plotted.keys6[row][column] = key;
    bool known = SamePalette(f) && kind == 6;
    if (known && SameBytes<60>(seen, pixels) && PlottedPixelsStand(f, line, 9 * kFrameWidth + 11, pixels, 59)) return;
    std::memcpy(seen, pixels, 60);
    kind = 6;
    f.changedRows |= 1u << row;
    for (int y = 0; y < 10; ++y, line += kFrameWidth, pixels += 6) {
        uint32_t* out = line;
        for (int p = 0; p < 6; ++p, out += 2) {
            uint32_t c = f.palette[pixels[p] & 15];
            out[0] = c;
            out[1] = c;
        }
    }
}

uint32_t FrameBufferTakeChanges(FrameBuffer& f) {
    uint32_t changes = f.changedRows;
    f.changedRows = 0;
    // Compared with a copy of its own, since SamePalette may already have brought plotPalette up
    // to date; a palette change reports all rows even if nothing was plotted.
    if (!SameBytes<sizeof f.palette>(f.plotted.takePalette, f.palette)) {
        std::memcpy(f.plotted.takePalette, f.palette, sizeof f.palette);
        changes = kAllCellRows;
    }
    return changes;
}

void FrameBufferForget(FrameBuffer& f) {
    std::memset(f.plotted.kind, 0, sizeof f.plotted.kind);
    f.changedRows = kAllCellRows;
}
