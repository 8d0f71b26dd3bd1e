// Any .mrx file restored, then the machine run for a tenth of a second:
// whatever state the file put in the CPU, the video chip and the tape deck,
// the run ends and the deck keeps its bounds.
#include "core/machine/machine.h"
#include "core/machine/run.h"
#include "core/storage/tape_deck.h"
#include "fuzz/fuzz_machine.h"
#include "fuzz/fuzz_snapshot.h"
#include "fuzz/snapshot_mutator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Vg5000& m = FuzzMachine();
    if (!FuzzRestoreSnapshot(FuzzSession(), data, size)) return 0;
    RunSink mute = {nullptr, nullptr, 0};
    RunFor(m, 2000, mute);
    FUZZ_CHECK(m.tapeDeck.position >= 0 && m.tapeDeck.position <= m.tapeDeck.length + 1);
    FUZZ_CHECK(m.tapeDeck.length <= m.tapeDeck.capacity || m.tapeDeck.data == nullptr);
    m.tapeDeck.modified = false;  // nothing goes to a file
    TapeClear(m, FuzzSession().media);
    FuzzSession().media.tapePath.clear();
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
    return FuzzSnapshotMutate(data, size, maxSize, seed);
}
