// Snapshot and screenshot commands of the menu and the quick keys.
#pragma once

struct Desktop;

void MenuScreenshot(Desktop& d);
void MenuSnapshot(Desktop& d);
void MenuRestore(Desktop& d);
void QuickScreenshotCommand(Desktop& d);
void QuickSnapshotCommand(Desktop& d);
void QuickRestoreCommand(Desktop& d);
// Restores a snapshot and redraws; with confirm, a box names the file.
bool RestoreSnapshotFrom(Desktop& d, const char* path, bool confirm);
