// Rewind's costs: the bytes of a state, the history a minute of emulated
// time takes (the idle prompt, and a program that prints and scrolls all
// the time), what the ring's tick adds to the machine's run, and the time
// to go back a second.
//   StateBytes           one whole state ("state_bytes"), timed: its capture
//   History/Idle|Scroll  Arg minutes run with the ring ticking after each
//                        buffer: "MB_per_minute" of history added after the
//                        first two seconds, "MB_held" at the end; pictures not
//                        drawn as in a headless run ("Drawn": drawn, as the
//                        window draws them, while the state holds them)
//   Tick/Idle|Scroll     the machine run as machine_bench runs it, the ring
//                        ticking after each buffer ("times_real_time")
//   BackSecond           one RewindBack, a second and a bit after the last
//   StepBack/N           one debugger step back, N instructions past the
//                        history's nearest state (the replay it runs)
//   StepBackBefore       steps back from the debugger's opening into the
//                        ring's time (each replays the ring's stretch up to
//                        its landing; the first replays it whole to check it)
//   RunBackBefore/S      a run back to a place never passed, from the
//                        opening through S seconds of the ring's history
//                        (every stretch replayed and checked)
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/boot_machine.h"
#include "core/host/frame_buffer.h"
#include "core/shell/session.h"
#include "core/shell/rewind.h"
#include "core/shell/save_state.h"
#include "core/shell/step_back.h"
#include "core/debugger/debugger.h"

