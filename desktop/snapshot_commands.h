// Snapshot and screenshot commands of the menu and the quick keys.
#pragma once

void MenuScreenshot();
void MenuSnapshot();
void MenuRestore();
void QuickScreenshotCommand();
void QuickSnapshotCommand();
void QuickRestoreCommand();
// Restores a snapshot and redraws; with confirm, a box names the file.
bool RestoreSnapshotFrom(const char* path, bool confirm);
