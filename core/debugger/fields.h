// Reading the debugger's hexadecimal entry fields.
//
// A field is read like the host's "%x" conversion on its first characters
// only: an address field keeps at most 4 characters, a byte field 2. Leading
// blanks, one sign and a 0x prefix are accepted; reading stops at the first
// character that is not a hexadecimal digit; nothing readable gives 0. A minus
// sign negates the value before it is cut to 16 or 8 bits ("-1" is FFFF).
#pragma once

#include <cstdint>

constexpr int kAddressFieldChars = 4;
constexpr int kByteFieldChars = 2;

// The value of the first maxChars characters of text (null reads as empty).
uint32_t ReadHexField(const char* text, int maxChars);

inline uint16_t ReadAddressField(const char* text) {
    return static_cast<uint16_t>(ReadHexField(text, kAddressFieldChars));
}

inline uint8_t ReadByteField(const char* text) {
    return static_cast<uint8_t>(ReadHexField(text, kByteFieldChars));
}
