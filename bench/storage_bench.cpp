// The SD card is driven a bit per port access (the DOS spends two writes and
// a read per bit), and tape bytes go through one trap each; both run inside
// the emulation step.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "core/machine/machine.h"
#include "core/settings/settings.h"
#include "core/storage/sd_card.h"
#include "core/storage/tape_deck.h"

static uint8_t SdTransfer(uint8_t out) {
    uint8_t in = 0;
    for (int bit = 7; bit >= 0; --bit) {
        uint8_t d = static_cast<uint8_t>(((out >> bit) & 1) << 7);
        PortOut(vg, 0xF0, d);
        PortOut(vg, 0xF0, d | 0x02);
        in = static_cast<uint8_t>(in << 1 | (PortIn(vg, 0xF0) & 1));
    }
    return in;
}

// One CMD17 block read as the host sees it: 6 command bytes, 517 response bytes.
static void BM_SdBlockReadThroughPort(benchmark::State& state) {
    static uint8_t image[8192];
    vg.sdCard.sdImage = image;
    vg.sdCard.sdSize = sizeof image;
    std::strcpy(settings.sdPath, "bench.sd");  // loaded: reads come from the card
    vg.sdCard.waitingForCommand = true;
    vg.sdCard.mosiLatch = 1;
    const uint8_t cmd[6] = {0x51, 0x00, 0x00, 0x0C, 0x00, 0x01};
    for (auto _ : state) {
        for (uint8_t b : cmd) SdTransfer(b);
        for (int i = 0; i < 517; ++i) benchmark::DoNotOptimize(SdTransfer(0xFF));
    }
    state.SetBytesProcessed(state.iterations() * 512);
    settings.sdPath[0] = 0;
    vg.sdCard.sdImage = nullptr;
    vg.sdCard.sdSize = 0;
}
BENCHMARK(BM_SdBlockReadThroughPort);

static void BM_TapeReadTrap(benchmark::State& state) {
    static uint8_t bytes[65536];
    TapeRestore(vg, bytes, sizeof bytes, 0, true, false);
    vg.romPatches = kBuiltinRomPatches;
    Z80State s{};
    for (auto _ : state) {
        if (vg.tapeDeck.position >= vg.tapeDeck.length) vg.tapeDeck.position = 0;
        s.pc = kBuiltinRomPatches.tapeReadTrap + 2;
        TapeTrap(vg, s);
        benchmark::DoNotOptimize(s.af);
    }
    state.SetItemsProcessed(state.iterations());
    TapeRestore(vg, nullptr, 0, 0, false, false);
}
BENCHMARK(BM_TapeReadTrap);
