// Korvex BASIC speed: a prime sieve up to 1,000 and a loop of 1,000 SIN
// calls, typed into the machine at 4,000 kHz with 16 KB of RAM. The program
// times itself with the ROM's frame counter; the counters report the
// emulated seconds of each part (host time is what Google Benchmark shows).
#include <benchmark/benchmark.h>

#include "core/keyboard/typing.h"
#include "core/machine/machine.h"
#include "core/shell/settings.h"
#include "core/shell/settings_file.h"

namespace {

constexpr int kFrameCycles = 80000;  // one frame interrupt at 4,000 kHz
constexpr int kResult = 20000;       // the program leaves its figures here

const char kProgram[] =
    "10 DIM F(1000):T=PEEK(16398)+256*PEEK(16399)\r"
    "20 FOR I=2 TO 1000\r"
    "30 IF F(I) THEN 60\r"
    "40 C=C+1:IF I>31 THEN 60\r"
    "50 FOR J=I*I TO 1000 STEP I:F(J)=1:NEXT J\r"
    "60 NEXT I\r"
    "70 U=PEEK(16398)+256*PEEK(16399)\r"
    "80 FOR K=1 TO 1000:S=SIN(K):NEXT K\r"
    "90 V=PEEK(16398)+256*PEEK(16399)\r"
    "100 POKE 20001,U-T-INT((U-T)/256)*256:POKE 20002,INT((U-T)/256)\r"
    "110 POKE 20003,V-U-INT((V-U)/256)*256:POKE 20004,INT((V-U)/256)\r"
    "120 POKE 20005,C:POKE 20000,1\r"
    "RUN\r";

void RunFrames(int frames) {
    for (int i = 0; i < frames; ++i) RunCycles(kFrameCycles);
}

void BM_BasicSieveAndSin(benchmark::State& state) {
    double sieveSeconds = 0;
    double sinSeconds = 0;
    int primes = 0;
    for (auto _ : state) {
        SettingsDefaults();
        settings.romChoice = 1;
        settings.ramExtension = 0;
        settings.cpuKHz = 4000;
        ApplyLinePeriod();
        machine.writeFloor = 0x4000;
        machine.ramTop = RamTopFor(settings.ramExtension);
        ColdStart();
        RunFrames(50);
        MemWrite(kResult, 0);
        LoadTypingText(kProgram);
        typingBatch = 256;
        typingRefreshScreen = nullptr;
        typingState = 1;
        for (int guard = 0; typingState > 0 && guard < 100000; ++guard) {
            if (typingState == 1) TypingStep();
            RunFrames(1);
        }
        for (int frame = 0; MemRead(kResult) == 0 && frame < 50 * 600; ++frame) RunFrames(1);
        if (MemRead(kResult) != 1) {
            state.SkipWithError("the program did not finish");
            break;
        }
        sieveSeconds = (MemRead(kResult + 1) | MemRead(kResult + 2) << 8) / 50.0;
        sinSeconds = (MemRead(kResult + 3) | MemRead(kResult + 4) << 8) / 50.0;
        primes = MemRead(kResult + 5);
    }
    state.counters["sieve_emulated_s"] = sieveSeconds;
    state.counters["sin_emulated_s"] = sinSeconds;
    state.counters["primes"] = primes;
}
BENCHMARK(BM_BasicSieveAndSin)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
