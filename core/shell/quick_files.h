// Numbered quick files in the start directory: korvex01 .. korvex99 with
// ".bmp" (F12 screenshots) or ".mrx" (F11 snapshots, restored by F8).
#pragma once

#include <string>

#include "core/files/files.h"
#include "core/settings/settings.h"
#include "core/shell/snapshot.h"
#include "core/shell/texts.h"

struct Session;
struct FrameBuffer;
struct RunOptions;

// directory (the data directory, s.media.dataDirectory, of any length) +
// "korvex" + two digits + extension; false when n is not 1 .. 99.
bool NumberedName(const std::string& directory, int n, const char* extension, std::string& out);
// The first of korvex01 .. korvex99 whose name is not taken by anything
// (lstat: an unreadable file, a dangling link or a FIFO takes its number),
// so gaps are filled first; false when all 99 exist. A directory that
// cannot hold files leaves korvex01 free: writing it gives the cause.
bool NextNumberedName(const std::string& directory, const char* extension, std::string& out);
// The highest-numbered one that exists, searching from 99 down; false when
// there is none.
bool HighestNumberedName(const std::string& directory, const char* extension, std::string& out);

// What a quick command did and what its box says.
struct QuickOutcome {
    bool written;
    const char* title;  // in the current language
    std::string text;
};
// The front end's plain message box (OK, no icon); null in full-screen mode.
using QuickShowBox = void (*)(const char* title, const char* text);

// The common part of F11 and F12: pause, next numbered name, write, box,
// previous pause state back (after the box is closed).
struct QuickSaveKind {
    const char* extension;
    // Writes path, reporting into *outcome; mode Exclusive. screen: the
    // front end's picture, as given to QuickSave.
    bool (*write)(Session& s, const FrameBuffer* screen, const char* path, WriteOutcome* outcome, WriteMode mode);
    TextPair maxText;     // all 99 exist
    TextPair errorTitle;  // no name left, or the file could not be written
    TextPair savedTitle;
};
QuickOutcome QuickSave(Session& s, const QuickSaveKind& kind, QuickShowBox show, const FrameBuffer* screen = nullptr);

// A written file could not be created or completed.
extern const TextPair kQuickWriteFailed;

// F12: korvexNN.bmp of the picture in screen.
QuickOutcome QuickScreenshot(Session& s, const FrameBuffer& screen, QuickShowBox show);
// F11: korvexNN.mrx; on success s.media.lastQuickSnapshot is its path.
QuickOutcome QuickSnapshot(Session& s, QuickShowBox show);
// F8: restores s.media.lastQuickSnapshot, or when none was made in this run the
// highest-numbered korvexNN.mrx (which then becomes s.media.lastQuickSnapshot); with
// neither, nothing happens. Paused for the duration; afterwards the screen
// is redrawn into run.screen and the status bar refreshed. No box: the result says what
// happened (not restored, no error: there was no quick snapshot).
SnapshotReadResult QuickRestore(Session& s, const RunOptions& run);
// The menu's restore: SnapshotRead of the chosen file, then the screen and
// the status bar; the box ("Snapshot loaded" with the path) is the front
// end's. The emulation is not paused around it.
SnapshotReadResult RestoreSnapshotFile(Session& s, const char* path, const RunOptions& run);
