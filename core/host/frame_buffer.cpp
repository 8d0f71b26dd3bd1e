// Frame buffer writes: each buffer pixel is written once, with the palette
// look-up as the only conversion.
#include "core/host/frame_buffer.h"

#include "core/ef9345/ef9345.h"
#include "core/machine/machine.h"

FrameBuffer frameBuffer;
uint32_t palette[16];

void BuildPalette() {
    for (int i = 0; i < 16; ++i)
        palette[i] = (i & 1 ? 0xFF0000u : 0) | (i & 2 ? 0x00FF00u : 0) | (i & 4 ? 0x0000FFu : 0);
}

void PlotCell8(const uint8_t* pixels, int column, int row) {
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

void RefreshScreen() {
    bool skip = ef9345.skipPixels;
    ef9345.skipPixels = false;
    for (int slot = 0; slot <= 24; ++slot) RenderLine(slot);
    ef9345.skipPixels = skip;
    if (frontEnd.presentFrame) frontEnd.presentFrame();
}
