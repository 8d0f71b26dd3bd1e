// Buffer filling of the sound pacing; see sound.h.
#include "core/host/sound.h"

#include <cstring>

#include "core/machine/machine.h"
#include "core/storage/tape_deck.h"

SoundOutput sound;

void InitSound() {
    std::lock_guard<std::mutex> guard(sound.lock);
    sound.freeBuffers = kSoundBufferCount;
    sound.nextBuffer = 0;
    sound.pausePresentCountdown = 0;
    sound.stopRequested = false;
}

// Settings outside 400-40000 kHz never reach here through the settings
// file, but a divisor of 0 must not be possible whatever the record holds.
static int CyclesPerSample() {
    int cycles = settings.cpuKHz / 20;
    return cycles > 0 ? cycles : 1;
}

// The accumulator may pass cyclesPerSample by the overshoot of the last
// instruction, and the volume comes from a record anything may have written:
// both are bounded so the value stays within silence .. 0x80 + 14 x 9.
static uint8_t SampleFrom(int32_t accumulator, int cyclesPerSample) {
    int32_t high = accumulator < 0 ? 0 : accumulator > cyclesPerSample ? cyclesPerSample : accumulator;
    int32_t volume = settings.volume < 0 ? 0 : settings.volume > kSoundMaxVolume ? kSoundMaxVolume : settings.volume;
    return static_cast<uint8_t>(kSoundSilence + high * kSoundLevelStep * volume / cyclesPerSample);
}

uint8_t SoundSampleValue(int32_t accumulator) { return SampleFrom(accumulator, CyclesPerSample()); }

int SoundFillBuffer(uint8_t* samples, int count) {
    if (count <= 0) return 0;
    if (machine.paused) {
        std::memset(samples, kSoundSilence, static_cast<size_t>(count));
        sound.pausePresentCountdown -= 1;
        if (sound.pausePresentCountdown < 0) {
            if (frontEnd.presentFrame) frontEnd.presentFrame();
            sound.pausePresentCountdown = kSoundPausePresentInterval;
        }
        return count;
    }
    const int cyclesPerSample = CyclesPerSample();
    int written = 0;
    while (written < count && !sound.stopRequested) {
        // A wholly stalled sample runs nothing and repeats the last
        // accumulator; one where the stall ends runs the machine for the
        // rest of it, the output held at its level while stalled.
        int32_t stalled = TapeStallTake(cyclesPerSample);
        if (stalled < cyclesPerSample) {
            int32_t heldLevel = machine.soundLevel;
            RunCycles(cyclesPerSample - stalled);
            machine.soundAccumulator += stalled * heldLevel;
        }
        samples[written++] = SampleFrom(machine.soundAccumulator, cyclesPerSample);
    }
    return written;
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

uint8_t* SoundFillNextBuffer() {
    uint8_t* area = SoundClaimBuffer();
    if (!area) return nullptr;
    SoundQueueClaimed(SoundFillBuffer(area, kSoundBufferSamples));
    return area;
}

void SoundBufferDone() {
    std::lock_guard<std::mutex> guard(sound.lock);
    sound.freeBuffers += 1;
}
