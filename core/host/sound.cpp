// The sound ring; see sound.h.
#include "core/host/sound.h"


SoundOutput sound;

void InitSound() {
    std::lock_guard<std::mutex> guard(sound.lock);
    sound.freeBuffers = kSoundBufferCount;
    sound.nextBuffer = 0;
    sound.pausePresentCountdown = 0;
    sound.stopRequested = false;
}

uint8_t* SoundClaimBuffer() {
    std::lock_guard<std::mutex> guard(sound.lock);
    if (sound.freeBuffers <= 0) return nullptr;
    return sound.waveBuffers[sound.nextBuffer];
}

void SoundQueueClaimed(int written) {
    uint8_t* area = sound.waveBuffers[sound.nextBuffer];
    // A fill cut short by a stop request still hands the device a whole
    // buffer: the rest is silence.
    for (int i = written > 0 ? written : 0; i < kSoundBufferSamples; ++i) area[i] = kSoundSilence;
    {
        std::lock_guard<std::mutex> guard(sound.lock);
        sound.freeBuffers -= 1;
    }
    sound.nextBuffer = (sound.nextBuffer + 1) % kSoundBufferCount;
}

void SoundBufferDone() {
    std::lock_guard<std::mutex> guard(sound.lock);
    sound.freeBuffers += 1;
}
