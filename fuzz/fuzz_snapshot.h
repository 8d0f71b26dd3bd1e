// Restoring a fuzzed .mrx from a clean machine, shared by the targets that
// read snapshots.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "core/machine/machine.h"
#include "core/shell/session.h"
#include "core/shell/settings_file.h"
#include "core/shell/snapshot.h"
#include "core/storage/tape_deck.h"
#include "fuzz/fuzz_file.h"

// Writes the input as a file and restores it; false when it is refused, which
// must come with a reason.
inline bool FuzzRestoreSnapshot(Session& s, const uint8_t* data, size_t size) {
    Vg5000& m = *s.machine;
    // The cold start inside a restore opens korvex.rom and korvex.key here.
    static const bool moved = chdir(FuzzDirectory().c_str()) == 0;
    FUZZ_CHECK(moved);
    std::string path = FuzzWriteFile("state.mrx", data, size);
    // The previous input's tape path must not become this cold start's tape.
    TapeClear(m, s.media);
    s.media.tapePath.clear();
    s.media.sdPath.clear();
    SettingsDefaults(s);
    m.ramTop = RamTopFor(m.config.ramExtension);
    MachineMapMemory(m);
    SnapshotReadResult r = SnapshotRead(s, path.c_str());
    if (r.restored) return true;
    // Refused whole: cut short, or a tape longer than the file holds.
    FUZZ_CHECK(!r.error.empty());
    return false;
}
