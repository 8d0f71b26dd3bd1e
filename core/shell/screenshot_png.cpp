// The PNG half of the screenshots, apart so that a build without libpng
// (the browser's, which makes its PNG from the canvas) leaves it out.
#include <png.h>
#include <strings.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/ef9345/ef9345.h"
#include "core/files/files.h"
#include "core/host/frame_buffer.h"
#include "core/machine/machine.h"
#include "core/shell/screenshot.h"
#include "core/shell/session.h"

static void AppendPng(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

static void FlushPng(png_structp) {}

// The calls that may long-jump back to ScreenshotWritePng on a libpng error.
static void WritePngImage(png_structp png, png_infop info, std::vector<uint8_t>* out, const uint32_t* pixels,
                          int step) {
    const int width = kScreenshotSourceWidth / step;
    static thread_local uint8_t row[kScreenshotSourceWidth / 2 * 3];
    png_set_write_fn(png, out, AppendPng, FlushPng);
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

// Encodes the picture into *out; false on a libpng error.
static bool EncodePng(std::vector<uint8_t>* out, const uint32_t* pixelsIn, int dotWidth) {
    // Values read after the long jump point live in memory.
    const uint32_t* const volatile pixels = pixelsIn;
    const volatile int step = dotWidth == 2 ? 2 : 3;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // libpng reports errors by a long jump back here; nothing with a
    // destructor lives in between.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    WritePngImage(png, info, out, pixels, step);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool ScreenshotWritePng(const char* path, const uint32_t* pixels, int dotWidth, WriteOutcome* outcome,
                        WriteMode mode) {
    std::vector<uint8_t> file;
    if (!EncodePng(&file, pixels, dotWidth)) {
        WriteOutcome failed = {false, false, path, "the PNG encoder failed"};
        return ReportOutcome(FileReports{}, failed, outcome);
    }
    return ReportOutcome(FileReports{}, WriteWholeFile(path, file.data(), file.size(), mode), outcome);
}

bool ScreenshotWriteByName(const char* path, const uint32_t* pixels, int dotWidth, WriteOutcome* outcome) {
    size_t n = std::strlen(path);
    if (n >= 4 && strcasecmp(path + n - 4, ".png") == 0) return ScreenshotWritePng(path, pixels, dotWidth, outcome);
    return ScreenshotWriteBmp(path, pixels, dotWidth, outcome);
}

bool ScreenshotSave(Session& s, const FrameBuffer& screen, const char* path, WriteOutcome* outcome) {
    WriteOutcome written;
    ScreenshotWriteByName(path, screen.pixels, s.machine->ef9345.dotWidth, &written);
    return ReportOutcome(s.host.files, written, outcome);
}
