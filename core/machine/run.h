// The one run loop of the machine, shared by every front end.
//
// A front end calls RunFor on its own beat: when its sound device hands back
// a buffer, on the wall clock, or as fast as the host allows. Pacing is the
// caller's; everything that happens in emulated time is here, the same for
// every caller:
//   1. When text is being typed and a batch is due (typingState 1), one
//      typing batch: the machine runs, without sound, to the key wait point
//      and takes the next characters (TypingStep). If text is left after it,
//      the call ends there with no samples.
//   2. Otherwise `samples` sound samples, each a tape stall or one scheduler
//      call of settings.cpuKHz / 20 cycles, so 20,000 samples are one
//      emulated second. They reach the sink in pieces of at most
//      kSoundBufferSamples. Pictures reach the front end through
//      frontEnd.presentFrame as the scheduler completes them. While the
//      machine is paused the samples are kSoundPausedSample and the still
//      picture is presented every few buffers.
// Setting sound.stopRequested (say from a hook) ends the call early; it
// stays set until the caller clears it (InitSound).
#pragma once

#include <cstdint>

#include "core/machine/machine.h"

// Where the samples go. A null `samples` drops them (a muted run).
struct RunSink {
    void* context;
    void (*samples)(void* context, const uint8_t* samples, int count);
};

struct RunOutcome {
    bool typed;   // a typing batch ran
    int samples;  // samples made: `samples`, or fewer after a stop request
                  // or while text is still being typed
};

RunOutcome RunFor(Machine& m, int samples, const RunSink& sink);

// The window's beat: a typing batch when one is due, then, once no text is
// left and the ring has a free buffer, fills the next one with
// kSoundBufferSamples samples (the rest silence when a stop request cut the
// run short), counts it as queued and returns it for the device. Null when
// no buffer was filled.
uint8_t* RunIntoSoundRing(Machine& m);
