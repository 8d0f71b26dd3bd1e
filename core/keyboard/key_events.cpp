/*
 * Turns key events into port latch bits, where a press clears the bit and a release sets it:
 * PcKeyEvent finds the key's index through the map and passes it to KeyEvent, while
 * SetJoystickFire bypasses both.
 */
#include "core/keyboard/key_events.h"

#include "core/keyboard/key_map.h"
#include "core/machine/machine.h"
#include "core/z80/z80.h"

static void SetBit(uint8_t& byte, int bit, bool down) {
    uint8_t mask = static_cast<uint8_t>(1u << bit);
    byte = down ? static_cast<uint8_t>(byte & ~mask) : static_cast<uint8_t>(byte | mask);
}

void KeyEvent(Vg5000& m, int index, int released) {
    bool down = released == 0;
    // Tested before the matrix range, which also contains this index: its code 0xFF would
    // otherwise select portLatch[0x8F], outside the eight rows.
    if (index == kKeyDelta) {
        if (down) Z80Interrupt(m.cpu, m.bus, kZ80NmiVector);
    } else if (index >= 0 && index < kMatrixKeyCount) {
        uint8_t code = keyTable[index].matrixCode;
        SetBit(m.portLatch[0x80 + (code >> 4)], code & 7, down);
    } else if (index >= kKeyFirstJoystick && index < kKeyFirstJoystick + 6) {
        SetBit(m.portLatch[7], index - kKeyFirstJoystick, down);
    } else if (index >= kKeyFirstJoystick + 6 && index < kKeyCount) {
        // Index 70 gives 70 - 63 - 6 = 1, joystick 1's right direction.
        SetBit(m.portLatch[8], index - kKeyFirstJoystick - 6, down);
    }
}

int KeyIndexForPcKey(const KeyMap& map, uint32_t keyData) {
    int32_t code = static_cast<int32_t>(keyData & 0x1FF);
    // Unassigned entries hold 0, so code 0 would otherwise match the first of them.
    if (code == 0) return -1;
    for (int i = 0; i < kKeyCount; ++i)
        if (map.pcKey[i] == code) return i;
    return -1;
}

void PcKeyEvent(Vg5000& m, const KeyMap& map, uint32_t keyData, int released) {
    int index = KeyIndexForPcKey(map, keyData);
    if (index >= 0) KeyEvent(m, index, released);
}

void SetJoystickFire(Vg5000& m, int joystick, bool pressed) {
    // Any other number would reach a latch that is not a joystick byte.
    if (joystick < 0 || joystick > 1) return;
    SetBit(m.portLatch[7 + joystick], 4, pressed);
}
