// A tape file of any content, then trap traffic taken from the input: reads,
// writes, starts of reads, seeks and protection changes. The deck keeps
// position within 0 .. length + 1 and length within the buffer, and its flush
// writes exactly the tape's bytes.
#include <unistd.h>

#include <cstring>
#include <vector>

#include "core/machine/machine.h"
#include "core/settings/settings.h"
#include "core/storage/tape_deck.h"
#include "core/z80/z80.h"
#include "fuzz/fuzz_file.h"

namespace {
void CheckDeck() {
    FUZZ_CHECK(vg.tapeDeck.length >= 0);
    FUZZ_CHECK(vg.tapeDeck.position >= 0 && vg.tapeDeck.position <= vg.tapeDeck.length + 1);
    if (vg.tapeDeck.loaded) {
        FUZZ_CHECK(vg.tapeDeck.data != nullptr);
        FUZZ_CHECK(vg.tapeDeck.length <= vg.tapeDeck.capacity);
        FUZZ_CHECK(vg.tapeDeck.position <= vg.tapeDeck.capacity);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte splits the input: that many bytes (times 8) of tape, the
    // rest operations.
    size_t tapeBytes = size == 0 ? 0 : data[0] * 8u;
    if (tapeBytes > size - (size > 0)) tapeBytes = size - (size > 0);
    const uint8_t* tape = data + (size > 0);
    const uint8_t* ops = tape + tapeBytes;
    const size_t opCount = size - (size > 0) - tapeBytes;

    std::string path = FuzzWriteFile("tape.k7", tape, tapeBytes);
    TapeClear(vg);
    std::snprintf(settings.tapePath, kPathSize, "%s", path.c_str());
    vg.config.tapeWriteProtect = false;
    vg.config.tapeAudible = false;
    vg.config.tapeActualSpeed = false;
    vg.romPatches = kBuiltinRomPatches;
    TapeLoad(vg, false);
    FUZZ_CHECK(vg.tapeDeck.loaded && vg.tapeDeck.length == static_cast<int32_t>(tapeBytes));
    CheckDeck();

    const RomPatches& p = vg.romPatches;
    for (size_t k = 0; k + 1 < opCount && k < 4000; k += 2) {
        uint8_t op = ops[k], arg = ops[k + 1];
        switch (op % 6) {
            case 0: vg.cpu.pc = static_cast<uint16_t>(p.tapeReadTrap + 2); break;
            case 1: vg.cpu.pc = static_cast<uint16_t>(p.tapeWriteTrap + 2); vg.cpu.af = static_cast<uint16_t>(arg << 8); break;
            case 2: vg.cpu.pc = static_cast<uint16_t>(p.tapeStartTrap + 2); break;
            case 3: TapeSeek(vg, static_cast<int32_t>(arg) * 37 - 100); CheckDeck(); continue;
            case 4: vg.config.tapeWriteProtect = arg & 1; continue;
            case 5: vg.cpu.pc = arg; break;  // a PC that is no trap
        }
        TapeTrap(vg, vg.cpu);
        CheckDeck();
    }
    const int32_t length = vg.tapeDeck.length;
    const bool modified = vg.tapeDeck.modified;
    std::vector<uint8_t> expected(vg.tapeDeck.data, vg.tapeDeck.data + length);
    TapeFlush(vg);
    if (modified) {
        FILE* f = std::fopen(path.c_str(), "rb");
        FUZZ_CHECK(f != nullptr);
        std::vector<uint8_t> back(static_cast<size_t>(length) + 1);
        size_t got = std::fread(back.data(), 1, back.size(), f);
        std::fclose(f);
        FUZZ_CHECK(got == static_cast<size_t>(length));
        FUZZ_CHECK(std::memcmp(back.data(), expected.data(), got) == 0);
    }
    TapeClear(vg);
    settings.tapePath[0] = 0;
    return 0;
}
