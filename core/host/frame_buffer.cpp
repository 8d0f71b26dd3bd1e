// Frame buffer writes: each buffer pixel is written once, with the palette
// look-up as the only conversion.
#include "core/host/frame_buffer.h"

#include <cstring>

#include "core/ef9345/ef9345.h"
#include "core/machine/machine.h"

FrameBuffer frameBuffer;
uint32_t palette[16];

namespace {
// What was last plotted at each cell position, to tell the front end which
// cell rows changed. A 24-pixel block holds one 8-dot cell or two 6-dot
// cells; `kind` (per 12-pixel half) says which plot wrote it last, so that a
// change of cell width always counts as a change.
struct PlottedCells {
    uint8_t cells8[27][42][80];
    uint8_t cells6[27][84][60];
    uint8_t kind[27][84];  // 0 nothing yet, 8 or 6
    uint32_t palette[16];  // as at the last FrameBufferTakeChanges
};
PlottedCells plotted;
}  // namespace

void BuildPalette() {
    for (int i = 0; i < 16; ++i)
        palette[i] = (i & 1 ? 0xFF0000u : 0) | (i & 2 ? 0x00FF00u : 0) | (i & 4 ? 0x0000FFu : 0);
}

void PlotCell8(const uint8_t* pixels, int column, int row) {
    uint8_t* seen = plotted.cells8[row][column];
    uint8_t* kind = &plotted.kind[row][2 * column];
    if (kind[0] != 8 || kind[1] != 8 || std::memcmp(seen, pixels, 80) != 0) {
        std::memcpy(seen, pixels, 80);
        kind[0] = kind[1] = 8;
        frameBuffer.changedRows |= 1u << row;
    }
    uint32_t* line = frameBuffer.pixels + row * 10 * kFrameWidth + column * 24;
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

void PlotCell6(const uint8_t* pixels, int column, int row) {
    uint8_t* seen = plotted.cells6[row][column];
    uint8_t& kind = plotted.kind[row][column];
    if (kind != 6 || std::memcmp(seen, pixels, 60) != 0) {
        std::memcpy(seen, pixels, 60);
        kind = 6;
        frameBuffer.changedRows |= 1u << row;
    }
    uint32_t* line = frameBuffer.pixels + row * 10 * kFrameWidth + column * 12;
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
    if (std::memcmp(plotted.palette, palette, sizeof palette) != 0) {
        std::memcpy(plotted.palette, palette, sizeof palette);
        changes = kAllCellRows;
    }
    return changes;
}

void RefreshScreen() {
    bool skip = ef9345.skipPixels;
    ef9345.skipPixels = false;
    for (int slot = 0; slot <= 24; ++slot) RenderLine(slot);
    ef9345.skipPixels = skip;
    if (frontEnd.presentFrame) frontEnd.presentFrame();
}
