#include "core/keyboard/evdev_scan_codes.h"

namespace {
struct ExtendedKey {
    int evdev;
    int scanCode;
};
// E0 keys of a PC keyboard by their evdev code.
constexpr ExtendedKey kExtendedKeys[] = {
    {96, 0x11C},   // keypad Enter
    {97, 0x11D},   // right Ctrl
    {98, 0x135},   // keypad /
    {99, 0x137},   // Print Screen / SysRq
    {100, 0x138},  // right Alt (AltGr)
    {102, 0x147},  // Home
    {103, 0x148},  // Up
    {104, 0x149},  // Page Up
    {105, 0x14B},  // Left
    {106, 0x14D},  // Right
    {107, 0x14F},  // End
    {108, 0x150},  // Down
    {109, 0x151},  // Page Down
    {110, 0x152},  // Insert
    {111, 0x153},  // Delete
    {125, 0x15B},  // left Windows key
    {126, 0x15C},  // right Windows key
    {127, 0x15D},  // Menu
};
}  // namespace

int ScanCodeFromEvdev(int evdevCode) {
    if ((evdevCode >= 1 && evdevCode <= 83) || (evdevCode >= 86 && evdevCode <= 88)) return evdevCode;
    for (const ExtendedKey& k : kExtendedKeys)
        if (k.evdev == evdevCode) return k.scanCode;
    return 0;
}
