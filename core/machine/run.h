// The one run loop of the machine, shared by every front end.
//
// A front end calls RunFor on its own beat: when its sound device hands back
// a buffer, on the wall clock, or as fast as the host allows. Pacing is the
// caller's; everything that happens in emulated time is here, the same for
// every caller:
//   1. When text is being typed and a batch is due (m.typing.state 1), a
//      typing batch opens (TypingStep): during the samples that follow, the
//      characters go in each time the ROM reaches its key-wait point; the
//      batch ends with the call at the latest.
//   2. Then `samples` sound samples of m.config.cpuKHz / 20 cycles each, so
//      20,000 samples are one emulated second, typing or not. They reach
//      the sink in pieces of at most kSoundBufferSamples. Pictures reach
//      the front end through run.host's presentFrame as the scheduler
//      completes them. While the front end's pause (run.pause) holds,
//      nothing runs: the samples are kSoundPausedSample and the still
//      picture is presented every few buffers.
//   The pictures go to the presenter the run options name (none: no dot
//   drawn), with the front end's F1 wish.
// A stop flag named in the run options, once true (say set by a hook),
// ends the call early; it stays as the caller left it.
#pragma once

#include <cstdint>

#include "core/host/sound.h"
#include "core/machine/machine.h"

// Where the samples go. A null `samples` drops them (a muted run).
struct RunSink {
    void* context;
    void (*samples)(void* context, const uint8_t* samples, int count);
    int volume;  // 0-9, the loudness of the samples (the front end's preference)
};

struct RunOutcome {
    bool typed;   // a typing batch opened
    int samples;  // samples made: `samples`, or fewer after a stop request
};

RunOutcome RunFor(Vg5000& m, int samples, const RunSink& sink, const RunOptions& run = {});

// The sample a RunCycles call gives, from its soundAccumulator, at the
// frequency of the configuration and the given volume.
uint8_t SoundSampleValue(Vg5000& m, int32_t accumulator, int volume);
// The sample of `cycles` cycles of which `high` had the output high.
uint8_t SoundSampleFrom(int32_t high, int32_t cycles, int volume);

// Fills up to count samples, running the machine for each (or, paused, fills
// the whole area with silence and presents the picture on the first paused
// buffer and every eleventh after). Returns the number of samples written:
// count, or fewer when the run's stop flag was set during the fill (none
// when it was set already).
int SoundFillBuffer(Vg5000& m, uint8_t* samples, int count, int volume, const RunOptions& run = {});
