/*
 * Writes small synthetic frames as BMP and PNG and reads the files back to compare headers and
 * pixels. A frame has several source pixels side by side for one screen dot, and the dot width
 * says how many, so the image is the frame width divided by it. BMP files are decoded by hand from
 * byte offsets, PNG files through libpng. The final test covers the choice of format by file name
 * and the failure results.
 */
#include "core/shell/screenshot.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <vector>

#include "tests/shell/temp_dir.h"

namespace {

constexpr int kW = kScreenshotSourceWidth;
constexpr int kH = kScreenshotHeight;

// The top byte is cast before the shift because a uint8_t is promoted to int, and a value of 128
// or more shifted by 24 would reach the sign bit. Bytes B6 89 05 00 give 0x000589B6, or 362934.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Every pixel different, so a wrong column or row shows.
std::vector<uint32_t> NumberedFrame() {
    // The column takes the low 12 bits and the row the bits above. Row 1, column 3 is 0x001003:
    // red 0x00, green 0x10, blue 0x03. The last row, 269, gives 0x10D000, which still fits in 24
    // bits.
    std::vector<uint32_t> frame(kW * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) frame[y * kW + x] = static_cast<uint32_t>(y << 12 | x) & 0xFFFFFF;
    return frame;
}

TEST(Screenshot, BmpSizeAndHeaderFollowTheDotWidth) {
    struct Case {
        int dotWidth;
        int width;
        size_t size;
    };
    // The size is a 54-byte header plus 4 bytes per pixel at 270 rows: 54 + 336 * 270 * 4 =
    // 362934, and 504 columns give 544374. A dot width of 0 must act like 3.
    const Case cases[] = {{3, 336, 362934}, {2, 504, 544374}, {0, 336, 362934}};
    TempDir dir;
    std::vector<uint32_t> frame(kW * kH, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dotWidth);
        std::string path = dir.File("shot.bmp");
        ASSERT_TRUE(ScreenshotWriteBmp(path.c_str(), frame.data(), c.dotWidth));
        std::vector<uint8_t> b = ReadBytes(path);
        ASSERT_EQ(b.size(), c.size);
        EXPECT_EQ(BmpFileSize(c.dotWidth), static_cast<int>(c.size));
        EXPECT_EQ(b[0], 'B');
        EXPECT_EQ(b[1], 'M');
        EXPECT_EQ(Le32(b, 2), c.size);
        EXPECT_EQ(Le32(b, 6), 0u);
        EXPECT_EQ(Le32(b, 10), 54u);
        EXPECT_EQ(Le32(b, 14), 40u);
        EXPECT_EQ(Le32(b, 18), static_cast<uint32_t>(c.width));
        // A positive height means that the rows are stored from the bottom up, which the next test
        // relies on.
        EXPECT_EQ(Le32(b, 22), 270u);
        EXPECT_EQ(b[26] | b[27] << 8, 1);
        EXPECT_EQ(b[28] | b[29] << 8, 32);
        for (int k = 30; k < 54; ++k) EXPECT_EQ(b[k], 0) << "header byte " << k;
    }
}

