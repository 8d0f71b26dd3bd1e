// The whole screen drawn at once, outside the scheduler.
#include "core/ef9345/ef9345.h"
#include "core/machine/machine.h"

void RefreshScreen() {
    bool skip = vg.ef9345.skipPixels;
    vg.ef9345.skipPixels = false;
    for (int slot = 0; slot <= 24; ++slot) RenderLine(vg.ef9345, vg.frameBuffer, slot);
    vg.ef9345.skipPixels = skip;
    if (frontEnd.presentFrame) frontEnd.presentFrame();
}
