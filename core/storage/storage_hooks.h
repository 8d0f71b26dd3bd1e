// What the storage devices need of the front end: refreshes of the tape
// window and the menu, the file dialogs and a message box. Any hook may be
// null; a null dialog counts as cancelled.
#pragma once

#include "core/shell/settings.h"

struct StorageHooks {
    void (*tapeWindowRefreshCounter)();
    void (*tapeWindowRefreshListing)();
    void (*tapeWindowRefreshChecks)();
    void (*updateMenuState)();
    // File dialogs: path holds the initial name and receives the choice.
    // Return false when the user cancels.
    bool (*askTapeFile)(char path[kPathSize]);
    bool (*askSdFile)(char path[kPathSize]);
    // A save dialog for a changed tape that has no file of the user's yet
    // (restored from a snapshot); path proposes the remembered name. False:
    // the tape stays in memory.
    bool (*askTapeSaveFile)(char path[kPathSize]);
    // Immediate message box with an OK button (not a deferred warning).
    void (*messageBox)(const char* text, const char* title);
};

extern StorageHooks storageHooks;

// Message numbers of the deferred warnings posted through frontEnd.postWarning.
constexpr int kWarnTapeOpenError = 20;      // "K7 file open error"
constexpr int kWarnEndOfTape = 22;          // "End of tape. Please rewind."
constexpr int kWarnTapeWriteError = 23;     // "The K7 file could not be written: ..."
constexpr int kWarnTapeWriteProtect = 24;   // "K7 is write protected"

// True for a path naming a regular file (symbolic links followed). Image
// loaders refuse anything else: a directory opens but reads nothing, and a
// FIFO would block the emulation.
bool PathIsRegularFile(const char* path);

// The part of a path after its last separator ('/' or '\\').
const char* PathFileName(const char* path);

// Program exit, after the settings file is written: the tape buffer and the
// SD image reach their files.
void StorageFlushAtExit();
