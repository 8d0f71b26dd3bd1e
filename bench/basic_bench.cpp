// Korvex BASIC speed: a prime sieve up to 1,000 and a loop of 1,000 SIN
// calls, then the classic benchmark loops, typed into the machine at
// 4,000 kHz with 16 KB of RAM. The program
// times itself with the ROM's frame counter; the counters report the
// emulated seconds of each part (host time is what Google Benchmark shows).
#include <benchmark/benchmark.h>

#include <string>

#include "core/keyboard/typing.h"
#include "core/machine/machine.h"
#include "core/machine/run.h"
#include "core/shell/session.h"
#include "core/shell/cold_start.h"
#include "core/settings/settings.h"
#include "core/shell/settings_file.h"

namespace {

constexpr int kFrameSamples = 400;   // 1/50 s at 20,000 samples a second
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

// One picture of emulated time through the machine's run loop (400 sound
// samples), which also types.
void RunFrames(Vg5000& m, int frames) {
    for (int i = 0; i < frames; ++i) RunFor(m, kFrameSamples, RunSink{nullptr, nullptr, 0});
}

// Cold start at 4,000 kHz with 16 KB, then `text` typed; true once the
// program has set its result flag (its figures follow it at kResult + 1).
bool RunTypedProgram(Session& session, const char* text) {
    Vg5000& m = *session.machine;
    SettingsDefaults(session);
    m.config.romChoice = 1;
    m.config.ramExtension = 0;
    m.config.cpuKHz = 4000;
    ApplyLinePeriod(m);
    m.writeFloor = 0x4000;
    m.ramTop = RamTopFor(m.config.ramExtension);
    ColdStart(session);
    RunFrames(m, 50);
    MemWrite(m, kResult, 0);
    LoadTypingText(m, text);
    m.typing.batch = 256;
    m.typing.state = 1;
    for (int guard = 0; m.typing.state > 0 && guard < 100000; ++guard) RunFrames(m, 1);
    for (int frame = 0; MemRead(m, kResult) == 0 && frame < 50 * 600; ++frame) RunFrames(m, 1);
    return MemRead(m, kResult) == 1;
}

void BM_BasicSieveAndSin(benchmark::State& state) {
    Session session;
    Vg5000& m = *session.machine;
    double sieveSeconds = 0;
    double sinSeconds = 0;
    int primes = 0;
    for (auto _ : state) {
        if (!RunTypedProgram(session, kProgram)) {
            state.SkipWithError("the program did not finish");
            break;
        }
        sieveSeconds = (MemRead(m, kResult + 1) | MemRead(m, kResult + 2) << 8) / 50.0;
        sinSeconds = (MemRead(m, kResult + 3) | MemRead(m, kResult + 4) << 8) / 50.0;
        primes = MemRead(m, kResult + 5);
    }
    state.counters["sieve_emulated_s"] = sieveSeconds;
    state.counters["sin_emulated_s"] = sinSeconds;
    state.counters["primes"] = primes;
}
BENCHMARK(BM_BasicSieveAndSin)->Unit(benchmark::kMillisecond)->Iterations(1);

// The Rugg/Feldman loops (BM1-BM8), the Ahl test and 200 printed and
// scrolled rows, each timed by the program itself with the frame counter
// (20 ms steps). microsoft_s is the time of Microsoft's 1978 Z80 BASIC at
// the same clock, for comparison; goal_s the most a loop should take: that
// time, or for the rows (Microsoft's figure unknown) 1.2 s.
struct Program {
    const char* name;
    const char* body;  // lines 20-899; line 10 starts the clock, line 900 stops it
    double microsoft;  // 0: not known
    double goal = 0;   // 0: Microsoft's time
};

const Program kPrograms[] = {
    {"BM1", "20 FOR K=1 TO 1000:NEXT K\r", 0.85},
    {"BM2", "20 K=0\r30 K=K+1\r40 IF K<1000 THEN 30\r", 5.05},
    {"BM3", "20 K=0\r30 K=K+1\r35 A=K/K*K+K-K\r40 IF K<1000 THEN 30\r", 10.70},
    {"BM4", "20 K=0\r30 K=K+1\r35 A=K/2*3+4-5\r40 IF K<1000 THEN 30\r", 11.33},
    {"BM5", "20 K=0\r30 K=K+1\r35 A=K/2*3+4-5\r37 GOSUB 800\r40 IF K<1000 THEN 30\r50 GOTO 900\r800 RETURN\r",
     12.21},
    {"BM6",
     "20 K=0:DIM M(5)\r30 K=K+1\r35 A=K/2*3+4-5\r37 GOSUB 800\r38 FOR L=1 TO 5:NEXT L\r40 IF K<1000 THEN 30\r"
     "50 GOTO 900\r800 RETURN\r",
     18.65},
    {"BM7",
     "20 K=0:DIM M(5)\r30 K=K+1\r35 A=K/2*3+4-5\r37 GOSUB 800\r38 FOR L=1 TO 5:M(L)=A:NEXT L\r"
     "40 IF K<1000 THEN 30\r50 GOTO 900\r800 RETURN\r",
     26.77},
    {"BM8", "20 FOR K=1 TO 1000:A=K^2:B=LOG(K):C=SIN(K):NEXT K\r", 50.00},
    {"Ahl",
     "20 FOR N=1 TO 100:A=N:FOR I=1 TO 10:A=SQR(A):R=R+RND(1):NEXT I\r"
     "30 FOR I=1 TO 10:A=A^2:R=R+RND(1):NEXT I:S=S+A:NEXT N\r",
     55.6},
    {"Rows200", "20 FOR I=1 TO 200:PRINT I:NEXT I\r", 0, 1.2},
};

void BM_BasicClassic(benchmark::State& state) {
    Session session;
    Vg5000& m = *session.machine;
    const Program& p = kPrograms[state.range(0)];
    std::string text = std::string("NEW\r10 T=PEEK(16398)+256*PEEK(16399)\r") + p.body +
                       "900 D=PEEK(16398)+256*PEEK(16399)-T:IF D<0 THEN D=D+65536\r"
                       "910 POKE 20001,D-INT(D/256)*256:POKE 20002,INT(D/256):POKE 20000,1\rRUN\r";
    double seconds = 0;
    for (auto _ : state) {
        if (!RunTypedProgram(session, text.c_str())) {
            state.SkipWithError("the program did not finish");
            break;
        }
        seconds = (MemRead(m, kResult + 1) | MemRead(m, kResult + 2) << 8) / 50.0;
    }
    state.SetLabel(p.name);
    state.counters["emulated_s"] = seconds;
    state.counters["microsoft_s"] = p.microsoft;
    state.counters["goal_s"] = p.goal > 0 ? p.goal : p.microsoft;
}
BENCHMARK(BM_BasicClassic)->DenseRange(0, 9)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
