#include "core/keyboard/key_map.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/files/files.h"
#include "core/machine/machine.h"

void SetKeyMapPath(Media& media, const char* path) { media.keyMapFile = path ? path : ""; }

// The key map file in force: the one set, else korvex.key here.
static std::string KeyMapPath(const std::filesystem::path& file) {
    return file.empty() ? std::string(kKeyMapFile) : file.string();
}

void KeyMapSetDefaults(KeyMap& map) {
    for (int i = 0; i < kKeyCount; ++i) map.pcKey[i] = keyTable[i].defaultPcKey;
}

bool KeyMapIsDefault(const KeyMap& map) {
    for (int i = 0; i < kKeyCount; ++i)
        if (map.pcKey[i] != keyTable[i].defaultPcKey) return false;
    return true;
}

static void Encode(const KeyMap& map, uint8_t out[kKeyMapFileBytes]) {
    for (int i = 0; i < kKeyCount; ++i) {
        uint32_t v = static_cast<uint32_t>(map.pcKey[i]);
        for (int b = 0; b < 4; ++b) out[4 * i + b] = static_cast<uint8_t>(v >> (8 * b));
    }
}

static void Decode(const uint8_t in[kKeyMapFileBytes], KeyMap& map) {
    for (int i = 0; i < kKeyCount; ++i) {
        uint32_t v = 0;
        for (int b = 0; b < 4; ++b) v |= static_cast<uint32_t>(in[4 * i + b]) << (8 * b);
        map.pcKey[i] = static_cast<int32_t>(v);
    }
}

void LoadKeyMap(Vg5000& m, KeyMap& map, const std::filesystem::path& file, const FileReports& reports) {
    m.portLatch[7] = 0xFF;
    m.portLatch[8] = 0xFF;
    for (int row = 0x80; row <= 0x87; ++row) m.portLatch[row] = 0xFF;
    KeyMapSetDefaults(map);
    // A FIFO, a directory or an oversized file is not a map: the defaults,
    // and the user is told (a missing file is a first start, not said).
    std::vector<uint8_t> bytesRead;
    std::string reason;
    const std::string path = KeyMapPath(file);
    if (!ReadWholeFile(path.c_str(), kMaxKeyMapFileBytes, bytesRead, reason)) {
        ReportReadProblem(reports, path.c_str(), reason);
        return;
    }
    if (bytesRead.size() > static_cast<size_t>(kKeyMapFileBytes)) bytesRead.resize(kKeyMapFileBytes);
    // Byte-wise over the defaults, so a short file changes only what it holds.
    uint8_t bytes[kKeyMapFileBytes];
    Encode(map, bytes);
    std::copy(bytesRead.begin(), bytesRead.end(), bytes);
    Decode(bytes, map);
}

bool KeyMapWrite(const KeyMap& map, const std::filesystem::path& file, const FileReports& reports) {
    if (KeyMapIsDefault(map)) return false;
    uint8_t bytes[kKeyMapFileBytes];
    Encode(map, bytes);
    return ReportOutcome(reports, WriteWholeFile(KeyMapPath(file).c_str(), bytes, sizeof bytes));
}

void KeyMapDelete(const std::filesystem::path& file) { std::remove(KeyMapPath(file).c_str()); }
