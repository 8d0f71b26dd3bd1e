// Numbered names and the quick save commands.
#include "core/shell/quick_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/host/frame_buffer.h"
#include "core/machine/machine.h"
#include "core/shell/screenshot.h"
#include "core/shell/session.h"
#include "core/shell/snapshot.h"


const TextPair kQuickWriteFailed = {"Impossible d'écrire le fichier", "The file could not be written"};

bool NumberedName(const std::string& directory, int n, const char* extension, char out[kPathSize]) {
    if (n < 1 || n > 99) return false;
    int written = std::snprintf(out, kPathSize, "%skorvex%02d%s", directory.c_str(), n, extension);
    if (written < 0 || written >= kPathSize) {
        out[0] = 0;
        return false;
    }
    return true;
}

// Whether the name is taken by anything at all: a file that cannot be read,
// a dangling link and a FIFO all count. A name that cannot be reached (its
// directory is missing, is a file or is closed to us) takes nothing: the
// write is tried and says why it failed.
static bool Exists(const char* path) {
    struct stat st;
    return lstat(path, &st) == 0 || errno == EOVERFLOW;
}

bool NextNumberedName(const std::string& directory, const char* extension, char out[kPathSize]) {
    for (int n = 1; n <= 99; ++n) {
        if (!NumberedName(directory, n, extension, out)) return false;
        if (!Exists(out)) return true;
    }
    return false;
}

bool HighestNumberedName(const std::string& directory, const char* extension, char out[kPathSize]) {
    for (int n = 99; n >= 1; --n) {
        if (!NumberedName(directory, n, extension, out)) return false;
        if (Exists(out)) return true;
    }
    out[0] = 0;
    return false;
}

QuickOutcome QuickSave(Session& s, const QuickSaveKind& kind, QuickShowBox show, const FrameBuffer* screen) {
    Vg5000& m = *s.machine;
    QuickOutcome outcome = {};
    bool wasPaused = m.paused;
    SetPause(m, s.host, true);
    char path[kPathSize];
    WriteOutcome written = {};
    bool ok = false;
    bool named = false;
    // Created exclusively: a name taken since the search moves on to the next.
    for (int attempt = 0; attempt < 99 && !ok; ++attempt) {
        named = NextNumberedName(s.media.dataDirectory, kind.extension, path);
        if (!named) break;
        ok = kind.write(s, screen, path, &written, WriteMode::Exclusive);
        if (!ok && written.reason.find(std::strerror(EEXIST)) == std::string::npos) break;
    }
    if (!named) {
        outcome.title = TextIn(kind.errorTitle, settings.language);
        std::snprintf(outcome.text, sizeof outcome.text, "%s", TextIn(kind.maxText, settings.language));
    } else if (!ok) {
        outcome.title = TextIn(kind.errorTitle, settings.language);
        std::snprintf(outcome.text, sizeof outcome.text, "%s\n%s\n%s", TextIn(kQuickWriteFailed, settings.language), path,
                      written.reason.c_str());
    } else {
        outcome.written = true;
        outcome.title = TextIn(kind.savedTitle, settings.language);
        std::snprintf(outcome.text, sizeof outcome.text, "%s", path);
    }
    if (show) show(outcome.title, outcome.text);
    SetPause(m, s.host, wasPaused);
    return outcome;
}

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
    if (!SnapshotWrite(s, path, outcome, mode)) return false;
    s.media.lastQuickSnapshot = path;
    return true;
}

QuickOutcome QuickSnapshot(Session& s, QuickShowBox show) {
    const QuickSaveKind kind = {".mrx", WriteQuickSnapshot, kSnapshotMaxText, kSnapshotErrorTitle,
                                kSnapshotSavedTitle};
    return QuickSave(s, kind, show);
}

SnapshotReadResult RestoreSnapshotFile(Session& s, const char* path, const RunOptions& run) {
    SnapshotReadResult r = SnapshotRead(s, path);
    if (!r.restored) return r;
    RedrawScreen(*s.machine, run);
    HostRefreshStatusBar(s.host);
    return r;
}

SnapshotReadResult QuickRestore(Session& s, const RunOptions& run) {
    Vg5000& m = *s.machine;
    if (s.media.lastQuickSnapshot.empty()) {
        char highest[kPathSize];
        if (!HighestNumberedName(s.media.dataDirectory, ".mrx", highest)) return SnapshotReadResult();
        s.media.lastQuickSnapshot = highest;
    }
    bool wasPaused = m.paused;
    SetPause(m, s.host, true);
    SnapshotReadResult r = RestoreSnapshotFile(s, s.media.lastQuickSnapshot.c_str(), run);
    SetPause(m, s.host, wasPaused);
    return r;
}
