// Any korvex.rom: an image of at most 16 KB, patch addresses that stay
// inside the ROM, no write outside it.
#include <unistd.h>

#include <cstring>

#include "core/machine/machine.h"
#include "core/shell/cold_start.h"
#include "fuzz/fuzz_file.h"
#include "fuzz/fuzz_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Session& s = FuzzSession();
    Vg5000& m = *s.machine;
    // ReadExternalRom opens korvex.rom in the current directory.
    static const bool moved = chdir(FuzzDirectory().c_str()) == 0;
    FUZZ_CHECK(moved);
    FuzzWriteFile("korvex.rom", data, size);
    ExternalRom& external = s.media.externalRom;
    std::memset(external.image, 0, sizeof external.image);
    m.config.romChoice = 2;
    ReadExternalRom(s.media);
    LoadRom(m, external);
    FUZZ_CHECK(m.rom == m.romImage);
    const RomPatches& p = m.romPatches;
    if (size < static_cast<size_t>(kRomSize) + 2) FUZZ_CHECK(p.tapeReadTrap == 0);
    if (size < static_cast<size_t>(kRomSize) + 10) FUZZ_CHECK(p.retPatch == 0);
    // The image bytes that no patch covers are the file's.
    size_t imageBytes = size < static_cast<size_t>(kRomSize) ? size : kRomSize;
    for (size_t a = 0; a < imageBytes; ++a) {
        uint16_t address = static_cast<uint16_t>(a);
        auto covers = [address](uint16_t at, int length) {
            return at > 0 && address >= at && address < at + length;
        };
        if (covers(p.tapeWriteTrap, 2) || covers(p.tapeStartTrap, 2) || covers(p.tapeReadTrap, 2) ||
            covers(p.jumpPatch, 2) || covers(p.retPatch, 1))
            continue;
        FUZZ_CHECK(m.romImage[a] == data[a] && external.image[a] == data[a]);
    }
    return 0;
}
