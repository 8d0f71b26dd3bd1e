// Small file helpers of the runner: bounded whole-file reads and the
// reasons of failures, worded for the one-line messages.
#pragma once

#include <cstdint>
#include <string>

#include "core/files/files.h"  // ReadWholeFile

// The most each input may hold: what its format can use.
constexpr int64_t kMaxRomFile = 16384 + 10;              // the ROM and its five patch addresses
constexpr int64_t kMaxTapeFile = 0x7FFFFFFF / 2 - 4096;  // what the deck takes
constexpr int64_t kMaxSdFile = 0x7FFFFFFF - 3072;        // the image after the card's volume
constexpr int64_t kMaxBinaryFile = 65536;                // the address space
constexpr int64_t kMaxTypedTextFile = 16 << 20;

// Whether it is a regular file of at most maxBytes that opens for reading.
bool CheckReadable(const char* path, int64_t maxBytes, std::string& reason);
// The reason of the last failed call, from errno.
std::string ErrnoReason(const char* what);
// "korvex-headless: <option> <file>: <reason>" on standard error.
void ReportFileError(const char* option, const std::string& path, const std::string& reason);
