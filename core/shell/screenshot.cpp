// BMP writer for the emulated screen; PNG in screenshot_png.cpp.
#include "core/machine/machine.h"
#include "core/shell/screenshot.h"
#include "core/shell/session.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/ef9345/ef9345.h"
#include "core/host/frame_buffer.h"

// The division leaves no remainder: 1008 / 2 is 504 and 1008 / 3 is 336.
int ScreenshotWidth(int dotWidth) { return kScreenshotSourceWidth / (dotWidth == 2 ? 2 : 3); }

// At dot width 3 this is 54 + 336 x 270 x 4 = 362,934 bytes. Four-byte pixels keep each row a
// multiple of 4 bytes, as BMP demands, so no padding is counted.
int BmpFileSize(int dotWidth) { return kBmpHeaderSize + ScreenshotWidth(dotWidth) * kScreenshotHeight * 4; }

// Low byte first, as BMP wants. Bits above 16 are dropped, which Put32 relies on when it passes
// the whole value for the low half.
static void Put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
static void Put32(uint8_t* p, uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

bool ScreenshotWriteBmp(const char* path, const uint32_t* pixels, int dotWidth, WriteOutcome* outcome,
                        WriteMode mode) {
    // Must make the same choice as ScreenshotWidth, or source[x * step] would leave the row; at
    // step 3 the last read is 335 x 3 = 1005.
    const int step = dotWidth == 2 ? 2 : 3;
    const int width = ScreenshotWidth(dotWidth);
    // Zero-filled, so the header fields not set below, compression among them, are already 0.
    std::vector<uint8_t> file(static_cast<size_t>(BmpFileSize(dotWidth)), 0);
    uint8_t* header = file.data();
    header[0] = 'B';
    header[1] = 'M';
    Put32(header + 2, static_cast<uint32_t>(BmpFileSize(dotWidth)));
    Put32(header + 10, kBmpHeaderSize);
    Put32(header + 14, 40);
    Put32(header + 18, static_cast<uint32_t>(width));
    Put32(header + 22, kScreenshotHeight);
    Put16(header + 26, 1);
    Put16(header + 28, 32);
    uint8_t* row = file.data() + kBmpHeaderSize;
    // The file's first row is the picture's last, so y runs down from 269 while row moves forward.
    for (int y = kScreenshotHeight - 1; y >= 0; --y, row += 4 * width) {
        const uint32_t* source = pixels + y * kScreenshotSourceWidth;
        for (int x = 0; x < width; ++x) {
            uint32_t p = source[x * step];
            row[4 * x] = static_cast<uint8_t>(p);
            row[4 * x + 1] = static_cast<uint8_t>(p >> 8);
            row[4 * x + 2] = static_cast<uint8_t>(p >> 16);
            row[4 * x + 3] = 0;
        }
    }
    return ReportOutcome(FileReports{}, WriteWholeFile(path, file.data(), file.size(), mode), outcome);
}

bool ScreenshotWrite(Session& s, const FrameBuffer& screen, const char* path, WriteOutcome* outcome, WriteMode mode) {
    WriteOutcome written;
    // The returned bool is not needed: written carries the result on to the session's reports or
    // the caller's outcome.
    ScreenshotWriteBmp(path, screen.pixels, s.machine->ef9345.dotWidth, &written, mode);
    return ReportOutcome(s.host.files, written, outcome);
}
