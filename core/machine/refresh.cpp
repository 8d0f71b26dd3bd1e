// The whole screen drawn at once, outside the scheduler.
#include "core/ef9345/ef9345.h"
#include "core/machine/machine.h"

void RefreshScreen(Vg5000& m) {
    bool skip = m.ef9345.skipPixels;
    m.ef9345.skipPixels = false;
    for (int slot = 0; slot <= 24; ++slot) RenderLine(m.ef9345, m.frameBuffer, slot);
    m.ef9345.skipPixels = skip;
    HostPresentFrame(m);
}

void HostInterface::RefreshScreenHook(void*, Vg5000& m) { RefreshScreen(m); }
