// The window's session (one for the desktop program, made at its first use
// and freed with what it holds when the program ends) and its machine;
// beside them the window's picture (the presenter every picture of the
// machine is drawn into), the options each run is given (that presenter,
// the F1 wish, the session's host interface and pause) and the sound ring
// the runs fill.
#pragma once

#include "core/host/frame_buffer.h"
#include "core/machine/machine.h"
#include "core/shell/session.h"

Session& DesktopSession();
Vg5000& DesktopMachine();  // DesktopSession()'s machine
FrameBuffer& DesktopScreen();
RunOptions& DesktopRun();
struct SoundRing;
SoundRing& DesktopSoundRing();
