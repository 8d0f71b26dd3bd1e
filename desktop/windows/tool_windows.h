// The dialogs and tool windows opened from the main menu. Each tool window
// is modeless, owned by the main window, one instance at most.
#pragma once

// Opens the window of a menu command (9009, 9101, 9102, 9201-9203, 9301,
// 9302); a command whose window is already open does nothing, except the
// keyboard mapping, which refreshes.
void OpenToolWindow(int id);
// Closes every open tool window (program exit).
void CloseToolWindows();
