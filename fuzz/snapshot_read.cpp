// Any .mrx file: refused with a reason, or settings the machine can take, a
// tape no longer than the bytes the file holds and a machine whose own
// state passes its checks; nothing read or written outside a buffer.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/machine/machine.h"
#include "core/shell/save_state.h"
#include "core/shell/settings_file.h"
#include "core/shell/snapshot.h"
#include "core/storage/tape_deck.h"
#include "fuzz/fuzz_machine.h"
#include "fuzz/fuzz_snapshot.h"
#include "fuzz/snapshot_mutator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Vg5000& m = FuzzMachine();
    if (!FuzzRestoreSnapshot(FuzzSession(), data, size)) return 0;
    FUZZ_CHECK(FuzzSession().settings.language == kFrench || FuzzSession().settings.language == kEnglish);
    FUZZ_CHECK(m.config.romChoice >= 0 && m.config.romChoice <= 2);
    FUZZ_CHECK(m.config.ramExtension >= 0 && m.config.ramExtension <= 2);
    FUZZ_CHECK(m.ramTop == RamTopFor(m.config.ramExtension));
    FUZZ_CHECK(m.config.cpuKHz >= kMinCpuKHz && m.config.cpuKHz <= kMaxCpuKHz);
    FUZZ_CHECK(FuzzSession().settings.zoomWidthPercent >= 1 && FuzzSession().settings.zoomWidthPercent <= 999);
    FUZZ_CHECK(FuzzSession().settings.zoomHeightPercent >= 1 && FuzzSession().settings.zoomHeightPercent <= 999);
    // The tape's stored name is the field's, never more; the settings' own
    // tape is not the snapshot's.
    FUZZ_CHECK(FuzzSession().media.tape.name.native().size() < static_cast<size_t>(kPathSize));
    FUZZ_CHECK(FuzzSession().media.tapePath.empty());
    const size_t room = size > static_cast<size_t>(kSnapshotFixedSize) ? size - kSnapshotFixedSize : 0;
    FUZZ_CHECK(m.tapeDeck.length >= 0 && static_cast<size_t>(m.tapeDeck.length) <= room);
    FUZZ_CHECK(m.tapeDeck.position >= 0 && m.tapeDeck.position <= m.tapeDeck.length + 1);
    if (m.tapeDeck.data != nullptr) {
        FUZZ_CHECK(m.tapeDeck.capacity == m.tapeDeck.length + 256);
        if (m.tapeDeck.length > 0) FUZZ_CHECK(std::memcmp(m.tapeDeck.data, data + kSnapshotFixedSize, m.tapeDeck.length) == 0);
    }
    // Whatever the file held, the machine it gave passes the state's own
    // checks: a capture of it restores.
    const std::vector<uint8_t> state = SaveStateCapture(m, kStateWhole);
    std::string why;
    if (!SaveStateRestore(m, state.data(), state.size(), kSaveStateVersion, kStateWhole, &why)) {
        std::fprintf(stderr, "the restored machine's own state is refused: %s\n", why.c_str());
        FUZZ_CHECK(false);
    }
    TapeClear(m, FuzzSession().media);
    FuzzSession().media.tapePath.clear();
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
    return FuzzSnapshotMutate(data, size, maxSize, seed);
}
