// The PC key assigned to each emulated key, and its file korvex.key: the 75
// entries in index order, each a little-endian signed 32-bit integer, 300
// bytes, no header. A shorter file replaces only the leading bytes it holds.
#pragma once

#include <cstdint>
#include <filesystem>

#include "core/files/files.h"
#include "core/keyboard/key_table.h"
#include "core/machine/media.h"

struct Vg5000;

constexpr const char* kKeyMapFile = "korvex.key";  // the default path: the current directory
constexpr int kKeyMapFileBytes = kKeyCount * 4;
// A larger file is refused; up to this, its first kKeyMapFileBytes are read.
constexpr int64_t kMaxKeyMapFileBytes = 65536;

// The user's key map: the PC key (keyData, as key_events.h reads it; 0 for
// none) that presses each emulated key, in keyTable's order. The front end's
// session owns it.
struct KeyMap {
    int32_t pcKey[kKeyCount];
};

// Where korvex.key is read and written; null or empty: kKeyMapFile.
void SetKeyMapPath(Media& media, const char* path);

// Releases every key and joystick bit, then loads map: the defaults, with
// the key map file (empty: kKeyMapFile) read over them when it can be read.
// One that is there but cannot be read (not a regular file, larger than
// kMaxKeyMapFileBytes, unreadable) is said to reports.
void LoadKeyMap(Vg5000& m, KeyMap& map, const std::filesystem::path& file, const FileReports& reports);
void KeyMapSetDefaults(KeyMap& map);
bool KeyMapIsDefault(const KeyMap& map);
// Writes the key map file (empty: kKeyMapFile) when map differs from the
// defaults. Returns true when the file was written (atomically replaced); a
// failure goes to reports.
bool KeyMapWrite(const KeyMap& map, const std::filesystem::path& file, const FileReports& reports);
void KeyMapDelete(const std::filesystem::path& file);
