// The dialogs and tool windows opened from the main menu. Each tool window
// is modeless, owned by the main window, one instance at most.
#pragma once

#include "desktop/commands.h"

// Opens the window of a command (keyboard simulation, settings, key map,
// graphic keyboard, tape unit, debugger, help, about); a command whose
// window is already open does nothing, except the keyboard mapping, which
// refreshes. Other commands do nothing.
void OpenToolWindow(Command command);
// Closes every open tool window (program exit).
void CloseToolWindows();
