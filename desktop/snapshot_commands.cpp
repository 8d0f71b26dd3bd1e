#include "desktop/snapshot_commands.h"

#include <cstring>
#include <string>

#include "core/host/frame_buffer.h"
#include "core/machine/machine.h"
#include "core/shell/quick_files.h"
#include "core/shell/screenshot.h"
#include "core/shell/snapshot.h"
#include "desktop/machine_record.h"
#include "desktop/app.h"
#include "desktop/main_window.h"
#include "desktop/platform/message_boxes.h"
#include "desktop/window_texts.h"
#include "desktop/windows/tape_window.h"

namespace {
char scratchPath[kPathSize];  // shared by the screenshot and snapshot dialogs

// A quick command's box; none in full screen.
void QuickBox(const char* title, const char* text) { ShowPlainBox(text, title); }
QuickShowBox QuickBoxFor() { return mainWindow && mainWindow->IsFullScreen() ? nullptr : QuickBox; }

void ScratchStart(const char* name) {
    const std::string& directory = DesktopSession().media.dataDirectory;
    size_t dir = directory.size(), length = std::strlen(name);
    scratchPath[0] = 0;
    if (dir + length >= sizeof scratchPath) return;  // the dialog then starts empty
    std::memcpy(scratchPath, directory.c_str(), dir);
    std::memcpy(scratchPath + dir, name, length + 1);
}

// The window takes the snapshot's language and zoom, as it always has.
void AfterRestore(const SnapshotReadResult& r) {
    // The snapshot's tape has no file of the user's: the name it stored is
    // a suggestion for Save As, never one a cold start may write to.
    if (DesktopSession().media.tape.file.empty()) DesktopMachine().config.tapeWriteProtect = true;
    // The typed text file it names is the keyboard simulator's proposal.
    settings.keyboardTextPath = r.keyboardTextPath;
    if (r.language == kFrench || r.language == kEnglish) settings.language = static_cast<Language>(r.language);
    if (r.zoomWidthPercent > 0) settings.zoomWidthPercent = r.zoomWidthPercent;
    if (r.zoomHeightPercent > 0) settings.zoomHeightPercent = r.zoomHeightPercent;
    if (mainWindow) {
        mainWindow->ResizeWindow();
        mainWindow->ApplyLanguage();
    }
    RefreshScreen(DesktopMachine(), DesktopRun());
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

void MenuScreenshot() {
    ScratchStart("korvex.bmp");
    if (!AskFileName(kFileScreenshot, scratchPath, kDialogSave)) return;
    // The name's extension chooses BMP or PNG.
    if (ScreenshotSave(DesktopSession(), DesktopScreen(), scratchPath)) ShowPlainBox(scratchPath, Text(kScreenshotSavedTitle));
}

void MenuSnapshot() {
    ScratchStart("korvex.mrx");
    if (!AskFileName(kFileSnapshot, scratchPath, kDialogSave)) return;
    if (SnapshotWrite(DesktopSession(), scratchPath)) ShowPlainBox(scratchPath, Text(kSnapshotSavedTitle));
}

void MenuRestore() {
    ScratchStart("korvex.mrx");
    if (!AskFileName(kFileSnapshot, scratchPath, kDialogOpenExisting)) return;
    RestoreSnapshotFrom(scratchPath, true);
}

bool RestoreSnapshotFrom(const char* path, bool confirm) {
    if (!WriteBackBeforeRestore()) return false;
    SnapshotReadResult r = SnapshotRead(DesktopSession(), path);
    if (!r.restored) {
        // Nothing was restored; the box says why.
        std::string text = std::string(path) + "\n" + r.error;
        ShowPlainBox(text.c_str(), Text(kSnapshotErrorTitle));
        return false;
    }
    AfterRestore(r);
    // Restored from its memory only: said even unasked.
    if (confirm || !r.note.empty()) {
        std::string text = r.note.empty() ? std::string(path) : std::string(path) + "\n" + r.note;
        ShowPlainBox(text.c_str(), Text(kSnapshotLoadedTitle));
    }
    return true;
}

void QuickScreenshotCommand() { QuickScreenshot(DesktopSession(), DesktopScreen(), QuickBoxFor()); }
void QuickSnapshotCommand() { QuickSnapshot(DesktopSession(), QuickBoxFor()); }
void QuickRestoreCommand() {
    if (!WriteBackBeforeRestore()) return;
    SnapshotReadResult r = QuickRestore(DesktopSession(), DesktopRun());
    if (r.restored) AfterRestore(r);
    // A quick file that is there but cannot be restored says why, as does
    // one restored from its memory only (its state block cut or damaged).
    const std::string& why = r.restored ? r.note : r.error;
    if (why.empty()) return;
    std::string text = DesktopSession().media.lastQuickSnapshot.string() + "\n" + why;
    if (QuickShowBox show = QuickBoxFor()) show(Text(r.restored ? kSnapshotLoadedTitle : kSnapshotErrorTitle), text.c_str());
}
