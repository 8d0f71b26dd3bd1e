// The list of programs on a tape, found from the ROM's block layout:
//   +0  10 x 0xD3 header sync   +10 type   +11 name (ends at the first 0)
//   +17 0                       +32 10 x 0xD6 data sync
// Shared by the tape window and the headless runner.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One line per header: "%04d : %s\t%02x" with offset / 500, the name and the
// type byte.
std::vector<std::string> TapeListing(const uint8_t* data, int32_t length);
