// The sound-paced run path both front ends use: buffers of 512 samples, each
// sample a RunCycles of cpuKHz / 20 cycles, on the built-in ROM after a cold
// start. One iteration is one emulated second; the target is at least 100
// emulated seconds per wall second on one core. Argument 1: the pixels are
// not drawn, as in a headless run without a screenshot.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/ef9345/ef9345.h"
#include "core/host/frame_buffer.h"
#include "core/host/sound.h"
#include "core/machine/machine.h"
#include "core/machine/run.h"
#include "core/shell/session.h"
#include "core/shell/cold_start.h"
#include "core/shell/settings_file.h"

static void BM_SoundPacedEmulatedSecond(benchmark::State& state) {
    Session session;
    Vg5000& m = *session.machine;
    SettingsDefaults(session);
    m.config.romChoice = 1;
    ApplyLinePeriod(m);
    m.writeFloor = 0x4000;
    m.ramTop = RamTopFor(m.config.ramExtension);
    ColdStart(session);
    const std::unique_ptr<FrameBuffer> screen = std::make_unique<FrameBuffer>();
    const RunOptions run{state.range(0) != 0 ? nullptr : screen.get(), false};
    uint8_t buffer[kSoundBufferSamples];
    for (auto _ : state) {
        for (int filled = 0; filled < kSoundSampleRate; filled += kSoundBufferSamples) {
            int count = kSoundSampleRate - filled < kSoundBufferSamples ? kSoundSampleRate - filled : kSoundBufferSamples;
            SoundFillBuffer(m, buffer, count, session.settings.volume, run);
        }
        benchmark::DoNotOptimize(buffer[0]);
    }
    state.counters["emulated_s_per_wall_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SoundPacedEmulatedSecond)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
