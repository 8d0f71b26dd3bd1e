// Whole-machine speed: the machine at 4,000 kHz run the way both front ends
// run it, one sound buffer at a time, on five workloads typed into BASIC,
// with the pictures not drawn as in a headless run (the "Drawn" variants
// draw every picture, as the window does). Each reports emulated seconds per
// wall second ("times_real_time").
//   Idle        the BASIC prompt, nothing typed
//   Printing    a loop printing a line, so the screen scrolls
//   Compute     a loop of arithmetic that prints nothing
//   Columns80   the printing loop with SCREEN 80
//   HaltLoop    a machine-code EI / HALT / JR loop called from BASIC
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/boot_machine.h"
#include "core/host/frame_buffer.h"
#include "core/ef9345/ef9345.h"

namespace {

uint8_t samples[kSoundBufferSamples];

void Measure(benchmark::State& state, const char* program, bool drawn = false) {
    Session session;
    Vg5000& m = *session.machine;
    Boot(session, program);
    const std::unique_ptr<FrameBuffer> screen = std::make_unique<FrameBuffer>();
    const RunOptions run{drawn ? screen.get() : nullptr, false};
    int64_t filled = 0;
    for (auto _ : state) {
        filled += SoundFillBuffer(m, samples, kSoundBufferSamples, kBenchVolume, run);
    }
    state.counters["times_real_time"] =
        benchmark::Counter(static_cast<double>(filled) / kSoundSampleRate, benchmark::Counter::kIsRate);
}

void BM_MachineIdle(benchmark::State& state) { Measure(state, ""); }

const char kPrinting[] = "10 PRINT \"THE QUICK BROWN FOX\";I:I=I+1:GOTO 10\rRUN\r";

void BM_MachinePrinting(benchmark::State& state) { Measure(state, kPrinting); }
void BM_MachineIdleDrawn(benchmark::State& state) { Measure(state, "", true); }
void BM_MachinePrintingDrawn(benchmark::State& state) { Measure(state, kPrinting, true); }

void BM_MachineCompute(benchmark::State& state) { Measure(state, "10 A=A*1.0001+SQR(I):I=I+1:GOTO 10\rRUN\r"); }

const char kColumns80[] = "SCREEN 80\r10 PRINT \"THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG\";I:I=I+1:GOTO 10\rRUN\r";

void BM_MachineColumns80(benchmark::State& state) { Measure(state, kColumns80); }
void BM_MachineColumns80Drawn(benchmark::State& state) { Measure(state, kColumns80, true); }

// EI, HALT, JR back to EI at 7530h (30000).
void BM_MachineHaltLoop(benchmark::State& state) {
    Measure(state, "POKE 30000,251:POKE 30001,118:POKE 30002,24:POKE 30003,252:CALL 30000\r");
}

BENCHMARK(BM_MachineIdle);
BENCHMARK(BM_MachinePrinting);
BENCHMARK(BM_MachineCompute);
BENCHMARK(BM_MachineColumns80);
BENCHMARK(BM_MachineHaltLoop);
BENCHMARK(BM_MachineIdleDrawn);
BENCHMARK(BM_MachinePrintingDrawn);
BENCHMARK(BM_MachineColumns80Drawn);

}  // namespace
