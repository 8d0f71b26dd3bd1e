// Readable names of PC keys as the key map holds them (set-1 scan code, plus
// 0x100 for an extended key), for the mapping window. Names follow the US
// legends of the keys' positions.
#pragma once

#include <cstdint>

// Null for 0 and for codes without a name.
const char* KeyName(int32_t code);
