/*
 * Turns the bytes of window dumps and screenshots into pictures of 0x00RRGGBB pixels, top row
 * first, and measures how far two pictures differ. Both readers check the header and the room the
 * pixels need before they allocate or copy, so a refused file gives false and a reason and leaves
 * the output picture as it was. The scaled comparison yields two measures: exact mismatches, by
 * which the search picks its position, and differing cells, which forgive colours spilled over a
 * dot's edge. No state is kept between calls.
 */
#include "pictures.h"

#include <fstream>
#include <iterator>
#include <set>
#include <utility>

namespace {
// Bounds a picture to 2^28 pixels, which is 1 GiB at four bytes each, before anything is allocated
// from header values.
constexpr int kMaxSide = 16384;
// 25 fields of 32 bits make 100 bytes. The header size in the file may be larger, as the window's
// name follows the fields.
constexpr size_t kXwdHeaderFields = 25;
constexpr size_t kXwdColorSize = 12;

// Each byte goes through uint8_t first: where char is signed, 0xFF would otherwise widen to
// 0xFFFFFFFF and spoil the higher bytes. There is no bounds check, so the caller must make sure
// that at + 3 is inside the string.
uint32_t Big32(const std::string& b, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3]));
}

uint32_t Little32(const std::string& b, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

uint16_t Little16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

// The 8-bit channel a TrueColor mask selects (masks of 8 bits, as 24-bit
// visuals have).
uint32_t Channel(uint32_t pixel, uint32_t mask) {
    // Without this the loop below would never find a set bit. With mask 0xFF00 the shift becomes
    // 8, and pixel 0xAB123456 gives 0x34.
    if (mask == 0) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    return (pixel & mask) >> shift & 0xFF;
}

// Returns false so that each check in the readers can set its reason and leave in one statement.
bool Fail(std::string& error, const char* why) {
    error = why;
    return false;
}
}  // namespace

