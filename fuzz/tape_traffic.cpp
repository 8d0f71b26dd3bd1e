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
#include "fuzz/fuzz_machine.h"

namespace {
void CheckDeck(const Vg5000& m) {
    FUZZ_CHECK(m.tapeDeck.length >= 0);
    FUZZ_CHECK(m.tapeDeck.position >= 0 && m.tapeDeck.position <= m.tapeDeck.length + 1);
    if (m.tapeDeck.loaded) {
        FUZZ_CHECK(m.tapeDeck.data != nullptr);
        FUZZ_CHECK(m.tapeDeck.length <= m.tapeDeck.capacity);
        FUZZ_CHECK(m.tapeDeck.position <= m.tapeDeck.capacity);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Vg5000& m = FuzzMachine();
    // The first byte splits the input: that many bytes (times 8) of tape, the
    // rest operations.
    size_t tapeBytes = size == 0 ? 0 : data[0] * 8u;
    if (tapeBytes > size - (size > 0)) tapeBytes = size - (size > 0);
    const uint8_t* tape = data + (size > 0);
    const uint8_t* ops = tape + tapeBytes;
    const size_t opCount = size - (size > 0) - tapeBytes;

    std::string path = FuzzWriteFile("tape.k7", tape, tapeBytes);
    TapeClear(m, FuzzSession().media);
    FuzzSession().media.tapePath = path.c_str();
    m.config.tapeWriteProtect = false;
    m.config.tapeAudible = false;
    m.config.tapeActualSpeed = false;
    m.romPatches = kBuiltinRomPatches;
    TapeReload(m, FuzzSession().media, FuzzSession().host);
    FUZZ_CHECK(m.tapeDeck.loaded && m.tapeDeck.length == static_cast<int32_t>(tapeBytes));
    CheckDeck(m);

    const RomPatches& p = m.romPatches;
    for (size_t k = 0; k + 1 < opCount && k < 4000; k += 2) {
        uint8_t op = ops[k], arg = ops[k + 1];
        switch (op % 6) {
            case 0: m.cpu.pc = static_cast<uint16_t>(p.tapeReadTrap + 2); break;
            case 1: m.cpu.pc = static_cast<uint16_t>(p.tapeWriteTrap + 2); m.cpu.af = static_cast<uint16_t>(arg << 8); break;
            case 2: m.cpu.pc = static_cast<uint16_t>(p.tapeStartTrap + 2); break;
            case 3: TapeSeek(m, FuzzSession().host, static_cast<int32_t>(arg) * 37 - 100); CheckDeck(m); continue;
            case 4: m.config.tapeWriteProtect = arg & 1; continue;
            case 5: m.cpu.pc = arg; break;  // a PC that is no trap
        }
        TapeTrap(m, m.cpu);
        CheckDeck(m);
    }
    const int32_t length = m.tapeDeck.length;
    const bool modified = m.tapeDeck.modified;
    std::vector<uint8_t> expected(m.tapeDeck.data, m.tapeDeck.data + length);
    TapeFlush(m, FuzzSession().media, FuzzSession().host);
    if (modified) {
        FILE* f = std::fopen(path.c_str(), "rb");
        FUZZ_CHECK(f != nullptr);
        std::vector<uint8_t> back(static_cast<size_t>(length) + 1);
        size_t got = std::fread(back.data(), 1, back.size(), f);
        std::fclose(f);
        FUZZ_CHECK(got == static_cast<size_t>(length));
        FUZZ_CHECK(std::memcmp(back.data(), expected.data(), got) == 0);
    }
    TapeClear(m, FuzzSession().media);
    FuzzSession().media.tapePath.clear();
    return 0;
}