namespace {

const char kScroll[] = "10 PRINT I:I=I+1:GOTO 10\rRUN\r";

void BM_RewindStateBytes(benchmark::State& state) {
    Session session;
    Vg5000& m = *session.machine;
    Boot(session, "");
    size_t bytes = 0;
    for (auto _ : state) {
        std::vector<uint8_t> s = SaveStateCapture(m, kStateWhole);
        bytes = s.size();
        benchmark::DoNotOptimize(s.data());
    }
    state.counters["state_bytes"] = static_cast<double>(bytes);
}

// One buffer as the desktop runs it: noted in the ring with its keys, then
// the ring's tick.
void NotedBuffer(Vg5000& m, RewindRing& ring, const RunOptions& run = {}) {
    RewindNoteInput(m, ring, false);
    RunBuffers(m, 1, run);
    RewindNoteRun(ring, kSoundBufferSamples);
    RewindTick(m, ring);
}

void History(benchmark::State& state, const char* program, bool drawn = false) {
    Session session;
    Vg5000& m = *session.machine;
    Boot(session, program);
    const std::unique_ptr<FrameBuffer> screen = std::make_unique<FrameBuffer>();
    const RunOptions run{drawn ? screen.get() : nullptr, false};
    const int buffersPerSecond = kSoundSampleRate / kSoundBufferSamples;
    const int minutes = static_cast<int>(state.range(0));
    double perMinute = 0, held = 0;
    for (auto _ : state) {
        RewindRing ring;
        ring.seconds = kRewindDefaultSeconds;
        for (int b = 0; b < 2 * buffersPerSecond; ++b) NotedBuffer(m, ring, run);
        const size_t first = RewindBytes(ring);
        for (int b = 0; b < minutes * 60 * buffersPerSecond; ++b) NotedBuffer(m, ring, run);
        perMinute = static_cast<double>(RewindBytes(ring) - first) / 1e6 / minutes;
        held = static_cast<double>(RewindBytes(ring)) / 1e6;
    }
    state.counters["MB_per_minute"] = perMinute;
    state.counters["MB_held"] = held;
}

void BM_RewindHistoryIdle(benchmark::State& state) { History(state, ""); }
void BM_RewindHistoryScroll(benchmark::State& state) { History(state, kScroll); }
void BM_RewindHistoryScrollDrawn(benchmark::State& state) { History(state, kScroll, true); }

void Tick(benchmark::State& state, const char* program) {
    Session session;
    Vg5000& m = *session.machine;
    Boot(session, program);
    RewindRing ring;
    uint8_t samples[kSoundBufferSamples];
    int64_t filled = 0;
    for (auto _ : state) {
        filled += SoundFillBuffer(m, samples, kSoundBufferSamples, kBenchVolume);
        RewindTick(m, ring);
    }
    state.counters["times_real_time"] =
        benchmark::Counter(static_cast<double>(filled) / kSoundSampleRate, benchmark::Counter::kIsRate);
}

void BM_RewindTickIdle(benchmark::State& state) { Tick(state, ""); }
void BM_RewindTickScroll(benchmark::State& state) { Tick(state, kScroll); }

void BM_RewindBackSecond(benchmark::State& state) {
    Session session;
    Vg5000& m = *session.machine;
    Boot(session, kScroll);
    RewindRing ring;
    const int buffers = kSoundSampleRate * 11 / 10 / kSoundBufferSamples + 1;
    for (auto _ : state) {
        state.PauseTiming();
        for (int b = 0; b < buffers; ++b) {
            RunBuffers(m, 1);
            RewindTick(m, ring);
        }
        state.ResumeTiming();
        if (!RewindBack(m, ring, RunOptions{})) state.SkipWithError("nothing to go back to");
    }
}

void BM_StepBack(benchmark::State& state) {
    Session session;
    Vg5000& m = *session.machine;
    Boot(session, kScroll);
    Debugger debugger{};
    DebuggerOpen(m, debugger);
    StepHistory history;
    StepHistoryStart(m, history);
    StepHistoryAttach(debugger, history);
    const std::vector<uint8_t> start = SaveStateCapture(m, kStateWhole);
    for (auto _ : state) {
        state.PauseTiming();
        SaveStateRestore(m, start.data(), start.size(), kSaveStateVersion, kStateWhole);
        StepHistoryStart(m, history);  // its one state here
        for (int64_t k = 0; k <= state.range(0); ++k) {  // as the debugger's run does them
            StepHistoryBeforeInstruction(m, history);
            RunCycles(m, 1);
        }
        StepHistoryCallEnd(m, history);
        state.ResumeTiming();
        if (DebugStepBack(m, debugger, history) != kBackDone) state.SkipWithError("the step back failed");
    }
    StepHistoryDetach(debugger);
    DebuggerClose(debugger, nullptr, nullptr, nullptr);
}

// The ring after `seconds` of the scrolling loop run as the desktop runs it,
// and the debugger opened with it.
struct Opened {
    Session session;
    RewindRing ring;
    Debugger debugger{};
    StepHistory history;
    explicit Opened(int seconds) {
        Vg5000& m = *session.machine;
        Boot(session, kScroll);
        const int buffers = seconds * kSoundSampleRate / kSoundBufferSamples;
        for (int b = 0; b < buffers; ++b) NotedBuffer(m, ring);
        DebuggerOpen(m, debugger);
        StepHistoryOpen(m, history, &ring);
        StepHistoryAttach(debugger, history);
    }
    ~Opened() {
        StepHistoryDetach(debugger);
        DebuggerClose(debugger, nullptr, nullptr, nullptr);
    }
};

void BM_StepBackBefore(benchmark::State& state) {
    Opened o(3);
    for (auto _ : state)
        if (StepBack(*o.session.machine, o.history) != kBackDone) state.SkipWithError("the step back failed");
}

void BM_RunBackBefore(benchmark::State& state) {
    Opened o(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        bool hit = false;
        if (RunBack(*o.session.machine, o.history, 0x0001, hit) != kBackDone || hit) state.SkipWithError("the run back failed");
    }
}

BENCHMARK(BM_RewindStateBytes);
BENCHMARK(BM_RewindHistoryIdle)->Arg(1)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_RewindHistoryScroll)->Arg(1)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_RewindHistoryScrollDrawn)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_RewindTickIdle);
BENCHMARK(BM_RewindTickScroll);
BENCHMARK(BM_RewindBackSecond)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepBackBefore)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunBackBefore)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepBack)->Arg(1)->Arg(kStepCheckpointEvery / 2)->Arg(kStepCheckpointEvery - 1)->Unit(benchmark::kMillisecond);

}  // namespace
