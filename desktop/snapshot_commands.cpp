/*
 * Runs the user's screenshot, snapshot and restore commands on the one desktop machine. The menu
 * commands put a suggested name in a shared path buffer, let the file dialog change it, then save
 * or load and report in a box; the quick commands go without the dialog. Both kinds of restore end
 * in the same refresh of the windows, and only after a load that succeeded.
 */
#include "desktop/snapshot_commands.h"

#include <cstring>
#include <string>

#include "core/host/frame_buffer.h"
#include "core/machine/machine.h"
#include "core/shell/quick_files.h"
#include "core/shell/screenshot.h"
#include "core/shell/snapshot.h"
#include "core/shell/texts.h"
#include "desktop/machine_record.h"
#include "desktop/app.h"
#include "desktop/main_window.h"
#include "desktop/platform/message_boxes.h"
#include "desktop/windows/tape_window.h"

namespace {
char scratchPath[kPathSize];  // shared by the screenshot and snapshot dialogs

// A quick command's box; none in full screen.
void QuickBox(const char* title, const char* text) { ShowPlainBox(text, title); }
// Asked anew at each command, so the answer follows the window's present state; with no main
// window yet the box is still given.
QuickShowBox QuickBoxFor() { return mainWindow && mainWindow->IsFullScreen() ? nullptr : QuickBox; }

// Joins the two parts as they stand: no separator is put between them, so startDirectory has to
// end with its own.
void ScratchStart(const char* name) {
    size_t dir = std::strlen(startDirectory), length = std::strlen(name);
    scratchPath[0] = 0;
    // An equal length is refused too, since the terminating null needs one more byte.
    if (dir + length >= sizeof scratchPath) return;  // the dialog then starts empty
    std::memcpy(scratchPath, startDirectory, dir);
    std::memcpy(scratchPath + dir, name, length + 1);
}

// Either window may be absent, so each is tested before use.
void AfterRestore() {
    RefreshScreen(DesktopMachine());
    // The restored machine has its own tape: the tape window shows it.
    if (TapeWindow* tape = tapeWindow()) {
        tape->RefreshCounter();
        tape->RefreshListing();
        tape->RefreshChecks();
    }
    if (mainWindow) {
        mainWindow->RefreshStatusBar();
        mainWindow->UpdateMenuState();
    }
}
}  // namespace

void MenuScreenshot() {
    ScratchStart("korvex.bmp");
    if (!AskFileName(kFileScreenshot, scratchPath, kDialogSave)) return;
    // The name's extension chooses BMP or PNG.
    if (ScreenshotSave(DesktopMachine(), scratchPath)) ShowPlainBox(scratchPath, Text(kScreenshotSavedTitle));
}

void MenuSnapshot() {
    ScratchStart("korvex.mrx");
    if (!AskFileName(kFileSnapshot, scratchPath, kDialogSave)) return;
    if (SnapshotWrite(DesktopMachine(), scratchPath)) ShowPlainBox(scratchPath, Text(kSnapshotSavedTitle));
}

void MenuRestore() {
    ScratchStart("korvex.mrx");
    if (!AskFileName(kFileSnapshot, scratchPath, kDialogOpenExisting)) return;
    RestoreSnapshotFrom(scratchPath, true);
}

// The path may be scratchPath itself, as from MenuRestore, so it must stay unchanged until the
// last box has shown it.
bool RestoreSnapshotFrom(const char* path, bool confirm) {
    if (!SnapshotRead(DesktopMachine(), path)) {
        // Nothing was restored; the box says why.
        std::string text = std::string(path) + "\n" + snapshotReadError;
        ShowPlainBox(text.c_str(), Text(kSnapshotErrorTitle));
        return false;
    }
    AfterRestore();
    if (confirm) ShowPlainBox(path, Text(kSnapshotLoadedTitle));
    return true;
}

void QuickScreenshotCommand() { QuickScreenshot(DesktopMachine(), QuickBoxFor()); }
void QuickSnapshotCommand() { QuickSnapshot(DesktopMachine(), QuickBoxFor()); }
void QuickRestoreCommand() {
    if (QuickRestore(DesktopMachine())) AfterRestore();
}