// Replaces bytes with the whole file; when the file cannot be opened, bytes is left alone.
bool ReadFileBytes(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool ReadXwd(const std::string& b, Picture& out, std::string& error) {
    // Has to come before the loop, which reads all 100 bytes unchecked.
    if (b.size() < kXwdHeaderFields * 4) return Fail(error, "shorter than an XWD header");
    uint32_t f[kXwdHeaderFields];
    // The header fields are read big-endian whatever the byte order field says; that field is
    // applied to the pixels only.
    for (size_t i = 0; i < kXwdHeaderFields; ++i) f[i] = Big32(b, i * 4);
    uint32_t headerSize = f[0], version = f[1], format = f[2], width = f[4], height = f[5];
    uint32_t byteOrder = f[7], bitsPerPixel = f[11], bytesPerLine = f[12], visualClass = f[13];
    uint32_t colours = f[19];
    if (version != 7) return Fail(error, "not an XWD version 7 file");
    if (headerSize < kXwdHeaderFields * 4 || headerSize > b.size()) return Fail(error, "bad header size");
    if (format != 2) return Fail(error, "not a ZPixmap dump");
    if (visualClass != 4 && visualClass != 5) return Fail(error, "not a TrueColor or DirectColor dump");
    if (bitsPerPixel != 24 && bitsPerPixel != 32) return Fail(error, "not 24 or 32 bits per pixel");
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return Fail(error, "bad size");
    // Widened to 64 bits so that a huge width or row length cannot wrap round and pass.
    if (static_cast<uint64_t>(bytesPerLine) < static_cast<uint64_t>(width) * bitsPerPixel / 8)
        return Fail(error, "rows shorter than the width");
    // The colour table lies between header and pixels: a 104-byte header and 2 colours put the
    // first pixel at 104 + 2 * 12 = 128. The sum is in 64 bits because the colour count comes
    // unchecked from the file.
    uint64_t start = static_cast<uint64_t>(headerSize) + static_cast<uint64_t>(colours) * kXwdColorSize;
    if (start + static_cast<uint64_t>(bytesPerLine) * height > b.size()) return Fail(error, "pixels cut short");
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.pixels.assign(static_cast<size_t>(width) * height, 0);
    size_t step = bitsPerPixel / 8;
    for (uint32_t y = 0; y < height; ++y) {
        // Rows advance by bytesPerLine, not by width * step, so padding at the end of a row is
        // skipped.
        size_t row = static_cast<size_t>(start) + static_cast<size_t>(y) * bytesPerLine;
        for (uint32_t x = 0; x < width; ++x) {
            size_t at = row + x * step;
            uint32_t pixel = 0;
            for (size_t k = 0; k < step; ++k) {
                uint32_t byte = static_cast<uint8_t>(b[at + k]);
                // Order 0 has the lowest byte first, any other value the highest. In a 24-bit
                // pixel the bytes 12 34 56 give 0x563412 for order 0 and 0x123456 otherwise.
                pixel |= byteOrder == 0 ? byte << (8 * k) : byte << (8 * (step - 1 - k));
            }
            out.pixels[static_cast<size_t>(y) * width + x] =
                Channel(pixel, f[14]) << 16 | Channel(pixel, f[15]) << 8 | Channel(pixel, f[16]);
        }
    }
    return true;
}

bool ReadBmp32(const std::string& b, Picture& out, std::string& error) {
    // 54 bytes are the 14-byte file header and the 40-byte info header, which covers each field
    // read below.
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return Fail(error, "not a BMP file");
    uint32_t offset = Little32(b, 10);
    int32_t width = static_cast<int32_t>(Little32(b, 18));
    int32_t height = static_cast<int32_t>(Little32(b, 22));
    if (Little16(b, 26) != 1 || Little16(b, 28) != 32 || Little32(b, 30) != 0)
        return Fail(error, "not an uncompressed 32-bit BMP");
    // A positive height means the file starts with the bottom row, a negative one with the top
    // row.
    bool bottomUp = height > 0;
    if (!bottomUp) height = -height;
    if (width <= 0 || width > kMaxSide || height <= 0 || height > kMaxSide) return Fail(error, "bad size");
    // Rows of 32-bit pixels are already multiples of four bytes, so there is no row padding to
    // count.
    if (static_cast<uint64_t>(offset) + static_cast<uint64_t>(width) * height * 4 > b.size())
        return Fail(error, "pixels cut short");
    out.width = width;
    out.height = height;
    out.pixels.assign(static_cast<size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y) {
        // With height 5 and bottomUp, picture row 0 comes from file row 4.
        size_t row = offset + static_cast<size_t>(bottomUp ? height - 1 - y : y) * width * 4;
        for (int x = 0; x < width; ++x)
            out.pixels[static_cast<size_t>(y) * width + x] = Little32(b, row + static_cast<size_t>(x) * 4) & 0xFFFFFF;
    }
    return true;
}

ScaledMatch CompareScaled(const Picture& window, int left, int top, const Picture& dots, int scale) {
    ScaledMatch m;
    m.left = left;
    m.top = top;
    int areaWidth = dots.width * scale, areaHeight = dots.height * scale;
    // Rounded up, so a partial cell at the edge counts as one: 25 dots make 4 cells.
    int cellsWide = (dots.width + kCellDotsWide - 1) / kCellDotsWide;
    int cellsHigh = (dots.height + kCellDotsHigh - 1) / kCellDotsHigh;
    if (left < 0 || top < 0 || left + areaWidth > window.width || top + areaHeight > window.height) {
        m.exactMismatches = static_cast<long>(areaWidth) * areaHeight;
        m.differingCells = cellsWide * cellsHigh;
        return m;
    }
    // One flag per cell, so many wrong pixels in the same cell count once.
    std::vector<uint8_t> cells(static_cast<size_t>(cellsWide) * cellsHigh, 0);
    for (int y = 0; y < areaHeight; ++y) {
        for (int x = 0; x < areaWidth; ++x) {
            uint32_t shown = window.at(left + x, top + y);
            int dx = x / scale, dy = y / scale;
            if (shown == dots.at(dx, dy)) continue;
            ++m.exactMismatches;
            // A pixel at a dot's edge may carry the neighbour's colour.
            int x0 = x % scale == 0 && dx > 0 ? dx - 1 : dx;
            // With scale 3, x = 5 is the last pixel of dot 1, so dots 1 and 2 are accepted; x = 4,
            // in the middle, accepts dot 1 only. With scale 2 each pixel lies on an edge. At a
            // corner the diagonal dot is accepted too.
            int x1 = x % scale == scale - 1 && dx + 1 < dots.width ? dx + 1 : dx;
            int y0 = y % scale == 0 && dy > 0 ? dy - 1 : dy;
            int y1 = y % scale == scale - 1 && dy + 1 < dots.height ? dy + 1 : dy;
            bool neighbour = false;
            for (int ny = y0; ny <= y1 && !neighbour; ++ny)
                for (int nx = x0; nx <= x1 && !neighbour; ++nx) neighbour = shown == dots.at(nx, ny);
            if (!neighbour) cells[static_cast<size_t>(dy / kCellDotsHigh) * cellsWide + dx / kCellDotsWide] = 1;
        }
    }
    for (uint8_t c : cells) m.differingCells += c;
    return m;
}

ScaledMatch FindScaled(const Picture& window, const Picture& dots, int scale) {
    ScaledMatch best;
    // -1 marks that no position has been tried yet, as 0 is a real result.
    best.exactMismatches = -1;
    for (int top = 0; top + dots.height * scale <= window.height; ++top) {
        for (int left = 0; left + dots.width * scale <= window.width; ++left) {
            ScaledMatch m = CompareScaled(window, left, top, dots, scale);
            // Ranked by exact mismatches, because a shift of one pixel can leave few differing
            // cells. On a tie the first position wins, going left to right and then down.
            if (best.exactMismatches < 0 || m.exactMismatches < best.exactMismatches) best = m;
        }
    }
    if (best.exactMismatches < 0) return CompareScaled(window, 0, 0, dots, scale);  // no room at all
    return best;
}

int DifferingCells(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height) return -1;
    // A set, so a cell with several differing pixels is held once.
    std::set<std::pair<int, int>> cells;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.at(x, y) != b.at(x, y)) cells.insert({x / kCellDotsWide, y / kCellDotsHigh});
    return static_cast<int>(cells.size());
}
