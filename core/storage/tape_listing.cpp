/*
 * Scans a tape image offset by offset and turns each position that IsHeader accepts into a text
 * line; the bounds check in IsHeader also covers the type and name bytes that TapeListing reads
 * afterwards.
 */
#include "core/storage/tape_listing.h"

#include <cstdio>

static bool IsHeader(const uint8_t* d, int32_t length, int32_t i) {
    // i + 41 is the farthest byte looked at; bytes at or past the end never match.
    if (static_cast<int64_t>(i) + 41 >= length) return false;
    for (int k = 0; k < 10; ++k)
        if (d[i + k] != 0xD3) return false;
    return d[i + 17] == 0 && d[i + 32] == 0xD6 && d[i + 41] == 0xD6;
}

std::vector<std::string> TapeListing(const uint8_t* data, int32_t length) {
    std::vector<std::string> lines;
    if (!data || length <= 32) return lines;
    for (int32_t i = 0; i < length - 32; ++i) {
        if (!IsHeader(data, length, i)) continue;
        char name[7];
        int n = 0;
        // Stops at six characters, so the closing 0 always fits in name; a shorter name ends at
        // its first 0.
        while (n < 6 && data[i + 11 + n] != 0) {
            name[n] = static_cast<char>(data[i + 11 + n]);
            ++n;
        }
        name[n] = 0;
        char line[32];
        std::snprintf(line, sizeof line, "%04d : %s\t%02x", i / 500, name, data[i + 10]);
        lines.emplace_back(line);
    }
    return lines;
}
