// Key presses and releases reaching the keyboard matrix (portLatch 0x80-0x87,
// bit 0 = down) and the joystick bytes (portLatch 7 and 8: bit 0 up, 1 right,
// 2 down, 3 left, 4 first button, 5 second button; 0 = active).
// Presses are not counted: releasing either of two keys on one matrix
// position (the two shift keys) releases the position.
#pragma once

#include <cstdint>

struct KeyMap;
struct Vg5000;

// keyData: scan code in bits 0-7, extended flag in bit 8, higher bits
// ignored. released: 0 for a press. Acts on the lowest index of map holding
// the code; code 0 does nothing.
void PcKeyEvent(Vg5000& m, const KeyMap& map, uint32_t keyData, int released);
// The lowest index of map holding the PC key (same keyData); -1 for none.
int KeyIndexForPcKey(const KeyMap& map, uint32_t keyData);
// index 0-74 into keyTable. DELTA requests the NMI on a press.
void KeyEvent(Vg5000& m, int index, int released);
// Host joystick button: bit 4 of the joystick byte, whichever button it is.
void SetJoystickFire(Vg5000& m, int joystick, bool pressed);
