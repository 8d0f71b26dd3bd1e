// Buffer filling of the sound pacing; see sound.h.
#include "core/host/sound.h"

#include <cstring>

#include "core/keyboard/typing.h"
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

// `high` of `cycles` cycles had the output high. The volume comes from a
// record anything may have written: both are bounded so the value stays
// within silence .. 0x80 + 14 x 9.
static uint8_t SampleFrom(int32_t high, int32_t cycles) {
    if (cycles <= 0 || high <= 0) return kSoundSilence;
    if (high > cycles) high = cycles;
    int32_t volume = settings.volume < 0 ? 0 : settings.volume > kSoundMaxVolume ? kSoundMaxVolume : settings.volume;
    if (high == cycles) return static_cast<uint8_t>(kSoundSilence + kSoundLevelStep * volume);
    return static_cast<uint8_t>(kSoundSilence + high * kSoundLevelStep * volume / cycles);
}

uint8_t SoundSampleFrom(int32_t high, int32_t cycles) { return SampleFrom(high, cycles); }

uint8_t SoundSampleValue(int32_t accumulator) { return SampleFrom(accumulator, CyclesPerSample()); }

// One sample: the part a tape stall takes (no instruction runs, the output
// held at its level), then the machine for the rest less what the last
// sample overran. The overrun carries on, so samples add up to exactly
// cyclesPerSample each. Where the run stops early, a stall that began takes
// the rest, or the typing takes its character at the key-wait point and the
// run goes on; a front end's hook ends the sample there.
static uint8_t RunSample(int32_t cyclesPerSample) {
    Vg5000& m = vg;
    int32_t stalled = vg.tapeStallCycles > 0 ? TapeStallTake(cyclesPerSample) : 0;
    int32_t high = stalled * m.soundLevel, cycles = stalled;
    int32_t left = cyclesPerSample - stalled - m.cycleDebt;
    if (left <= 0) {
        // The overrun covers the sample: nothing runs.
        m.cycleDebt = -left;
        return SampleFrom(m.soundLevel, 1);
    }
    m.cycleDebt = 0;
    while (left > 0) {
        int32_t ran = RunCycles(left);
        high += m.soundAccumulator;
        cycles += ran;
        if (vg.typing.state == 2) TypingRan(ran);
        if (ran >= left) {
            m.cycleDebt = ran - left;
            break;
        }
        left -= ran;
        if (vg.tapeStallCycles > 0) {
            int32_t more = TapeStallTake(left);
            high += more * m.soundLevel;
            cycles += more;
            left -= more;
        } else if (m.stopPc >= 0 && vg.cpu.pc == m.stopPc) {
            TypingAtKeyWait();
        } else {
            break;
        }
    }
    return SampleFrom(high, cycles);
}

int SoundFillBuffer(uint8_t* samples, int count) {
    if (count <= 0) return 0;
    if (vg.paused) {
        std::memset(samples, kSoundSilence, static_cast<size_t>(count));
        sound.pausePresentCountdown -= 1;
        if (sound.pausePresentCountdown < 0) {
            if (frontEnd.presentFrame) frontEnd.presentFrame();
            sound.pausePresentCountdown = kSoundPausePresentInterval;
        }
        return count;
    }
    const int32_t cyclesPerSample = CyclesPerSample();
    int written = 0;
    while (written < count && !sound.stopRequested) {
        if (MachineSliceFits()) written += MachineRunSlice(samples + written, count - written, cyclesPerSample);
        else samples[written++] = RunSample(cyclesPerSample);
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
