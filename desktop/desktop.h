// What the window's program keeps around its machine: the session, the
// picture every run draws into (the presenter), the options each run is
// given (that picture, the F1 wish, the session's hooks and pause) and the
// sound ring the runs fill. main() owns one and hands it to the main window,
// which hands it to every window it opens.
#pragma once

#include <memory>

#include "core/host/frame_buffer.h"
#include "core/machine/machine.h"
#include "core/shell/session.h"
#include "desktop/platform/sound_ring.h"
#include "desktop/preferences.h"

struct Desktop {
    Desktop() { UsePreferences(session.settings); }
    Desktop(const Desktop&) = delete;  // the run options point into it
    Desktop& operator=(const Desktop&) = delete;
    Vg5000& machine() { return *session.machine; }

    Session session;
    const std::unique_ptr<FrameBuffer> screen = std::make_unique<FrameBuffer>();
    RunOptions run{screen.get(), false, &session.host, &session.pause};
    SoundRing soundRing;  // played by the sound device, closed before it goes
};
