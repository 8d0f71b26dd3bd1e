// Any .mrx file: refused with a reason, or settings the machine can take and
// a tape no longer than the bytes the file holds; nothing read or written
// outside a buffer.
#include <unistd.h>

#include <cstring>

#include "core/machine/machine.h"
#include "core/shell/settings_file.h"
#include "core/shell/snapshot.h"
#include "core/storage/tape_deck.h"
#include "fuzz/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The cold start inside a restore opens korvex.rom and korvex.key here.
    static const bool moved = chdir(FuzzDirectory().c_str()) == 0;
    FUZZ_CHECK(moved);
    std::string path = FuzzWriteFile("state.mrx", data, size);
    // The previous input's tape path must not become this cold start's tape.
    TapeClear();
    settings.tapePath[0] = 0;
    settings.sdPath[0] = 0;
    SettingsDefaults();
    machine.ramTop = RamTopFor(settings.ramExtension);
    MachineMapMemory();
    if (!SnapshotRead(path.c_str())) {
        // Refused whole: cut short, or a tape longer than the file holds.
        FUZZ_CHECK(!snapshotReadError.empty());
        return 0;
    }
    FUZZ_CHECK(settings.language == kFrench || settings.language == kEnglish);
    FUZZ_CHECK(settings.romChoice >= 0 && settings.romChoice <= 2);
    FUZZ_CHECK(settings.ramExtension >= 0 && settings.ramExtension <= 2);
    FUZZ_CHECK(machine.ramTop == RamTopFor(settings.ramExtension));
    FUZZ_CHECK(settings.cpuKHz >= kMinCpuKHz && settings.cpuKHz <= kMaxCpuKHz);
    FUZZ_CHECK(settings.zoomWidthPercent >= 1 && settings.zoomWidthPercent <= 999);
    FUZZ_CHECK(settings.zoomHeightPercent >= 1 && settings.zoomHeightPercent <= 999);
    FUZZ_CHECK(strnlen(settings.tapePath, kPathSize) < kPathSize);
    FUZZ_CHECK(strnlen(settings.keyboardTextPath, kPathSize) < kPathSize);
    const size_t room = size > static_cast<size_t>(kSnapshotFixedSize) ? size - kSnapshotFixedSize : 0;
    FUZZ_CHECK(tapeDeck.length >= 0 && static_cast<size_t>(tapeDeck.length) <= room);
    FUZZ_CHECK(tapeDeck.position >= 0 && tapeDeck.position <= tapeDeck.length + 1);
    if (tapeDeck.data != nullptr) {
        FUZZ_CHECK(tapeDeck.capacity == tapeDeck.length + 256);
        if (tapeDeck.length > 0) FUZZ_CHECK(std::memcmp(tapeDeck.data, data + kSnapshotFixedSize, tapeDeck.length) == 0);
    }
    TapeClear();
    settings.tapePath[0] = 0;
    return 0;
}
