// Row slots outside the scheduler's beat, and the one they share with it.
#include <cstring>

#include "core/ef9345/ef9345.h"
#include "core/host/frame_buffer.h"
#include "core/machine/machine.h"

// Renders rows from the machine's present state without running the CPU; the scheduler calls
// MachineRowSlot as each slot falls due, the other functions draw at once.
void MachineRowSlot(Vg5000& m, const RunOptions& run, int slot) {
    if (run.screen) std::memcpy(run.screen->palette, m.palette, sizeof m.palette);
    RenderLine(m.ef9345, Ef9345Output{run.screen, run.f1Held}, slot);
}

void RefreshScreen(Vg5000& m, const RunOptions& run) {
    // Slots 25 to 30 of the scheduler's beat are left out, and m.lineIndex stays where it was.
    for (int slot = 0; slot <= 24; ++slot) MachineRowSlot(m, run, slot);
    HostPresentFrame(run);
}

void RedrawScreen(Vg5000& m, const RunOptions& run) {
    if (run.screen) {
        std::memcpy(run.screen->palette, m.palette, sizeof m.palette);
        Ef9345DrawPicture(m.ef9345, Ef9345Output{run.screen, run.f1Held});
    }
    // Reached without a screen too, when nothing was drawn.
    HostPresentFrame(run);
}

void HostInterface::RefreshScreenHook(void*, Vg5000& m, const RunOptions& run) { RefreshScreen(m, run); }
