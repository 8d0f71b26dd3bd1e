// The desktop record of a test program. The program's own lives in main()
// and reaches the windows through the main window; a test program keeps one
// for its whole run, made at its first use, and names its parts as below.
#pragma once

#include "desktop/desktop.h"

inline Desktop& TestDesktop() {
    static Desktop desktop;
    return desktop;
}
inline Session& DesktopSession() { return TestDesktop().session; }
inline Vg5000& DesktopMachine() { return TestDesktop().machine(); }
inline FrameBuffer& DesktopScreen() { return *TestDesktop().screen; }
inline RunOptions& DesktopRun() { return TestDesktop().run; }
