#include "desktop/snapshot_commands.h"

#include <cstring>
#include <string>

#include "core/host/frame_buffer.h"
#include "core/machine/machine.h"
#include "core/shell/quick_files.h"
#include "core/shell/screenshot.h"
#include "core/shell/snapshot.h"
#include "desktop/desktop.h"
#include "desktop/app.h"
#include "desktop/main_window.h"
#include "desktop/platform/message_boxes.h"
#include "desktop/window_texts.h"
#include "desktop/windows/tape_window.h"

namespace {
char scratchPath[kPathSize];  // shared by the screenshot and snapshot dialogs

// A quick command's box; none in full screen.
void QuickBox(const char* title, const char* text) { ShowPlainBox(text, title); }
// Asked anew at each command, so the answer follows the window's present state; with no main
// window yet the box is still given.
QuickShowBox QuickBoxFor() { return mainWindow && mainWindow->IsFullScreen() ? nullptr : QuickBox; }

void ScratchStart(Desktop& d, const char* name) {
    const std::string& directory = d.session.media.dataDirectory;
    size_t dir = directory.size(), length = std::strlen(name);
    scratchPath[0] = 0;
    if (dir + length >= sizeof scratchPath) return;  // the dialog then starts empty
    std::memcpy(scratchPath, directory.c_str(), dir);
    std::memcpy(scratchPath + dir, name, length + 1);
}

// The window takes the snapshot's language and zoom, as it always has.
void AfterRestore(Desktop& d, const SnapshotReadResult& r) {
    // The snapshot's tape has no file of the user's: the name it stored is
    // a suggestion for Save As, never one a cold start may write to.
    if (d.session.media.tape.file.empty()) d.machine().config.tapeWriteProtect = true;
    // The typed text file it names is the keyboard simulator's proposal.
    d.session.media.keyboardTextPath = r.keyboardTextPath;
    if (r.language == kFrench || r.language == kEnglish) d.session.settings.language = static_cast<Language>(r.language);
    if (r.zoomWidthPercent > 0) d.session.settings.zoomWidthPercent = r.zoomWidthPercent;
    if (r.zoomHeightPercent > 0) d.session.settings.zoomHeightPercent = r.zoomHeightPercent;
    if (mainWindow) {
        mainWindow->ResizeWindow();
        mainWindow->ApplyLanguage();
    }
    RefreshScreen(d.machine(), d.run);
    // The restored machine has its own tape: the tape window shows it.
    if (TapeWindow* tape = mainWindow ? mainWindow->tools().tape() : nullptr) {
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

void MenuScreenshot(Desktop& d) {
    ScratchStart(d, "korvex.bmp");
    if (!AskFileName(kFileScreenshot, scratchPath, kDialogSave)) return;
    // The name's extension chooses BMP or PNG.
    if (ScreenshotSave(d.session, *d.screen, scratchPath)) ShowPlainBox(scratchPath, Text(kScreenshotSavedTitle));
}

void MenuSnapshot(Desktop& d) {
    ScratchStart(d, "korvex.mrx");
    if (!AskFileName(kFileSnapshot, scratchPath, kDialogSave)) return;
    if (SnapshotWrite(d.session, scratchPath)) ShowPlainBox(scratchPath, Text(kSnapshotSavedTitle));
}

void MenuRestore(Desktop& d) {
    ScratchStart(d, "korvex.mrx");
    if (!AskFileName(kFileSnapshot, scratchPath, kDialogOpenExisting)) return;
    RestoreSnapshotFrom(d, scratchPath, true);
}

bool RestoreSnapshotFrom(Desktop& d, const char* path, bool confirm) {
    if (!WriteBackBeforeRestore(d)) return false;
    SnapshotReadResult r = SnapshotRead(d.session, path);
    if (!r.restored) {
        // Nothing was restored; the box says why.
        std::string text = std::string(path) + "\n" + r.error;
        ShowPlainBox(text.c_str(), Text(kSnapshotErrorTitle));
        return false;
    }
    AfterRestore(d, r);
    // Restored from its memory only: said even unasked.
    if (confirm || !r.note.empty()) {
        std::string text = r.note.empty() ? std::string(path) : std::string(path) + "\n" + r.note;
        ShowPlainBox(text.c_str(), Text(kSnapshotLoadedTitle));
    }
    return true;
}

void QuickScreenshotCommand(Desktop& d) { QuickScreenshot(d.session, *d.screen, QuickBoxFor()); }
void QuickSnapshotCommand(Desktop& d) { QuickSnapshot(d.session, QuickBoxFor()); }
void QuickRestoreCommand(Desktop& d) {
    if (!WriteBackBeforeRestore(d)) return;
    SnapshotReadResult r = QuickRestore(d.session, d.run);
    if (r.restored) AfterRestore(d, r);
    // A quick file that is there but cannot be restored says why, as does
    // one restored from its memory only (its state block cut or damaged).
    const std::string& why = r.restored ? r.note : r.error;
    if (why.empty()) return;
    std::string text = d.session.media.lastQuickSnapshot.string() + "\n" + why;
    if (QuickShowBox show = QuickBoxFor()) show(Text(r.restored ? kSnapshotLoadedTitle : kSnapshotErrorTitle), text.c_str());
}
