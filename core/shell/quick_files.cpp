// Numbered names and the quick save commands.
#include "core/shell/quick_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "core/host/frame_buffer.h"
#include "core/machine/machine.h"
#include "core/shell/screenshot.h"
#include "core/shell/session.h"
#include "core/shell/snapshot.h"


const TextPair kQuickWriteFailed = {"Impossible d'écrire le fichier", "The file could not be written"};

bool NumberedName(const std::string& directory, int n, const char* extension, std::string& out) {
    if (n < 1 || n > 99) return false;
    // Always two digits: 7 becomes 07, so the name is korvex07 plus the extension. The range check
    // above keeps both characters digits.
    char number[3] = {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10), 0};
    out = directory + "korvex" + number + extension;
    return true;
}

// Whether the name is taken by anything at all: a file that cannot be read,
// a dangling link and a FIFO all count. A name that cannot be reached (its
// directory is missing, is a file or is closed to us) takes nothing: the
// write is tried and says why it failed.
static bool Exists(const std::string& path) {
    struct stat st;
    // EOVERFLOW means the file was found but its data does not fit struct stat, so the name is
    // taken.
    return lstat(path.c_str(), &st) == 0 || errno == EOVERFLOW;
}

bool NextNumberedName(const std::string& directory, const char* extension, std::string& out) {
    for (int n = 1; n <= 99; ++n) {
        if (!NumberedName(directory, n, extension, out)) return false;
        if (!Exists(out)) return true;
    }
    // out still holds the last name tried, korvex99, which is taken: callers must go by the
    // result.
    return false;
}

bool HighestNumberedName(const std::string& directory, const char* extension, std::string& out) {
    for (int n = 99; n >= 1; --n) {
        if (!NumberedName(directory, n, extension, out)) return false;
        if (Exists(out)) return true;
    }
    // The search leaves korvex01 in out, a name that does not exist.
    out.clear();
    return false;
}

QuickOutcome QuickSave(Session& s, const QuickSaveKind& kind, QuickShowBox show, const FrameBuffer* screen) {
    QuickOutcome outcome = {false, nullptr, std::string()};
    bool wasPaused = s.pause.paused;
    SetPause(s.pause, s.host, true);
    std::string path;
    WriteOutcome written = {};
    bool ok = false;
    bool named = false;
    // Created exclusively: a name taken since the search moves on to the next.
    for (int attempt = 0; attempt < 99 && !ok; ++attempt) {
        named = NextNumberedName(s.media.dataDirectory, kind.extension, path);
        if (!named) break;
        ok = kind.write(s, screen, path.c_str(), &written, WriteMode::Exclusive);
        // Only a reason containing the system's text for EEXIST starts another search: the name
        // was taken between the search and the creation. Any other failure would meet the next
        // name too, so it ends the loop and is reported.
        if (!ok && written.reason.find(std::strerror(EEXIST)) == std::string::npos) break;
    }
    // named tells of the last search only. If korvex99 was the one free name and is taken before
    // the write, the second search finds none and the box says that all numbers are used.
    if (!named) {
        outcome.title = TextIn(kind.errorTitle, s.settings.language);
        outcome.text = TextIn(kind.maxText, s.settings.language);
    } else if (!ok) {
        outcome.title = TextIn(kind.errorTitle, s.settings.language);
        outcome.text = std::string(TextIn(kQuickWriteFailed, s.settings.language)) + "\n" + path + "\n" + written.reason;
    } else {
        outcome.written = true;
        outcome.title = TextIn(kind.savedTitle, s.settings.language);
        outcome.text = path;
    }
    // The outcome is complete by now, so a null show only leaves out the box and the caller still
    // gets the title and text.
    if (show) show(outcome.title, outcome.text.c_str());
    SetPause(s.pause, s.host, wasPaused);
    return outcome;
}

// screen must not be null here, as it is dereferenced; QuickScreenshot passes the address of its
// reference.
static bool WriteQuickScreenshot(Session& s, const FrameBuffer* screen, const char* path, WriteOutcome* outcome,
                                 WriteMode mode) {
    return ScreenshotWrite(s, *screen, path, outcome, mode);
}

QuickOutcome QuickScreenshot(Session& s, const FrameBuffer& screen, QuickShowBox show) {
    const QuickSaveKind kind = {".bmp", WriteQuickScreenshot, kScreenshotMaxText, kScreenshotErrorTitle,
                                kScreenshotSavedTitle};
    return QuickSave(s, kind, show, &screen);
}

static bool WriteQuickSnapshot(Session& s, const FrameBuffer*, const char* path, WriteOutcome* outcome,
                               WriteMode mode) {
    // A failed write returns before the path is stored, so the next quick restore still uses the
    // earlier snapshot.
    if (!SnapshotWrite(s, path, outcome, mode)) return false;
    s.media.lastQuickSnapshot = path;
    return true;
}

QuickOutcome QuickSnapshot(Session& s, QuickShowBox show) {
    const QuickSaveKind kind = {".mrx", WriteQuickSnapshot, kSnapshotMaxText, kSnapshotErrorTitle,
                                kSnapshotSavedTitle};
    // No picture is passed: screen defaults to null and WriteQuickSnapshot ignores it.
    return QuickSave(s, kind, show);
}

SnapshotReadResult RestoreSnapshotFile(Session& s, const char* path, const RunOptions& run) {
    SnapshotReadResult r = SnapshotRead(s, path);
    // After a failed read neither the screen nor the status bar is touched.
    if (!r.restored) return r;
    RedrawScreen(*s.machine, run);
    HostRefreshStatusBar(s.host);
    return r;
}

SnapshotReadResult QuickRestore(Session& s, const RunOptions& run) {
    // The highest number need not be the latest file: with 01, 02 and 05 present, a quick save
    // fills 03, yet a search made while no path is remembered picks 05.
    if (s.media.lastQuickSnapshot.empty()) {
        std::string highest;
        if (!HighestNumberedName(s.media.dataDirectory, ".mrx", highest)) return SnapshotReadResult();
        // Kept even if the restore below fails, so the next call tries the same file without
        // searching again.
        s.media.lastQuickSnapshot = highest;
    }
    bool wasPaused = s.pause.paused;
    SetPause(s.pause, s.host, true);
    SnapshotReadResult r = RestoreSnapshotFile(s, s.media.lastQuickSnapshot.c_str(), run);
    SetPause(s.pause, s.host, wasPaused);
    return r;
}
