/*
 * Checks the translation of X11 and evdev key codes to PC set-1 scan codes against a table of
 * known keys, then the codes that have none. An X11 key code is the evdev code plus 8.
 */
#include <gtest/gtest.h>

#include "core/keyboard/evdev_scan_codes.h"

TEST(EvdevScanCodes, KnownKeys) {
    struct Case {
        int x11;
        // Keys with the E0 prefix have 0x100 added to their one-byte code: Return is 0x1C and
        // keypad Enter 0x11C.
        int scanCode;
        const char* key;
    } cases[] = {
        {9, 0x01, "Escape"},        {10, 0x02, "1"},         {24, 0x10, "Q"},
        {36, 0x1C, "Return"},       {37, 0x1D, "left Ctrl"}, {50, 0x2A, "left Shift"},
        {62, 0x36, "right Shift"},  {64, 0x38, "left Alt"},  {65, 0x39, "Space"},
        {67, 0x3B, "F1"},           {91, 0x53, "keypad ."},  {94, 0x56, "102nd key"},
        {95, 0x57, "F11"},          {96, 0x58, "F12"},       {104, 0x11C, "keypad Enter"},
        {105, 0x11D, "right Ctrl"}, {106, 0x135, "keypad /"}, {107, 0x137, "Print"},
        {108, 0x138, "right Alt"},  {110, 0x147, "Home"},    {111, 0x148, "Up"},
        {112, 0x149, "Page Up"},    {113, 0x14B, "Left"},    {114, 0x14D, "Right"},
        {115, 0x14F, "End"},        {116, 0x150, "Down"},    {117, 0x151, "Page Down"},
        {118, 0x152, "Insert"},     {119, 0x153, "Delete"},  {133, 0x15B, "left Windows"},
        {134, 0x15C, "right Windows"}, {135, 0x15D, "Menu"},
    };
    for (const Case& c : cases) EXPECT_EQ(ScanCodeFromX11(c.x11), c.scanCode) << c.key;
}

TEST(EvdevScanCodes, KeysWithoutOneByteCodeGiveZero) {
    // 84/85 are unassigned in set-1 order, 119 is Pause, 0..7 are not X11 key codes.
    for (int evdev : {0, 84, 85, 89, 119, 128, 255, 1000, -5}) EXPECT_EQ(ScanCodeFromEvdev(evdev), 0) << evdev;
    // Taking 8 off gives -8 and -1, so negative codes must give zero too.
    for (int x11 : {0, 7}) EXPECT_EQ(ScanCodeFromX11(x11), 0) << x11;
}
