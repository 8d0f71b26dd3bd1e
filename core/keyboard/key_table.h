// The 75 emulated keys: the 63 keys of the VG5000 keyboard, then six
// directions and buttons for each joystick.
//
// Matrix code of a keyboard key: row (0-7) x 16 + bit (0-7); the key is read
// as that bit of port 0x80 + row, 0 while down. DELTA (index 11) is not in
// the matrix (0xFF): it raises the NMI. Joystick keys carry 0x80-0x8B, shown
// only: indexes 63-68 drive bits 0-5 of joystick 0, 69-74 those of joystick 1
// (up, right, down, left, first button, second button).
//
// PC keys are set-1 scan codes, plus 0x100 for an extended key; 0 = none.
#pragma once

#include <cstdint>

constexpr int kKeyCount = 75;
constexpr int kKeyDelta = 11;
constexpr int kKeyFirstJoystick = 63;  // 63-68 joystick 0, 69-74 joystick 1
constexpr int kMatrixKeyCount = 63;

struct KeyRow {
    const char* name;  // UTF-8
    uint8_t matrixCode;
    int32_t defaultPcKey;
};

extern const KeyRow keyTable[kKeyCount];
