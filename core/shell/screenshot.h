// Screenshots: the emulated screen as a picture file, one pixel per
// emulated dot (336 x 270 in the 40-column modes, 504 x 270 in the 80-column
// mode), taken from the 1,008 x 270 frame buffer by keeping every dotWidth-th
// pixel of each row.
//
// BMP: a 54-byte header (file header "BM", size, pixel offset 54; info
// header of 40 bytes, width, height +270 so rows go bottom-up, 1 plane,
// 32 bits, no compression, the rest 0), then the rows from the last to the
// first, each pixel as blue, green, red, 0. PNG: 8-bit RGB, rows top-down.
#pragma once

#include <cstdint>

#include "core/files/files.h"

struct Session;
struct FrameBuffer;

constexpr int kScreenshotSourceWidth = 1008;
constexpr int kScreenshotHeight = 270;
constexpr int kBmpHeaderSize = 54;

// 1008 / dotWidth; a dot width other than 2 counts as 3.
int ScreenshotWidth(int dotWidth);
// 54 + width x 270 x 4.
int BmpFileSize(int dotWidth);

// pixels: 1,008 x 270 values 0x00RRGGBB, rows top to bottom. Each returns
// whether the whole file was written (atomically replaced, or created
// exclusively); a failed or non-atomic write goes to *outcome when given;
// the writes of the front end's picture (ScreenshotWrite, ScreenshotSave) go
// to s.host.files otherwise.
bool ScreenshotWriteBmp(const char* path, const uint32_t* pixels, int dotWidth, WriteOutcome* outcome = nullptr,
                        WriteMode mode = WriteMode::Replace);
bool ScreenshotWritePng(const char* path, const uint32_t* pixels, int dotWidth, WriteOutcome* outcome = nullptr,
                        WriteMode mode = WriteMode::Replace);
// The front end's picture (its presenter's pixels) at the EF9345's dot
// width, as BMP (F12).
bool ScreenshotWrite(Session& s, const FrameBuffer& screen, const char* path, WriteOutcome* outcome = nullptr,
                     WriteMode mode = WriteMode::Replace);
// The same picture for the menu command: PNG for a ".png" name, else BMP.
bool ScreenshotSave(Session& s, const FrameBuffer& screen, const char* path, WriteOutcome* outcome = nullptr);
// PNG when the name ends in ".png" (any case), BMP otherwise.
bool ScreenshotWriteByName(const char* path, const uint32_t* pixels, int dotWidth, WriteOutcome* outcome = nullptr);
