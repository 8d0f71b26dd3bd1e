// The window's ring of kSoundBufferCount buffers of kSoundBufferSamples
// samples (core/host/sound.h), shared with the sound device's thread. The
// window's timer fills the next buffer through the machine's run loop
// whenever one is free; the device (or the clock, without one) plays them in
// index order and hands each one back.
#pragma once

#include <cstdint>
#include <mutex>

#include "core/host/sound.h"

struct RunOptions;
struct Vg5000;

struct SoundRing {
    uint8_t waveBuffers[kSoundBufferCount][kSoundBufferSamples];
    int freeBuffers = kSoundBufferCount;  // handed back by the device; guarded by lock
    int nextBuffer = 0;                   // 0-7, the next one to fill
    std::mutex lock;
};

// The window's beat: when the ring has a free buffer, fills the next one
// with kSoundBufferSamples samples (the rest silence when the run's stop
// flag cut the run short), counts it as queued and returns it for the
// device. Null when no buffer was free.
uint8_t* SoundRingFill(SoundRing& ring, Vg5000& m, int volume, const RunOptions& run);
// Buffers filled and not yet handed back.
int SoundRingQueued(SoundRing& ring);
// The device's report of a played buffer; may come from its thread.
void SoundRingPlayed(SoundRing& ring);
