// The whole screen drawn at once, outside the scheduler.
#include <memory>

#include "core/ef9345/ef9345.h"
#include "core/machine/machine.h"

void RefreshScreen(Vg5000& m) {
    const Ef9345Output out{&m.frameBuffer, m.f1Held};
    for (int slot = 0; slot <= 24; ++slot) RenderLine(m.ef9345, out, slot);
    HostPresentFrame(m);
}

void RedrawPicture(Vg5000& m) {
    if (m.skipPixels) return;
    // Drawing moves the chip's row state and busy time on: it draws from a
    // copy (on the heap, as it holds the chip's 16 KB).
    const auto chip = std::make_unique<Ef9345State>(m.ef9345);
    for (int slot = 0; slot <= 24; ++slot) RenderLine(*chip, Ef9345Output{&m.frameBuffer, m.f1Held}, slot);
}

void HostInterface::RefreshScreenHook(void*, Vg5000& m) { RefreshScreen(m); }
