/*
 * Powers the machine on from the session's settings and files, collecting what went wrong in the
 * result instead of stopping at the first failure. An external ROM is read before MachinePowerOn,
 * which is handed the image; the key map, tape and SD card are loaded into the powered machine
 * after that. The whole sequence runs paused, and the pause state found at the start is put back
 * at the end.
 */
#include "core/shell/cold_start.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/files/files.h"
#include "core/keyboard/key_map.h"
#include "core/machine/machine.h"
#include "core/shell/session.h"
#include "core/storage/sd_card.h"
#include "core/storage/tape_deck.h"

std::string ReadExternalRom(Media& media) {
    std::string note;
    ExternalRom& rom = media.externalRom;
    RomPatches& p = rom.patches;
    p = RomPatches{0, 0, 0, 0, 0};
    std::vector<uint8_t> file;
    std::string reason;
    const std::string path = media.romFile.empty() ? "korvex.rom" : media.romFile.string();
    // The ten extra bytes hold five patch addresses of two bytes each. On failure the patches are
    // already 0, but rom.image keeps its earlier bytes.
    if (!ReadFileStart(path.c_str(), kRomSize + 10, file, reason)) return path + ": " + reason;
    size_t got = std::min(file.size(), static_cast<size_t>(kRomSize));
    if (got > 0) std::memcpy(rom.image, file.data(), got);  // an empty file has no data()
    if (got < static_cast<size_t>(kRomSize))
        note = path + ": " + std::to_string(got) + " bytes, less than the " + std::to_string(kRomSize) + " of a ROM";
    if (got == static_cast<size_t>(kRomSize)) {
        // Trailing addresses, high byte first.
        uint16_t* order[5] = {&p.tapeReadTrap, &p.tapeWriteTrap, &p.tapeStartTrap, &p.jumpPatch, &p.retPatch};
        size_t at = kRomSize;
        for (uint16_t* field : order) {
            // A file of kRomSize + 3 bytes sets tapeReadTrap only: the odd last byte is not half
            // an address.
            if (at + 2 > file.size()) break;
            *field = static_cast<uint16_t>(file[at] << 8 | file[at + 1]);
            at += 2;
        }
    }
    return note;
}

ColdStartResult ColdStart(Session& s) {
    Vg5000& m = *s.machine;
    ColdStartResult r;
    bool wasPaused = s.pause.paused;
    SetPause(s.pause, s.host, true);
    if (m.config.romChoice == 2) r.romNote = ReadExternalRom(s.media);
    MachinePowerOn(m, s.media.externalRom);
    LoadKeyMap(m, s.keyMap, s.media.keyMapFile, s.host.files);
    r.tapeError = TapeReload(m, s.media, s.host);
    const MediumLoad sd = SdReload(m, s.media, s.host);
    r.sdError = sd.error;
    r.sdOutOfMemory = sd.outOfMemory;
    HostRefreshStatusBar(s.host);
    InitProgram(m);
    m.cpu.pc = 0x0000;
    SetPause(s.pause, s.host, wasPaused);
    return r;
}
