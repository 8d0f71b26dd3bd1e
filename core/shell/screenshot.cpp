// BMP and PNG writers for the emulated screen.
#include "core/shell/screenshot.h"

#include <png.h>
#include <strings.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "core/ef9345/ef9345.h"
#include "core/host/frame_buffer.h"

int ScreenshotWidth(int dotWidth) { return kScreenshotSourceWidth / (dotWidth == 2 ? 2 : 3); }

int BmpFileSize(int dotWidth) { return kBmpHeaderSize + ScreenshotWidth(dotWidth) * kScreenshotHeight * 4; }

static void Put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
static void Put32(uint8_t* p, uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

bool ScreenshotWriteBmp(const char* path, const uint32_t* pixels, int dotWidth) {
    const int step = dotWidth == 2 ? 2 : 3;
    const int width = ScreenshotWidth(dotWidth);
    uint8_t header[kBmpHeaderSize] = {};
    header[0] = 'B';
    header[1] = 'M';
    Put32(header + 2, static_cast<uint32_t>(BmpFileSize(dotWidth)));
    Put32(header + 10, kBmpHeaderSize);
    Put32(header + 14, 40);
    Put32(header + 18, static_cast<uint32_t>(width));
    Put32(header + 22, kScreenshotHeight);
    Put16(header + 26, 1);
    Put16(header + 28, 32);

    FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return false;
    bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header;
    uint8_t row[kScreenshotSourceWidth / 2 * 4];
    for (int y = kScreenshotHeight - 1; ok && y >= 0; --y) {
        const uint32_t* source = pixels + y * kScreenshotSourceWidth;
        for (int x = 0; x < width; ++x) {
            uint32_t p = source[x * step];
            row[4 * x] = static_cast<uint8_t>(p);
            row[4 * x + 1] = static_cast<uint8_t>(p >> 8);
            row[4 * x + 2] = static_cast<uint8_t>(p >> 16);
            row[4 * x + 3] = 0;
        }
        ok = std::fwrite(row, 4, width, f) == static_cast<size_t>(width);
    }
    return std::fclose(f) == 0 && ok;
}

// The calls that may long-jump back to ScreenshotWritePng on a libpng error.
static void WritePngImage(png_structp png, png_infop info, FILE* f, const uint32_t* pixels, int step) {
    const int width = kScreenshotSourceWidth / step;
    static thread_local uint8_t row[kScreenshotSourceWidth / 2 * 3];
    png_init_io(png, f);
    png_set_IHDR(png, info, width, kScreenshotHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < kScreenshotHeight; ++y) {
        const uint32_t* source = pixels + y * kScreenshotSourceWidth;
        for (int x = 0; x < width; ++x) {
            uint32_t p = source[x * step];
            row[3 * x] = static_cast<uint8_t>(p >> 16);
            row[3 * x + 1] = static_cast<uint8_t>(p >> 8);
            row[3 * x + 2] = static_cast<uint8_t>(p);
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
}

bool ScreenshotWritePng(const char* path, const uint32_t* pixelsIn, int dotWidth) {
    // Values read after the long jump point live in memory.
    const uint32_t* const volatile pixels = pixelsIn;
    const volatile int step = dotWidth == 2 ? 2 : 3;
    FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(f);
        return false;
    }
    // libpng reports errors by a long jump back here; nothing with a
    // destructor lives in between.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    WritePngImage(png, info, f, pixels, step);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

bool ScreenshotWriteByName(const char* path, const uint32_t* pixels, int dotWidth) {
    size_t n = std::strlen(path);
    if (n >= 4 && strcasecmp(path + n - 4, ".png") == 0) return ScreenshotWritePng(path, pixels, dotWidth);
    return ScreenshotWriteBmp(path, pixels, dotWidth);
}

bool ScreenshotWrite(const char* path) { return ScreenshotWriteBmp(path, frameBuffer.pixels, ef9345.dotWidth); }

bool ScreenshotSave(const char* path) { return ScreenshotWriteByName(path, frameBuffer.pixels, ef9345.dotWidth); }
