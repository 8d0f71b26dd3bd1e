// Any .k7 file: it loads as a tape of exactly its bytes, the traps read them
// back in order and then report the end once, and the listing only names
// headers that lie inside the tape.
#include <cstdlib>
#include <cstring>

#include "core/machine/machine.h"
#include "core/settings/settings.h"
#include "core/storage/tape_deck.h"
#include "core/storage/tape_listing.h"
#include "fuzz/fuzz_file.h"
#include "fuzz/fuzz_machine.h"

static int warnings;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Vg5000& m = FuzzMachine();
    std::string path = FuzzWriteFile("tape.k7", data, size);
    m.tapeDeck.modified = false;
    TapeUnload(m, FuzzSession().media, FuzzSession().host);
    FuzzSession().media.tapePath = path.c_str();
    TapeReload(m, FuzzSession().media, FuzzSession().host);
    FUZZ_CHECK(m.tapeDeck.loaded);
    FUZZ_CHECK(m.tapeDeck.length == static_cast<int32_t>(size));

    std::vector<std::string> lines = TapeListing(m.tapeDeck.data, m.tapeDeck.length);
    for (const std::string& line : lines) {
        // "%04d : %s\t%02x": a header at i needs bytes up to i + 41.
        FUZZ_CHECK(line.size() >= 10 && line.size() <= 16 && line.compare(4, 3, " : ") == 0);
        FUZZ_CHECK(static_cast<size_t>(std::atoi(line.c_str())) * 500 + 42 <= size);
    }

    m.romPatches = kBuiltinRomPatches;
    // The traps as a run calls them, with its host.
    HostInterface host;
    host.postWarning = [](void*, int) { ++warnings; };
    RunOptions run;
    run.host = &host;
    m.run = &run;
    warnings = 0;
    for (size_t i = 0; i <= size + 2; ++i) {
        Z80State s{};
        s.pc = kBuiltinRomPatches.tapeReadTrap + 2;
        TapeTrap(m, s);
        if (i < size) {
            FUZZ_CHECK(s.pc == kTapeReadContinue && (s.af >> 8) == data[i]);
        } else {
            FUZZ_CHECK(s.pc == kBuiltinRomPatches.tapeReadTrap + 2);
        }
    }
    m.run = nullptr;
    FUZZ_CHECK(warnings == 1);
    return 0;
}
