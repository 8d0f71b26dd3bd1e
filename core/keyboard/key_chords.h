// Characters to the VG5000 keys that type them with our firmware (its legend
// is firmware/KEYBOARD.md), for typing by character: whatever the host's
// layout, the character its key produced is typed.
//
// Letters keep the VG5000's own case rule: a lower-case letter is its key
// alone (a capital until MINUSCULE is switched on), a capital is the key with
// SHIFT (the other case). Other characters are their key alone, with SHIFT or
// with CTRL as the legend has them.
#pragma once

#include <cstdint>

struct KeyChord {
    int key;  // index into keyTable
    bool shift;
    bool ctrl;
};

// False when no key types the character (control characters included).
bool KeyChordFor(uint32_t codePoint, KeyChord& chord);
// Index of the keyTable entry of that name; -1 when there is none.
int KeyIndexByName(const char* name);

// keyTable indexes of the modifier keys a chord uses.
int KeyChordShiftKey();  // MAJ GAUCHE
int KeyChordCtrlKey();   // CTRL
