#include "desktop/platform/sound_ring.h"

#include <algorithm>

#include "core/machine/run.h"

namespace {
struct RingFill {
    uint8_t* area;
    int written;
};
void IntoRing(void* context, const uint8_t* samples, int count) {
    auto* fill = static_cast<RingFill*>(context);
    std::copy(samples, samples + count, fill->area + fill->written);
    fill->written += count;
}
}  // namespace

uint8_t* SoundRingFill(SoundRing& ring, Vg5000& m, int volume, const RunOptions& run) {
    {
        std::lock_guard<std::mutex> guard(ring.lock);
        if (ring.freeBuffers <= 0) return nullptr;
    }
    // Only this thread fills and moves nextBuffer; the device reads a buffer
    // once it is counted as queued.
    uint8_t* area = ring.waveBuffers[ring.nextBuffer];
    RingFill fill{area, 0};
    RunFor(m, kSoundBufferSamples, RunSink{&fill, IntoRing, volume}, run);
    // A fill cut short by a stop still hands the device a whole buffer: the
    // rest is silence.
    std::fill(area + fill.written, area + kSoundBufferSamples, kSoundSilence);
    {
        std::lock_guard<std::mutex> guard(ring.lock);
        ring.freeBuffers -= 1;
    }
    ring.nextBuffer = (ring.nextBuffer + 1) % kSoundBufferCount;
    return area;
}

int SoundRingQueued(SoundRing& ring) {
    std::lock_guard<std::mutex> guard(ring.lock);
    return kSoundBufferCount - ring.freeBuffers;
}

void SoundRingPlayed(SoundRing& ring) {
    std::lock_guard<std::mutex> guard(ring.lock);
    ring.freeBuffers += 1;
}