TEST(Screenshot, BmpRowsGoBottomUpWithOnePixelPerDot) {
    TempDir dir;
    std::vector<uint32_t> frame = NumberedFrame();
    for (int dotWidth : {3, 2}) {
        SCOPED_TRACE(dotWidth);
        std::string path = dir.File("shot.bmp");
        ASSERT_TRUE(ScreenshotWriteBmp(path.c_str(), frame.data(), dotWidth));
        std::vector<uint8_t> b = ReadBytes(path);
        int width = kW / dotWidth;
        ASSERT_EQ(b.size(), 54u + width * kH * 4u);
        // Mismatches are counted and checked once, so a shifted image gives one failure instead of
        // tens of thousands.
        int wrong = 0;
        for (int fileRow = 0; fileRow < kH; ++fileRow) {
            for (int x = 0; x < width; ++x) {
                // File row 0 is the bottom row of the frame, and a dot takes the first of its
                // source pixels. For file row 0, x = 2 and dot width 3 this is column 6 of frame
                // row 269.
                uint32_t want = frame[(kH - 1 - fileRow) * kW + x * dotWidth];
                size_t at = 54 + (static_cast<size_t>(fileRow) * width + x) * 4;
                // blue, green, red, zero
                if (b[at] != (want & 0xFF) || b[at + 1] != (want >> 8 & 0xFF) || b[at + 2] != (want >> 16) ||
                    b[at + 3] != 0)
                    ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(Screenshot, AWhiteTopLeftCellIsTheLastRowsFirstEightPixels) {
    TempDir dir;
    std::vector<uint32_t> frame(kW * kH, 0);
    // 24 source pixels at a dot width of 3 make 8 dots. Frame rows 0 to 9 land in file rows 269
    // down to 260, so row 259 and column 8 are the first black neighbours.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 24; ++x) frame[y * kW + x] = 0xFFFFFF;
    std::string path = dir.File("cell.bmp");
    ASSERT_TRUE(ScreenshotWriteBmp(path.c_str(), frame.data(), 3));
    std::vector<uint8_t> b = ReadBytes(path);
    auto pixel = [&](int fileRow, int x) { return Le32(b, 54 + (fileRow * 336 + x) * 4); };
    EXPECT_EQ(pixel(269, 0), 0x00FFFFFFu);
    EXPECT_EQ(pixel(269, 7), 0x00FFFFFFu);
    EXPECT_EQ(pixel(269, 8), 0u);
    EXPECT_EQ(pixel(260, 7), 0x00FFFFFFu);
    EXPECT_EQ(pixel(259, 0), 0u);
    EXPECT_EQ(pixel(0, 0), 0u);
}

std::vector<uint8_t> DecodePng(const std::string& path, int& width, int& height) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint8_t> rgb;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return rgb;
    // Asking for RGB makes libpng deliver three bytes per pixel whatever the file holds. It must
    // be set before PNG_IMAGE_SIZE, which computes the buffer size from it.
    image.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) rgb.clear();
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return rgb;
}

TEST(Screenshot, PngHoldsTheSameDotsTopDown) {
    TempDir dir;
    std::vector<uint32_t> frame = NumberedFrame();
    for (int dotWidth : {3, 2}) {
        SCOPED_TRACE(dotWidth);
        std::string path = dir.File("shot.png");
        ASSERT_TRUE(ScreenshotWritePng(path.c_str(), frame.data(), dotWidth));
        int width = 0, height = 0;
        std::vector<uint8_t> rgb = DecodePng(path, width, height);
        ASSERT_EQ(width, kW / dotWidth);
        ASSERT_EQ(height, kH);
        ASSERT_EQ(rgb.size(), static_cast<size_t>(width) * height * 3);
        int wrong = 0;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < width; ++x) {
                // Unlike in the BMP, row 0 is the top one, and the bytes below come in the order
                // red, green, blue.
                uint32_t want = frame[y * kW + x * dotWidth];
                const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
                if (p[0] != (want >> 16) || p[1] != (want >> 8 & 0xFF) || p[2] != (want & 0xFF)) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(Screenshot, TheNameChoosesTheFormatAndFailuresAreReported) {
    TempDir dir;
    std::vector<uint32_t> frame(kW * kH, 0x123456);
    struct Case {
        const char* name;
        uint8_t first, second;
    };
    // Only the last extension counts, in either case; a name without one gets a BMP. The two bytes
    // are the start of each format's signature.
    const Case cases[] = {{"a.png", 0x89, 'P'}, {"b.PNG", 0x89, 'P'}, {"c.bmp", 'B', 'M'}, {"d", 'B', 'M'},
                          {"e.png.bmp", 'B', 'M'}};
    for (const Case& c : cases) {
        std::string path = dir.File(c.name);
        ASSERT_TRUE(ScreenshotWriteByName(path.c_str(), frame.data(), 3)) << c.name;
        std::vector<uint8_t> b = ReadBytes(path);
        ASSERT_GE(b.size(), 2u);
        EXPECT_EQ(b[0], c.first) << c.name;
        EXPECT_EQ(b[1], c.second) << c.name;
    }
    // The parent directories do not exist, and the writers must return false rather than create
    // them.
    std::string missing = dir.File("no/such/dir/x");
    EXPECT_FALSE(ScreenshotWriteBmp((missing + ".bmp").c_str(), frame.data(), 3));
    EXPECT_FALSE(ScreenshotWritePng((missing + ".png").c_str(), frame.data(), 3));
}

}  // namespace
