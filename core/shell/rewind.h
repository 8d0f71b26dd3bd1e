// Rewind: the machine's recent past, one state each emulated second for as
// long as the history setting says (ten minutes by default) and one at each
// tick for the last 50 pictures, to go back a second at a time.
//
// The ring keeps the newest state whole; every other entry holds only what
// takes the state after it back to its own: the XOR of the two states,
// its zero runs skipped, deflated with zlib where the build has it. Going
// back walks the entries from the newest. A tick's entry that leaves the
// last 50 and is not a second's is folded into the one after it (the XOR
// of two differences is the difference across both).
//
// The tape and the SD image are kept the same way but by runs: one copy of
// each as at the newest entry, and each entry the bytes to put back to
// return from it to the entry before. Going back copies that copy into the
// deck and the card (the writes of the rewound time are undone in memory; a
// write-back after it writes what was there then) and the state into the
// machine. Printer output already written stays written. When another tape
// or image is loaded (or one is removed) the ring starts afresh, as the
// media before it are no longer there to go back to.
//
// Beside the states, the ring keeps what the front end did between two of
// them when it notes its runs (RewindNoteInput before each, RewindNoteRun
// after): the key rows and joystick bytes it set and the samples each run
// made. From a state, the same runs with the same input lead to the next
// state exactly, so any instruction between two states can be reached
// again (the debugger's step back, core/shell/step_back.h). What else
// changed the machine between two runs (a reset, a setting, typed text) is
// not noted: such a stretch does not replay, which the replay tells by
// comparing where it ends with the next state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct Media;
struct Vg5000;
struct RunOptions;

constexpr int kRewindDefaultSeconds = 600;
constexpr int kRewindMinSeconds = 10;
constexpr int kRewindMaxSeconds = 3600;
constexpr int kRewindFrames = 50;  // ticks' entries kept beside the seconds'

// What to write back into a byte buffer to return to an earlier version of
// it: its length then and the runs of bytes that differed.
struct RewindUndo {
    int32_t length;
    std::vector<int32_t> offsets;  // start of each run
    std::vector<std::vector<uint8_t>> runs;
};

// One of the front end's runs: the port latches it changed before it
// (address, value), whether the front end's pause held it back, and the
// samples the run made.
struct RewindRun {
    std::vector<std::pair<uint8_t, uint8_t>> latches;
    bool paused = false;
    int32_t samples = 0;
};

struct RewindEntry {
    int64_t cycle;  // m.elapsedCycles when captured
    bool second;    // one of the once-a-second entries (else a tick's)
    int64_t mark;   // the caller's count at the entry (the debugger's steps); 0 unless set
    size_t size;    // length of the state
    // Back to the entry before this one (empty for the oldest): the XOR of
    // the two states, each padded with zeros to the longer, as runs, packed.
    std::vector<uint8_t> back;
    // Back to the entry before this one, applied in order.
    std::vector<RewindUndo> tapeUndo;
    std::vector<RewindUndo> sdUndo;
    // The runs noted after this entry, up to the next one, packed
    // (RewindNextRun reads them); `replayable` false when something not
    // noted moved the machine meanwhile.
    std::vector<uint8_t> notes;
    bool replayable = true;
};

struct RewindRing {
    int seconds = kRewindDefaultSeconds;  // once-a-second entries kept at most
    std::deque<RewindEntry> entries;      // oldest first
    std::vector<uint8_t> newest;          // the state of the newest entry
    // The media as at the newest entry, and which media they are.
    std::vector<uint8_t> tape;
    std::vector<uint8_t> sd;
    std::string tapeIdentity, sdIdentity;
    // The owner's media, whose chosen files tell one tape or SD image from
    // another (null: only whether one is in).
    const Media* media = nullptr;
    // The buffers the copies were last brought up to and their change
    // counts: while they stay so, the media are not compared again.
    const uint8_t* tapeSeen = nullptr;
    uint32_t tapeChanges = 0;
    const uint8_t* sdSeen = nullptr;
    uint32_t sdChanges = 0;
    std::vector<uint8_t> scratch;  // all zeros between calls; for folding entries
    uint8_t latches[256] = {};     // the port latches when the last run or state was noted
    RewindRun pending;             // the keys noted for the run about to start
};

// Forgets every entry (the length setting stays).
void RewindReset(RewindRing& ring);
// Called between runs of the machine: takes a state when the ring is empty
// or a picture's time has passed since its newest entry (a second's entry
// when a second has passed since the newest of those); when the machine's
// clock went back (a restore, a reset of the count) it starts afresh.
void RewindTick(Vg5000& m, RewindRing& ring);
// Takes a state now, a second's entry or a tick's, and drops what the
// ring no longer keeps.
void RewindCapture(Vg5000& m, RewindRing& ring, bool second = true);
// Goes back about a second: to the newest second's entry at least half a
// second old, and drops what came after it. False when there is none (or
// the media changed since); the machine is then untouched.
bool RewindBack(Vg5000& m, RewindRing& ring, const RunOptions& run);
// Puts entry `index` (0 the oldest) back into the machine and drops the
// entries after it. False for an index out of range or a state that does
// not unpack (the ring then starts afresh). Either draws the picture of
// then again into run.screen (a state holds none) and presents it.
bool RewindTo(Vg5000& m, RewindRing& ring, int index, const RunOptions& run);
// A front end that notes its runs calls RewindNoteInput just before each
// run (after its own changes to the keys), with whether its pause holds the
// run back, and RewindNoteRun after it with the samples made.
void RewindNoteInput(Vg5000& m, RewindRing& ring, bool paused);
void RewindNoteRun(RewindRing& ring, int samples);
// The run at `at` of an entry's notes, `at` moved past it; false at their
// end or on a damaged note.
bool RewindNextRun(const std::vector<uint8_t>& notes, size_t& at, RewindRun& run);
// The time since the newest entry does not replay (the debugger ran the
// machine by its own instructions).
void RewindNoteUnreplayable(RewindRing& ring);
// The state of entry `index` into `state`, the ring untouched. False for an
// index out of range, a damaged entry, or when a tape or SD image changed
// after it (the media of then are not at hand).
bool RewindStateOf(const RewindRing& ring, int index, std::vector<uint8_t>& state);
// Entries held, and how many of them are seconds'.
int RewindDepth(const RewindRing& ring);
int RewindSecondsHeld(const RewindRing& ring);
// Bytes the ring holds on the heap for its states and media copies.
size_t RewindBytes(const RewindRing& ring);
