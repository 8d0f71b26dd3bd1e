// Host key presses and releases on their way to the keyboard matrix.
//
// The firmware reads the matrix from its frame interrupt and takes a key only
// once it has seen it on two scans in a row. A host tap can be shorter than
// that (a few milliseconds, or a few microseconds of emulated time at maximum
// speed), so each change is held in the matrix for kKeyHoldFrames frame
// interrupts before the next change of the same key may follow, and changes
// wait in order in a queue: a quick series of taps all arrive, none merged,
// at any speed, since the count is of emulated frame interrupts. Three, not
// two: the queue is pumped between runs of the machine, when the scan of the
// last interrupt raised may not have run yet.
#pragma once

#include <cstdint>

#include "core/keyboard/key_table.h"
#include "core/machine/machine.h"

constexpr int kKeyHoldFrames = 3;
constexpr int kKeyHoldQueueSize = 256;

struct KeyHoldEvent {
    int16_t index;  // into keyTable
    bool down;
};

// A new record holds nothing and lets nothing wait, so a window event that
// comes before KeyHoldReset (a focus change while the window opens) is safe.
struct KeyHold {
    KeyHoldEvent queue[kKeyHoldQueueSize] = {};
    int head = 0;   // first waiting event
    int count = 0;  // events waiting
    bool down[kKeyCount] = {};           // as the matrix has it
    uint32_t changedAt[kKeyCount] = {};  // m.frameInterrupts at its last change
};

// Nothing down, nothing waiting; the matrix is left as it is.
void KeyHoldReset(KeyHold& hold, const Vg5000& m);
// A host press or release of emulated key index; applied at once when nothing
// waits before it and the key has been in its state long enough, queued
// otherwise. A full queue drops the event.
void KeyHoldPress(KeyHold& hold, Vg5000& m, int index);
void KeyHoldRelease(KeyHold& hold, Vg5000& m, int index);
// Applies the waiting events that are due; called between runs of the
// machine.
void KeyHoldPump(KeyHold& hold, Vg5000& m);
// Every key this queue holds goes up now and nothing waits any more (the
// window lost the keyboard: focus elsewhere, a modal box, the pause).
void KeyHoldReleaseAll(KeyHold& hold, Vg5000& m);
// Whether anything waits or is held down.
bool KeyHoldBusy(const KeyHold& hold);
