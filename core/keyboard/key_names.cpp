/*
 * Gives the display name of a PC key from its scan code. Plain codes index an array directly, and
 * extended ones, which are sparse, are searched in a list of pairs. The names are string literals,
 * so callers may keep the pointer and must not free it.
 */
#include "core/keyboard/key_names.h"

// Set-1 scan codes 0x00-0x58 without the extended flag.
static const char* const kBaseNames[0x59] = {
    nullptr, "Esc", "1", "2", "3", "4", "5", "6",                                       // 00
    "7", "8", "9", "0", "-", "=", "Backspace", "Tab",                                   // 08
    "Q", "W", "E", "R", "T", "Y", "U", "I",                                             // 10
    "O", "P", "[", "]", "Enter", "Left Ctrl", "A", "S",                                 // 18
    "D", "F", "G", "H", "J", "K", "L", ";",                                             // 20
    "'", "`", "Left Shift", "\\", "Z", "X", "C", "V",                                   // 28
    "B", "N", "M", ",", ".", "/", "Right Shift", "Keypad *",                            // 30
    "Left Alt", "Space", "Caps Lock", "F1", "F2", "F3", "F4", "F5",                     // 38
    "F6", "F7", "F8", "F9", "F10", "Num Lock", "Scroll Lock", "Keypad 7",                  // 40
    "Keypad 8", "Keypad 9", "Keypad -", "Keypad 4", "Keypad 5", "Keypad 6", "Keypad +", "Keypad 1",  // 48
    "Keypad 2", "Keypad 3", "Keypad 0", "Keypad .", "Sys Req", nullptr, "102nd Key", "F11",  // 50
    "F12",                                                                              // 58
};

// The code includes the 0x100 flag, which keeps 0x11D (Right Ctrl) apart from plain 0x1D (Left
// Ctrl).
struct ExtendedName {
    int32_t code;
    const char* name;
};

static const ExtendedName kExtendedNames[] = {
    {0x11C, "Keypad Enter"},
    {0x11D, "Right Ctrl"},
    {0x135, "Keypad /"},
    {0x137, "Print Screen"},
    {0x138, "Right Alt"},
    {0x147, "Home"},
    {0x148, "Up"},
    {0x149, "Page Up"},
    {0x14B, "Left"},
    {0x14D, "Right"},
    {0x14F, "End"},
    {0x150, "Down"},
    {0x151, "Page Down"},
    {0x152, "Insert"},
    {0x153, "Delete"},
    {0x15B, "Left Windows"},
    {0x15C, "Right Windows"},
    {0x15D, "Menu"},
};

const char* KeyName(int32_t code) {
    // The bounds match the array's 0x59 entries and keep negative codes from indexing it. A code
    // inside them can still give null, as 0x55 does.
    if (code > 0 && code < 0x59) return kBaseNames[code];
    for (const ExtendedName& e : kExtendedNames)
        if (e.code == code) return e.name;
    // Reached by 0, negative codes and codes in neither table, so callers must handle null.
    return nullptr;
}
