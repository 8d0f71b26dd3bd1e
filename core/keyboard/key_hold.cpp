/*
 * Spaces out key changes so that each lasts a minimum number of frame interrupts. Presses and
 * releases enter one ring, and the pump passes them to KeyEvent from the head. After a tap on an
 * idle key at frame 100, the press is applied at once and the release waits for a pump at frame
 * 103 or later.
 */
#include "core/keyboard/key_hold.h"

#include "core/keyboard/key_events.h"

namespace {
bool Settled(const KeyHold& hold, const Vg5000& m, int index) {
    return m.frameInterrupts - hold.changedAt[index] >= static_cast<uint32_t>(kKeyHoldFrames);
}

void Apply(KeyHold& hold, Vg5000& m, const KeyHoldEvent& e) {
    KeyEvent(m, e.index, e.down ? 0 : 1);
    hold.down[e.index] = e.down;
    hold.changedAt[e.index] = m.frameInterrupts;
}

void Queue(KeyHold& hold, Vg5000& m, int index, bool down) {
    if (index < 0 || index >= kKeyCount) return;
    if (hold.count < kKeyHoldQueueSize) {
        hold.queue[(hold.head + hold.count) % kKeyHoldQueueSize] = {static_cast<int16_t>(index), down};
        ++hold.count;
    }
    KeyHoldPump(hold, m);
}
}  // namespace

void KeyHoldReset(KeyHold& hold, const Vg5000& m) {
    hold.head = 0;
    hold.count = 0;
    for (int k = 0; k < kKeyCount; ++k) {
        hold.down[k] = false;
        // Back-dated by the full hold time, so the first change of a key need not wait.
        hold.changedAt[k] = m.frameInterrupts - kKeyHoldFrames;
    }
}

void KeyHoldPress(KeyHold& hold, Vg5000& m, int index) { Queue(hold, m, index, true); }
void KeyHoldRelease(KeyHold& hold, Vg5000& m, int index) { Queue(hold, m, index, false); }

void KeyHoldPump(KeyHold& hold, Vg5000& m) {
    while (hold.count > 0) {
        const KeyHoldEvent& e = hold.queue[hold.head];
        // A press of a key already down, or a release of one already up,
        // changes nothing and waits for nothing.
        if (hold.down[e.index] != e.down) {
            // Returning, not skipping ahead, keeps the order across keys: later events wait even
            // if their own keys are settled.
            if (!Settled(hold, m, e.index)) return;  // the scan has not seen its last change yet
            Apply(hold, m, e);
        }
        hold.head = (hold.head + 1) % kKeyHoldQueueSize;
        --hold.count;
    }
}

void KeyHoldReleaseAll(KeyHold& hold, Vg5000& m) {
    // Releases skip the hold time, and emptying the queue afterwards stops a waiting press from
    // putting a key down again.
    for (int k = 0; k < kKeyCount; ++k)
        if (hold.down[k]) Apply(hold, m, {static_cast<int16_t>(k), false});
    hold.head = 0;
    hold.count = 0;
}

bool KeyHoldBusy(const KeyHold& hold) {
    if (hold.count > 0) return true;
    for (bool d : hold.down)
        if (d) return true;
    return false;
}
