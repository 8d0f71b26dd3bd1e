// Rewind: the last minute of the machine, one state each emulated second,
// to go back a second at a time.
//
// Each entry holds the whole machine but the media (SaveStateCapture of
// kStateWhole) and, for the tape and the SD image, only what changed: the
// ring keeps one copy of each as they were at its newest entry, and each
// entry the bytes to put back to return from it to the entry before. Going
// back copies that copy into the deck and the card (the writes of the
// rewound time are undone in memory; a write-back after it writes what was
// there then) and the state into the machine. Printer output already
// written stays written. When another tape or image is loaded (or one is
// removed) the ring starts afresh, as the media before it are no longer
// there to go back to.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct Vg5000;

constexpr int kRewindSeconds = 60;

// What to write back into a byte buffer to return to an earlier version of
// it: its length then and the runs of bytes that differed.
struct RewindUndo {
    int32_t length;
    std::vector<int32_t> offsets;  // start of each run
    std::vector<std::vector<uint8_t>> runs;
};

struct RewindEntry {
    int64_t cycle;               // m.elapsedCycles when captured
    std::vector<uint8_t> state;  // packed with zlib where the build has it
    bool packed;
    size_t stateSize;
    RewindUndo tapeUndo;  // back to the entry before this one
    RewindUndo sdUndo;
};

struct RewindRing {
    std::deque<RewindEntry> entries;  // oldest first, at most kRewindSeconds
    // The media as at the newest entry, and which media they are.
    std::vector<uint8_t> tape;
    std::vector<uint8_t> sd;
    std::string tapeIdentity, sdIdentity;
};

// Forgets every entry.
void RewindReset(RewindRing& ring);
// Called between runs of the machine: takes a state when the ring is empty
// or an emulated second has passed since its newest entry (or the machine's
// clock went back, after a restore or a reset of the count).
void RewindTick(Vg5000& m, RewindRing& ring);
// Takes a state now.
void RewindCapture(Vg5000& m, RewindRing& ring);
// Goes back about a second: to the newest entry, or to the one before it
// when the newest is less than half a second old (so each call goes back a
// second), and drops what came after it. False when there is nothing to go
// back to (no state, or only one less than half a second old); the machine
// is then untouched.
bool RewindBack(Vg5000& m, RewindRing& ring);
// Entries held.
int RewindDepth(const RewindRing& ring);
