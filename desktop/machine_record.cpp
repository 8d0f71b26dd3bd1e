/*
 * Keeps the program's shared objects in function-local statics, each built at its accessor's first
 * call. DesktopRun calls the screen and session accessors while building its options, so what they
 * point to exists first.
 */
#include "desktop/machine_record.h"

#include <memory>

#include "desktop/platform/sound_ring.h"

Session& DesktopSession() {
    static Session session;
    return session;
}

Vg5000& DesktopMachine() { return *DesktopSession().machine; }

FrameBuffer& DesktopScreen() {
    static const std::unique_ptr<FrameBuffer> screen = std::make_unique<FrameBuffer>();
    return *screen;
}

RunOptions& DesktopRun() {
    static RunOptions run{&DesktopScreen(), false, &DesktopSession().host, &DesktopSession().pause};
    return run;
}

SoundRing& DesktopSoundRing() {
    static SoundRing ring;
    return ring;
}
