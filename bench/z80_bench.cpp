// Z80 speed: the processor alone, one Z80Execute(cpu, bus, 1) per instruction as
// the scheduler calls it, and the whole machine through RunCycles(m, 200) at
// 4,000 kHz with the frame interrupt taken.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/host/frame_buffer.h"
#include "core/machine/machine.h"
#include "core/shell/session.h"
#include "core/shell/cold_start.h"
#include "core/z80/z80.h"

namespace {

// A CPU-bound loop placed at `base`: a 16-byte block move, a 64-byte
// read-modify-write loop with arithmetic, and a call to a small counting
// routine. `data` and `copy` are the buffers it works on.
std::vector<uint8_t> LoopProgram(uint16_t base, uint16_t data, uint16_t copy) {
    auto lo = [](int v) { return static_cast<uint8_t>(v); };
    auto hi = [](int v) { return static_cast<uint8_t>(v >> 8); };
    int sub = base + 0x20;
    std::vector<uint8_t> p = {
        0x21, lo(data), hi(data),            // +00 LD HL,data
        0x11, lo(copy), hi(copy),            // +03 LD DE,copy
        0x01, 0x10, 0x00,                    // +06 LD BC,16
        0xED, 0xB0,                          // +09 LDIR
        0x21, lo(data), hi(data),            // +0B LD HL,data
        0x06, 0x40,                          // +0E LD B,64
        0x7E,                                // +10 LD A,(HL)
        0x80,                                // +11 ADD A,B
        0xA9,                                // +12 XOR C
        0x77,                                // +13 LD (HL),A
        0x23,                                // +14 INC HL
        0x10, 0xF9,                          // +15 DJNZ +10
        0xCD, lo(sub), hi(sub),              // +17 CALL sub
        0xC3, lo(base), hi(base),            // +1A JP base
        0x00, 0x00, 0x00,                    // +1D
        0xC5,                                // +20 PUSH BC
        0x0E, 0x05,                          // +21 LD C,5
        0x0D,                                // +23 DEC C
        0x20, 0xFD,                          // +24 JR NZ,+23
        0xC1,                                // +26 POP BC
        0x0C,                                // +27 INC C
        0xC9,                                // +28 RET
    };
    return p;
}

void Place(Vg5000& m, uint16_t address, const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) MemWrite(m, address++, b);
}

void BM_Z80Alone(benchmark::State& state) {
    Session session;
    Vg5000& m = *session.machine;
    static uint8_t rom[kRomSize];
    m.rom = rom;
    m.config.sdInterface = false;
    m.config.ramExtension = 2;
    m.ramTop = 0xFFFF;
    m.writeFloor = 0x4000;
    MachineMapMemory(m);
    std::memset(m.ram, 0, sizeof m.ram);
    Place(m, 0x8000, LoopProgram(0x8000, 0x9000, 0xA000));
    Z80Reset(m.cpu);
    m.cpu.pc = 0x8000;
    int64_t cycles = 0;
    for (auto _ : state) {
        for (int k = 0; k < 10000; ++k) cycles += 1 - Z80Execute(m.cpu, m.bus, 1);
    }
    state.counters["emulated_MHz"] = benchmark::Counter(static_cast<double>(cycles) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Z80Alone);

void BM_MachineRunCycles(benchmark::State& state) {
    Session session;
    Vg5000& m = *session.machine;
    m.config.cpuKHz = 4000;
    m.config.romChoice = 0;
    m.config.ramExtension = 0;
    m.config.sdInterface = false;
    m.ramTop = RamTopFor(m.config.ramExtension);
    ColdStart(session);
    m.writeFloor = 0x4000;
    MachineMapMemory(m);
    // Interrupt mode 2 through a table entry in RAM: the handler counts
    // frames at 0x7000 and returns with EI / RETI.
    const uint16_t handler = 0x5200;
    Place(m, 0x50FF, {static_cast<uint8_t>(handler), static_cast<uint8_t>(handler >> 8)});
    Place(m, handler, {0xF5, 0xE5, 0x2A, 0x00, 0x70, 0x23, 0x22, 0x00, 0x70, 0xE1, 0xF1, 0xFB, 0xED, 0x4D});
    Place(m, 0x4000, LoopProgram(0x4000, 0x6000, 0x6800));
    m.cpu.pc = 0x4000;
    m.cpu.sp = 0x7F00;
    m.cpu.i = 0x50;
    m.cpu.iff = kIffIff1 | kIffIff2 | kIffMode2;
    // The pictures drawn, as in the window.
    const std::unique_ptr<FrameBuffer> screen = std::make_unique<FrameBuffer>();
    const RunOptions run{screen.get(), false};
    int64_t cycles = 0;
    for (auto _ : state) {
        for (int k = 0; k < 1000; ++k) RunCycles(m, 200, run);
        cycles += 200 * 1000;
    }
    int frames = MemRead(m, 0x7000) | MemRead(m, 0x7001) << 8;
    state.counters["times_real_time"] =
        benchmark::Counter(static_cast<double>(cycles) / (m.config.cpuKHz * 1000.0), benchmark::Counter::kIsRate);
    state.counters["interrupts_taken"] = frames;
}
BENCHMARK(BM_MachineRunCycles);

}  // namespace
