// Any .mrx file restored, then the machine run for a tenth of a second:
// whatever state the file put in the CPU, the video chip and the tape deck,
// the run ends and the deck keeps its bounds.
#include "core/machine/machine.h"
#include "core/machine/run.h"
#include "core/storage/tape_deck.h"
#include "fuzz/fuzz_snapshot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!FuzzRestoreSnapshot(data, size)) return 0;
    RunSink mute = {nullptr, nullptr};
    RunFor(vg, 2000, mute);
    FUZZ_CHECK(vg.tapeDeck.position >= 0 && vg.tapeDeck.position <= vg.tapeDeck.length + 1);
    FUZZ_CHECK(vg.tapeDeck.length <= vg.tapeDeck.capacity || vg.tapeDeck.data == nullptr);
    vg.tapeDeck.modified = false;  // nothing goes to a file
    TapeClear(vg);
    settings.tapePath[0] = 0;
    return 0;
}
