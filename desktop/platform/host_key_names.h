// What the host's keyboard layout, as it stands, writes on a PC key: the
// character the key types without Shift, in capitals ("A" for the key an
// AZERTY keyboard has in the QWERTY Q place). Empty where the window system
// cannot tell (not X11) or the key types no character.
#pragma once

#include <QString>
#include <cstdint>

// code: set-1 scan code as keyMap holds it (0x100 + code for extended keys).
QString HostKeyCharacter(int32_t code);
