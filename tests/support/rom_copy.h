// Which image the machine runs: a copy of a built-in ROM, never the array.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "core/machine/machine.h"

// Whether the ROM in force in `m` is a copy of `image` (the patched bytes
// aside) held by the machine rather than the array itself.
inline bool RomIsCopyOf(const Vg5000& m, const uint8_t* image) {
    if (m.rom != m.romImage) return false;
    const RomPatches& p = m.romPatches;
    auto patched = [&p](int a) {
        for (uint16_t t : {p.tapeWriteTrap, p.tapeStartTrap, p.tapeReadTrap, p.jumpPatch})
            if (t > 0 && (a == t || a == t + 1)) return true;
        return p.retPatch > 0 && a == p.retPatch;
    };
    for (int a = 0; a < kRomSize; ++a)
        if (!patched(a) && m.rom[a] != image[a]) return false;
    return true;
}

