// Any .mrx file restored, then the machine run for a tenth of a second:
// whatever state the file put in the CPU, the video chip and the tape deck,
// the run ends and the deck keeps its bounds.
#include <unistd.h>

#include "core/machine/machine.h"
#include "core/machine/run.h"
#include "core/shell/settings_file.h"
#include "core/shell/snapshot.h"
#include "core/storage/tape_deck.h"
#include "fuzz/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool moved = chdir(FuzzDirectory().c_str()) == 0;
    FUZZ_CHECK(moved);
    std::string path = FuzzWriteFile("state.mrx", data, size);
    TapeClear();
    settings.tapePath[0] = 0;
    settings.sdPath[0] = 0;
    SettingsDefaults();
    machine.ramTop = RamTopFor(settings.ramExtension);
    MachineMapMemory();
    if (!SnapshotRead(path.c_str())) {
        FUZZ_CHECK(!snapshotReadError.empty());
        return 0;
    }
    RunSink mute = {nullptr, nullptr};
    RunFor(machine, 2000, mute);
    FUZZ_CHECK(tapeDeck.position >= 0 && tapeDeck.position <= tapeDeck.length + 1);
    FUZZ_CHECK(tapeDeck.length <= tapeDeck.capacity || tapeDeck.data == nullptr);
    tapeDeck.modified = false;  // nothing goes to a file
    TapeClear();
    settings.tapePath[0] = 0;
    return 0;
}
