// The SD card is driven a bit per port access (the DOS spends two writes and
// a read per bit), and tape bytes go through one trap each; both run inside
// the emulation step.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "core/machine/machine.h"
#include "core/shell/session.h"
#include "core/settings/settings.h"
#include "core/storage/sd_card.h"
#include "core/storage/tape_deck.h"

static uint8_t SdTransfer(Vg5000& m, uint8_t out) {
    uint8_t in = 0;
    for (int bit = 7; bit >= 0; --bit) {
        uint8_t d = static_cast<uint8_t>(((out >> bit) & 1) << 7);
        PortOut(m, 0xF0, d);
        PortOut(m, 0xF0, d | 0x02);
        in = static_cast<uint8_t>(in << 1 | (PortIn(m, 0xF0) & 1));
    }
    return in;
}

// One CMD17 block read as the host sees it: 6 command bytes, 517 response bytes.
static void BM_SdBlockReadThroughPort(benchmark::State& state) {
    Session session;
    Vg5000& m = *session.machine;
    static uint8_t image[8192];
    m.sdCard.sdImage = image;
    m.sdCard.sdSize = sizeof image;
    session.media.sdPath = "bench.sd";  // loaded: reads come from the card
    m.sdCard.waitingForCommand = true;
    m.sdCard.mosiLatch = 1;
    const uint8_t cmd[6] = {0x51, 0x00, 0x00, 0x0C, 0x00, 0x01};
    for (auto _ : state) {
        for (uint8_t b : cmd) SdTransfer(m, b);
        for (int i = 0; i < 517; ++i) benchmark::DoNotOptimize(SdTransfer(m, 0xFF));
    }
    state.SetBytesProcessed(state.iterations() * 512);
    session.media.sdPath.clear();
    m.sdCard.sdImage = nullptr;
    m.sdCard.sdSize = 0;
}
BENCHMARK(BM_SdBlockReadThroughPort);

static void BM_TapeReadTrap(benchmark::State& state) {
    Session session;
    Vg5000& m = *session.machine;
    static uint8_t bytes[65536];
    TapeRestore(m, bytes, sizeof bytes, 0, true, false);
    m.romPatches = kBuiltinRomPatches;
    Z80State s{};
    for (auto _ : state) {
        if (m.tapeDeck.position >= m.tapeDeck.length) m.tapeDeck.position = 0;
        s.pc = kBuiltinRomPatches.tapeReadTrap + 2;
        TapeTrap(m, s);
        benchmark::DoNotOptimize(s.af);
    }
    state.SetItemsProcessed(state.iterations());
    TapeRestore(m, nullptr, 0, 0, false, false);
}
BENCHMARK(BM_TapeReadTrap);
