// EF9345 rendering: one whole picture (row slots 0-30) per iteration.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/ef9345/ef9345.h"
#include "core/host/frame_buffer.h"
#include "core/machine/machine.h"
#include "core/shell/session.h"

namespace {

// Every row visible and every cell a text character with varied colours and
// attributes.
void SetUpScreen(Vg5000& m, FrameBuffer& screen, uint8_t tgs, uint8_t pat) {
    Ef9345Reset(m.ef9345);
    BuildPalette(screen);
    for (int row = 0; row < 32; ++row)
        for (int col = 0; col < 40; ++col) {
            // Rows start 64 bytes apart though 40 are used, so the last cell is 31 * 64 + 39 =
            // 2023, below 0x800, and the three planes written here never overlap.
            int a = col + 64 * row, v = row * 40 + col;
            // Codes cycle through 0x20 to 0x7E: cell 94 gets 0x7E and cell 95 is back at 0x20.
            m.ef9345.memory[a] = static_cast<uint8_t>(0x20 + v % 95);
            m.ef9345.memory[a + 0x800] = static_cast<uint8_t>(v % 7 == 0 ? 0x10 : 0x00);
            // The mask clears bits 3 and 7: cell 2 gives 0x6A, stored as 0x62.
            m.ef9345.memory[a + 0x1000] = static_cast<uint8_t>((v * 0x35) & 0x77);
        }
    m.ef9345.tgs = tgs;
    m.ef9345.pat = pat;
    m.ef9345.mat = 0x04;
    m.ef9345.ror = 0x08;
    m.ef9345.dor = 0x21;
    // Comes after the register writes, since the chip state is all it is given to choose a mode
    // from.
    Ef9345SelectMode(m.ef9345);
}

// Setup stays outside the timed loop, so each iteration renders the same unchanged memory.
void RenderPicture(benchmark::State& state, uint8_t tgs, uint8_t pat, bool skip) {
    Session session;
    Vg5000& m = *session.machine;
    const std::unique_ptr<FrameBuffer> ownedScreen = std::make_unique<FrameBuffer>();
    FrameBuffer& screen = *ownedScreen;
    SetUpScreen(m, screen, tgs, pat);
    // With skip the output has no picture, yet the slots are still run through RenderLine.
    const Ef9345Output out{skip ? nullptr : &screen, false};
    for (auto _ : state) {
        for (int slot = 0; slot <= 30; ++slot) RenderLine(m.ef9345, out, slot);
        benchmark::DoNotOptimize(screen.pixels[kFrameWidth * 135 + 500]);
    }
    state.SetLabel("one picture per iteration");
}

void BM_RenderPictureThreeByte(benchmark::State& state) { RenderPicture(state, 0x00, 0x77, false); }
// Differs from the three-byte run only in bit 7 of pat.
void BM_RenderPictureTwoByte(benchmark::State& state) { RenderPicture(state, 0x00, 0xF7, false); }
void BM_RenderPicture80Column(benchmark::State& state) { RenderPicture(state, 0xC0, 0x77, false); }
// Same registers as the three-byte run, so the gap between their times is the cost of drawing.
void BM_RenderPictureSkipped(benchmark::State& state) { RenderPicture(state, 0x00, 0x77, true); }

BENCHMARK(BM_RenderPictureThreeByte)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderPictureTwoByte)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderPicture80Column)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderPictureSkipped)->Unit(benchmark::kMicrosecond);

}  // namespace
