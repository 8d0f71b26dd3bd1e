// Host key codes to PC set-1 scan codes, the form the key map stores
// (scan code in the low byte, 0x100 for the E0-prefixed "extended" keys).
//
// Linux input (evdev) numbers the keys of a PC keyboard in set-1 order for
// codes 1-83 and 86-88; the extended keys have codes of their own. X11 key
// codes are evdev codes + 8.
#pragma once

// Returns the set-1 code (0x001-0x0FF, or 0x100 + code for extended keys),
// or 0 when the key has no one-byte set-1 code (Pause, multimedia keys...).
int ScanCodeFromEvdev(int evdevCode);
inline int ScanCodeFromX11(int x11KeyCode) { return x11KeyCode >= 8 ? ScanCodeFromEvdev(x11KeyCode - 8) : 0; }
