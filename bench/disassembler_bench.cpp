// The debugger disassembles a line per listed instruction; a memory refresh
// lists about 2,000 of them.
#include <benchmark/benchmark.h>

#include <cstring>

#include "core/debugger/listing.h"
#include "core/machine/machine.h"
#include "core/z80/disassembler.h"

static void BM_Z80DisassembleEveryOpcode(benchmark::State& state) {
    uint8_t bytes[4] = {0, 0x34, 0x12, 0x56};
    char text[kZ80TextSize];
    for (auto _ : state) {
        for (int op = 0; op < 256; ++op) {
            bytes[0] = static_cast<uint8_t>(op);
            benchmark::DoNotOptimize(Z80Disassemble(text, bytes));
        }
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_Z80DisassembleEveryOpcode);

// A 4 KB code listing over varied bytes.
static void BM_CodeListing4K(benchmark::State& state) {
    Vg5000Owner machine = MachineNew();
    Vg5000& m = *machine;
    static uint8_t rom[kRomSize];
    m.config.sdInterface = false;
    m.rom = rom;
    m.ramTop = 0xFFFF;
    MachineMapMemory(m);
    for (int k = 0; k < kRomSize; ++k) rom[k] = static_cast<uint8_t>(k * 37 + (k >> 8));
    for (auto _ : state) benchmark::DoNotOptimize(CodeListing(m, 0x0000));
}
BENCHMARK(BM_CodeListing4K);
