// The snapshot targets' mutator: most of the time it mutates the machine
// state inside a file's block of ours and seals the block again (length,
// CRC, compression), so that the mutations pass the block's checks and
// reach the restore; otherwise, and for a file without such a block, it
// mutates the file's bytes as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/files/state_io.h"

#include "core/shell/save_state.h"
#include "core/shell/snapshot.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

// Where a block of ours starts in a snapshot file's bytes, or 0 for none.
inline size_t FuzzBlockAt(const uint8_t* data, size_t size) {
    if (size < static_cast<size_t>(kSnapshotFixedSize)) return 0;
    const uint8_t* p = data + kSnapTapeLength;
    const uint32_t tape = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
    const size_t at = static_cast<size_t>(kSnapshotFixedSize) + tape;
    if (tape > size || at + kSaveStateHeaderSize > size) return 0;
    return std::memcmp(data + at, kSaveStateMagic, sizeof kSaveStateMagic) == 0 ? at : 0;
}

// Mutates a part of the state: now and then the whole of it (its length
// and its sections' frames may change), most often a few bytes inside one
// section picked at random, each as likely as the others however long it
// is, which is how a counter, an index or a flag changes.
inline void FuzzMutateState(std::vector<uint8_t>& state, std::minstd_rand& random) {
    std::vector<StateSection> sections;
    std::string error;
    if (random() % 4 == 0 || !StateSections(state.data(), state.size(), sections, error) || sections.empty()) {
        const size_t size = state.size();
        state.resize(size + 64);
        state.resize(LLVMFuzzerMutate(state.data(), size, state.size()));
        return;
    }
    const StateSection& s = sections[random() % sections.size()];
    if (s.size == 0) return;
    uint8_t* payload = state.data() + (s.payload - state.data());
    const size_t at = random() % s.size;
    const size_t width = std::min<size_t>(1 + random() % 8, s.size - at);
    LLVMFuzzerMutate(payload + at, width, width);
}

inline size_t FuzzSnapshotMutate(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
    std::minstd_rand random(seed);
    const size_t at = FuzzBlockAt(data, size);
    std::vector<uint8_t> state;
    uint32_t version = 0;
    if (at == 0 || random() % 8 == 0 || !SaveStateUnpackBlock(data + at, size - at, state, version))
        return LLVMFuzzerMutate(data, size, maxSize);
    FuzzMutateState(state, random);
    const std::vector<uint8_t> block = SaveStateSeal(state, version);
    if (block.empty() || at + block.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
    std::memcpy(data + at, block.data(), block.size());
    return at + block.size();
}
