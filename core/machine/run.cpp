// The run loop; see run.h.
#include "core/machine/run.h"

#include <algorithm>

#include "core/host/sound.h"
#include "core/keyboard/typing.h"

RunOutcome RunFor(Vg5000&, int samples, const RunSink& sink) {
    RunOutcome outcome{false, 0};
    if (vg.typing.state == 1) {
        TypingStep();
        outcome.typed = true;
    }
    uint8_t piece[kSoundBufferSamples];
    while (outcome.samples < samples) {
        int count = std::min(samples - outcome.samples, kSoundBufferSamples);
        int written = SoundFillBuffer(piece, count);
        if (written > 0 && sink.samples) sink.samples(sink.context, piece, written);
        outcome.samples += written;
        if (written < count) break;  // a stop request
    }
    TypingTickEnd();
    return outcome;
}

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

uint8_t* RunIntoSoundRing(Vg5000& m) {
    uint8_t* area = SoundClaimBuffer();
    if (!area) return nullptr;
    RingFill fill{area, 0};
    RunFor(m, kSoundBufferSamples, RunSink{&fill, IntoRing});
    SoundQueueClaimed(fill.written);
    return area;
}
