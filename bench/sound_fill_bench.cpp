// The sound-paced run path both front ends use: buffers of 512 samples, each
// sample a RunCycles of cpuKHz / 20 cycles, on the built-in ROM after a cold
// start. One iteration is one emulated second; the target is at least 100
// emulated seconds per wall second on one core.
#include <benchmark/benchmark.h>

#include "core/host/sound.h"
#include "core/machine/machine.h"
#include "core/shell/settings_file.h"

static void BM_SoundPacedEmulatedSecond(benchmark::State& state) {
    SettingsDefaults();
    settings.romChoice = 1;
    ApplyLinePeriod();
    machine.writeFloor = 0x4000;
    machine.ramTop = RamTopFor(settings.ramExtension);
    ColdStart();
    InitSound();
    uint8_t buffer[kSoundBufferSamples];
    for (auto _ : state) {
        for (int filled = 0; filled < kSoundSampleRate; filled += kSoundBufferSamples) {
            int count = kSoundSampleRate - filled < kSoundBufferSamples ? kSoundSampleRate - filled : kSoundBufferSamples;
            SoundFillBuffer(buffer, count);
        }
        benchmark::DoNotOptimize(buffer[0]);
    }
    state.counters["emulated_s_per_wall_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SoundPacedEmulatedSecond)->Unit(benchmark::kMillisecond);
