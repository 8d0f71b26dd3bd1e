// Any .mrx file: refused with a reason, or settings the machine can take and
// a tape no longer than the bytes the file holds; nothing read or written
// outside a buffer.
#include <cstring>

#include "core/machine/machine.h"
#include "core/shell/settings_file.h"
#include "core/shell/snapshot.h"
#include "core/storage/tape_deck.h"
#include "fuzz/fuzz_snapshot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!FuzzRestoreSnapshot(data, size)) return 0;
    FUZZ_CHECK(settings.language == kFrench || settings.language == kEnglish);
    FUZZ_CHECK(vg.config.romChoice >= 0 && vg.config.romChoice <= 2);
    FUZZ_CHECK(vg.config.ramExtension >= 0 && vg.config.ramExtension <= 2);
    FUZZ_CHECK(vg.ramTop == RamTopFor(vg.config.ramExtension));
    FUZZ_CHECK(vg.config.cpuKHz >= kMinCpuKHz && vg.config.cpuKHz <= kMaxCpuKHz);
    FUZZ_CHECK(settings.zoomWidthPercent >= 1 && settings.zoomWidthPercent <= 999);
    FUZZ_CHECK(settings.zoomHeightPercent >= 1 && settings.zoomHeightPercent <= 999);
    FUZZ_CHECK(strnlen(settings.tapePath, kPathSize) < kPathSize);
    FUZZ_CHECK(strnlen(settings.keyboardTextPath, kPathSize) < kPathSize);
    const size_t room = size > static_cast<size_t>(kSnapshotFixedSize) ? size - kSnapshotFixedSize : 0;
    FUZZ_CHECK(vg.tapeDeck.length >= 0 && static_cast<size_t>(vg.tapeDeck.length) <= room);
    FUZZ_CHECK(vg.tapeDeck.position >= 0 && vg.tapeDeck.position <= vg.tapeDeck.length + 1);
    if (vg.tapeDeck.data != nullptr) {
        FUZZ_CHECK(vg.tapeDeck.capacity == vg.tapeDeck.length + 256);
        if (vg.tapeDeck.length > 0) FUZZ_CHECK(std::memcmp(vg.tapeDeck.data, data + kSnapshotFixedSize, vg.tapeDeck.length) == 0);
    }
    TapeClear(vg);
    settings.tapePath[0] = 0;
    return 0;
}
