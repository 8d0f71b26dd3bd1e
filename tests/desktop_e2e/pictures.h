// Pictures for the end-to-end test: window dumps (XWD, as xwd writes them),
// the emulator's BMP screenshots, and their comparison cell by cell.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, rows top to bottom

    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// ZPixmap TrueColor dumps of 24 or 32 bits per pixel, either byte order.
// false, with error set, for anything else or a file too short.
bool ReadXwd(const std::string& bytes, Picture& out, std::string& error);
// Uncompressed 32-bit BMP, bottom-up or top-down.
bool ReadBmp32(const std::string& bytes, Picture& out, std::string& error);
bool ReadFileBytes(const std::string& path, std::string& bytes);

// A character cell of the 40-column screen, in emulated dots.
constexpr int kCellDotsWide = 8;
constexpr int kCellDotsHigh = 10;

struct ScaledMatch {
    int left = -1;  // where the picture area starts in the window
    int top = -1;
    long exactMismatches = 0;  // window pixels unlike their dot
    // Cells holding a window pixel unlike its dot and unlike the dots beside
    // it (a pixel on a dot's edge may show its neighbour after scaling).
    int differingCells = 0;
};

// The window area of dots.width x scale by dots.height x scale pixels at
// (left, top) against dots: window pixel (x, y) shows dot (x / scale,
// y / scale). An area that does not fit counts every cell as differing.
ScaledMatch CompareScaled(const Picture& window, int left, int top, const Picture& dots, int scale);
// The same at the position in the window where the area matches best.
ScaledMatch FindScaled(const Picture& window, const Picture& dots, int scale);
// Cells in which two pictures of the same size differ; -1 when the sizes differ.
int DifferingCells(const Picture& a, const Picture& b);
