// The PNG half of the screenshots, apart so that a build without libpng
// (the browser's, which makes its PNG from the canvas) leaves it out.
#include <png.h>
#include <strings.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "core/ef9345/ef9345.h"
#include "core/host/frame_buffer.h"
#include "core/shell/screenshot.h"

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

bool ScreenshotSave(const char* path) { return ScreenshotWriteByName(path, frameBuffer.pixels, ef9345.dotWidth); }
