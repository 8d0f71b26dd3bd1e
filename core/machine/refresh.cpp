// The whole screen drawn at once, outside the scheduler.
#include <memory>

#include "core/ef9345/ef9345.h"
#include "core/machine/machine.h"

void RefreshScreen(Vg5000& m) {
    bool skip = m.ef9345.skipPixels;
    m.ef9345.skipPixels = false;
    for (int slot = 0; slot <= 24; ++slot) RenderLine(m.ef9345, m.frameBuffer, slot);
    m.ef9345.skipPixels = skip;
    HostPresentFrame(m);
}

void RedrawPicture(Vg5000& m) {
    if (m.ef9345.skipPixels) return;
    // Drawing moves the chip's row state and busy time on: it draws from a
    // copy (on the heap, as it holds the chip's 16 KB).
    const auto chip = std::make_unique<Ef9345State>(m.ef9345);
    for (int slot = 0; slot <= 24; ++slot) RenderLine(*chip, m.frameBuffer, slot);
}

void HostInterface::RefreshScreenHook(void*, Vg5000& m) { RefreshScreen(m); }
