#include "desktop/machine_record.h"

#include <memory>

Vg5000& DesktopMachine() {
    static Vg5000Owner machine = MachineNew();
    return *machine;
}

FrameBuffer& DesktopScreen() {
    static const std::unique_ptr<FrameBuffer> screen = std::make_unique<FrameBuffer>();
    return *screen;
}

RunOptions& DesktopRun() {
    static RunOptions run{&DesktopScreen(), false};
    return run;
}
