// Frame buffer writes: each buffer pixel is written once, with the palette
// look-up as the only conversion, and a cell plotted as it already stands is
// not written again.
#include "core/host/frame_buffer.h"

#include <cstring>



namespace {
// What was last plotted at each cell position. A plot of the same colour
// indexes with the same palette writes nothing (most pictures repeat the
// last one), and the cell rows that did change are marked for the front
// end. A 24-pixel block holds one 8-dot cell or two 6-dot cells; `kind`
// (per 12-pixel half) says which plot wrote it last, so that a change of cell
// width always counts as a change.
struct PlottedCells {
    uint8_t cells8[27][42][80];
    uint8_t cells6[27][84][60];
    uint8_t kind[27][84];      // 0 unknown, 8 or 6
    uint32_t keys6[27][84];    // the key of the last 6-dot plot (0 none)
    uint32_t plotPalette[16];  // the palette the remembered cells were drawn with
    uint32_t takePalette[16];  // as at the last FrameBufferTakeChanges
};
PlottedCells plotted;

// N bytes (a multiple of 4) compared a word at a time.
template <size_t N>
inline bool SameBytes(const void* a, const void* b) {
    const auto* p = static_cast<const uint8_t*>(a);
    const auto* q = static_cast<const uint8_t*>(b);
    uint64_t differ = 0;
    size_t i = 0;
    for (; i + 8 <= N; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, p + i, 8);
        std::memcpy(&y, q + i, 8);
        differ |= x ^ y;
    }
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
inline bool SamePalette() {
    if (SameBytes<sizeof palette>(plotted.plotPalette, palette)) return true;
    std::memcpy(plotted.plotPalette, palette, sizeof palette);
    std::memset(plotted.kind, 0, sizeof plotted.kind);
    frameBuffer.changedRows = kAllCellRows;
    return false;
}

// The buffer is written only by the cell writers; its first and last pixel
// still showing what was plotted there guards the skipping against a buffer
// filled by other means (tests do).
inline bool Untouched(const uint32_t* out, int lastOffset, const uint8_t* pixels, int lastIndex) {
    return out[0] == palette[pixels[0] & 15] && out[lastOffset] == palette[pixels[lastIndex] & 15];
}
}  // namespace

void BuildPalette() {
    for (int i = 0; i < 16; ++i)
        palette[i] = (i & 1 ? 0xFF0000u : 0) | (i & 2 ? 0x00FF00u : 0) | (i & 4 ? 0x0000FFu : 0);
}

void PlotCell8(const uint8_t* pixels, int column, int row) {
    uint8_t* seen = plotted.cells8[row][column];
    uint8_t* kind = &plotted.kind[row][2 * column];
    uint32_t* line = frameBuffer.pixels + row * 10 * kFrameWidth + column * 24;
    bool known = SamePalette() && kind[0] == 8 && kind[1] == 8;
    if (known && SameBytes<80>(seen, pixels) && Untouched(line, 9 * kFrameWidth + 23, pixels, 79)) return;
    std::memcpy(seen, pixels, 80);
    kind[0] = kind[1] = 8;
    frameBuffer.changedRows |= 1u << row;
    for (int y = 0; y < 10; ++y, line += kFrameWidth, pixels += 8) {
        uint32_t* out = line;
        for (int p = 0; p < 8; ++p, out += 3) {
            uint32_t c = palette[pixels[p] & 15];
            out[0] = c;
            out[1] = c;
            out[2] = c;
        }
    }
}

bool PlotCell6Shows(uint32_t key, int column, int row) {
    if (key == 0 || plotted.keys6[row][column] != key) return false;
    if (!SamePalette() || plotted.kind[row][column] != 6) return false;
    const uint32_t* line = frameBuffer.pixels + row * 10 * kFrameWidth + column * 12;
    return Untouched(line, 9 * kFrameWidth + 11, plotted.cells6[row][column], 59);
}

void PlotCell6(const uint8_t* pixels, int column, int row, uint32_t key) {
    uint8_t* seen = plotted.cells6[row][column];
    uint8_t& kind = plotted.kind[row][column];
    uint32_t* line = frameBuffer.pixels + row * 10 * kFrameWidth + column * 12;
    plotted.keys6[row][column] = key;
    bool known = SamePalette() && kind == 6;
    if (known && SameBytes<60>(seen, pixels) && Untouched(line, 9 * kFrameWidth + 11, pixels, 59)) return;
    std::memcpy(seen, pixels, 60);
    kind = 6;
    frameBuffer.changedRows |= 1u << row;
    for (int y = 0; y < 10; ++y, line += kFrameWidth, pixels += 6) {
        uint32_t* out = line;
        for (int p = 0; p < 6; ++p, out += 2) {
            uint32_t c = palette[pixels[p] & 15];
            out[0] = c;
            out[1] = c;
        }
    }
}

uint32_t FrameBufferTakeChanges() {
    uint32_t changes = frameBuffer.changedRows;
    frameBuffer.changedRows = 0;
    if (!SameBytes<sizeof palette>(plotted.takePalette, palette)) {
        std::memcpy(plotted.takePalette, palette, sizeof palette);
        changes = kAllCellRows;
    }
    return changes;
}

void FrameBufferForget() {
    std::memset(plotted.kind, 0, sizeof plotted.kind);
    frameBuffer.changedRows = kAllCellRows;
}
