// The run loop; see run.h.
#include "core/machine/run.h"

#include <algorithm>
#include <cstring>

#include "core/machine/tape_trap.h"
#include "core/machine/typing_steps.h"

// Settings outside 400-40000 kHz never reach here through the settings
// file, but a divisor of 0 must not be possible whatever the record holds.
static int CyclesPerSample(Vg5000& m) {
    int cycles = m.config.cpuKHz / 20;
    return cycles > 0 ? cycles : 1;
}

// `high` of `cycles` cycles had the output high. The volume comes from a
// record anything may have written: both are bounded so the value stays
// within silence .. 0x80 + 14 x 9.
static uint8_t SampleFrom(int32_t high, int32_t cycles, int volume) {
    if (cycles <= 0 || high <= 0) return kSoundSilence;
    if (high > cycles) high = cycles;
    volume = volume < 0 ? 0 : volume > kSoundMaxVolume ? kSoundMaxVolume : volume;
    if (high == cycles) return static_cast<uint8_t>(kSoundSilence + kSoundLevelStep * volume);
    return static_cast<uint8_t>(kSoundSilence + high * kSoundLevelStep * volume / cycles);
}

uint8_t SoundSampleFrom(int32_t high, int32_t cycles, int volume) { return SampleFrom(high, cycles, volume); }

uint8_t SoundSampleValue(Vg5000& m, int32_t accumulator, int volume) { return SampleFrom(accumulator, CyclesPerSample(m), volume); }

// One sample: the part a tape stall takes (no instruction runs, the output
// held at its level), then the machine for the rest less what the last
// sample overran. The overrun carries on, so samples add up to exactly
// cyclesPerSample each. Where the run stops early, a stall that began takes
// the rest, or the typing takes its character at the key-wait point and the
// run goes on; a front end's hook ends the sample there.
static uint8_t RunSample(Vg5000& m, int32_t cyclesPerSample, int volume, const RunOptions& run) {
    int32_t stalled = m.tapeStallCycles > 0 ? TapeStallTake(m, cyclesPerSample) : 0;
    int32_t high = stalled * m.soundLevel, cycles = stalled;
    int32_t left = cyclesPerSample - stalled - m.cycleDebt;
    if (left <= 0) {
        // The overrun covers the sample: nothing runs.
        m.cycleDebt = -left;
        return SampleFrom(m.soundLevel, 1, volume);
    }
    m.cycleDebt = 0;
    while (left > 0) {
        int32_t ran = RunCycles(m, left, run);
        high += m.soundAccumulator;
        cycles += ran;
        if (m.typing.state == 2) TypingRan(m, ran, run);
        if (ran >= left) {
            m.cycleDebt = ran - left;
            break;
        }
        left -= ran;
        if (m.tapeStallCycles > 0) {
            int32_t more = TapeStallTake(m, left);
            high += more * m.soundLevel;
            cycles += more;
            left -= more;
        } else if (m.stopPc >= 0 && m.cpu.pc == m.stopPc) {
            TypingAtKeyWait(m, run);
        } else {
            break;
        }
    }
    return SampleFrom(high, cycles, volume);
}

int SoundFillBuffer(Vg5000& m, uint8_t* samples, int count, int volume, const RunOptions& run) {
    if (count <= 0) return 0;
    if (run.pause && run.pause->paused) {
        std::memset(samples, kSoundSilence, static_cast<size_t>(count));
        run.pause->presentCountdown -= 1;
        if (run.pause->presentCountdown < 0) {
            HostPresentFrame(run);
            run.pause->presentCountdown = kSoundPausePresentInterval;
        }
        return count;
    }
    const int32_t cyclesPerSample = CyclesPerSample(m);
    int written = 0;
    while (written < count && !RunStopAsked(run)) {
        if (MachineSliceFits(m, run))
            written += MachineRunSlice(m, samples + written, count - written, cyclesPerSample, volume, run);
        else
            samples[written++] = RunSample(m, cyclesPerSample, volume, run);
    }
    return written;
}

RunOutcome RunFor(Vg5000& m, int samples, const RunSink& sink, const RunOptions& run) {
    RunOutcome outcome{false, 0};
    if (m.typing.state == 1) {
        TypingStep(m);
        outcome.typed = true;
    }
    uint8_t piece[kSoundBufferSamples];
    while (outcome.samples < samples) {
        int count = std::min(samples - outcome.samples, kSoundBufferSamples);
        int written = SoundFillBuffer(m, piece, count, sink.volume, run);
        if (written > 0 && sink.samples) sink.samples(sink.context, piece, written);
        outcome.samples += written;
        if (written < count) break;  // a stop request
    }
    TypingTickEnd(m, run);
    return outcome;
}

void SetPause(Pause& pause, const HostInterface& host, bool paused) {
    if (pause.locked) return;
    pause.paused = paused;
    if (host.pauseChanged) host.pauseChanged(host.context, paused);
}

void PauseLock(Pause& pause, const HostInterface& host) {
    if (pause.locked) return;
    pause.pausedBeforeLock = pause.paused;
    SetPause(pause, host, true);
    pause.locked = true;
}

void PauseUnlock(Pause& pause, const HostInterface& host) {
    if (!pause.locked) return;
    pause.locked = false;
    SetPause(pause, host, pause.pausedBeforeLock);
}
