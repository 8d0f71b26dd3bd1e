// Tape deck file handling: load, unload, flush, seek and the status text.
#include "core/storage/tape_deck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/files/files.h"
#include "core/machine/machine.h"
#include "core/storage/storage_hooks.h"

std::string tapeLoadError;

static void Call(void (*hook)()) {
    if (hook) hook();
}

static void RefreshStatusBar() { Call(frontEnd.refreshStatusBar); }

static void RefreshWindow() {
    Call(frontEnd.tapeWindowRefreshCounter);
    Call(storageHooks.tapeWindowRefreshListing);
    Call(storageHooks.tapeWindowRefreshChecks);
}

static void ReleaseBuffer() {
    std::free(vg.tapeDeck.data);
    vg.tapeDeck.data = nullptr;
}

// The file the user chose for the tape in the deck (command line, dialog,
// drop, korvex.ini), and how it stood when read or last written: a tape
// restored from a snapshot has none until the user names one, so a path
// read from a snapshot is never written.
static std::string tapeFile;
static FileStamp tapeFileStamp;

// Largest tape the deck takes, with room to record after it.
constexpr int64_t kMaxTapeBytes = 0x7FFFFFFF / 2 - 4096;

// Reads a whole file into a fresh buffer with 4,096 bytes to spare. False
// with the reason when the path is not a regular file, cannot be read, is
// too long for the deck, or memory is short.
static bool ReadTapeFile(const char* path, uint8_t** out, int32_t* length, std::string& reason) {
    ReadableFile f = OpenForReading(path, kMaxTapeBytes, reason);
    if (f.fd < 0) return false;
    int32_t n = static_cast<int32_t>(f.size);
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(n) + 4096));
    bool ok = buffer != nullptr;
    if (!ok) reason = "not enough memory";
    if (ok) ok = ReadExactly(f.fd, buffer, static_cast<size_t>(n), reason);
    CloseFile(f.fd);
    if (!ok) {
        std::free(buffer);
        return false;
    }
    *out = buffer;
    *length = n;
    return true;
}

static void Flush(bool mayAsk);

void TapeLoad(bool interactive) {
    // A cold start keeps a restored tape that has no file yet without
    // asking for one; the load command asks.
    Flush(interactive);
    if (!interactive && vg.tapeDeck.loaded && vg.tapeDeck.modified) {
        // The changes could not be written: re-reading the file would lose
        // them, so the cold start only rewinds the tape.
        vg.tapeDeck.position = 0;
        Call(frontEnd.tapeWindowRefreshCounter);
        RefreshStatusBar();
        return;
    }
    if (interactive) {
        if (vg.tapeDeck.loaded) TapeUnload();
        if (!storageHooks.askTapeFile || !storageHooks.askTapeFile(settings.tapePath)) return;
        settings.tapePath[kPathSize - 1] = 0;
        vg.config.tapeWriteProtect = true;
        vg.config.tapeActualSpeed = false;
        // A blank tape: create the file, but never truncate one that exists
        // and merely cannot be read.
        struct stat st;
        if (stat(settings.tapePath, &st) != 0 && errno == ENOENT) {
            int fd = open(settings.tapePath, O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC, 0666);
            if (fd >= 0) close(fd);
        }
    }
    uint8_t* buffer = nullptr;
    int32_t length = 0;
    tapeLoadError.clear();
    if (settings.tapePath[0] && ReadTapeFile(settings.tapePath, &buffer, &length, tapeLoadError)) {
        tapeFile = ResolveLinks(settings.tapePath);
        tapeFileStamp = StampFile(tapeFile.c_str());
        ReleaseBuffer();
        vg.tapeDeck.data = buffer;
        vg.tapeDeck.length = length;
        vg.tapeDeck.capacity = length + 4096;
        vg.tapeDeck.position = 0;
        vg.tapeDeck.modified = false;
        vg.tapeDeck.loaded = true;
        RefreshWindow();
        Call(storageHooks.updateMenuState);
    } else {
        // The old buffer was flushed above; the deck empties.
        if (!settings.tapePath[0]) tapeLoadError = "no file name";
        ReleaseBuffer();
        tapeFile.clear();
        vg.tapeDeck.loaded = false;
        vg.tapeDeck.modified = false;
        vg.tapeDeck.length = vg.tapeDeck.capacity = vg.tapeDeck.position = 0;
        settings.tapePath[0] = 0;
        RefreshWindow();  // the window and the menu show the empty deck
        Call(storageHooks.updateMenuState);
        if (interactive && frontEnd.postWarning) frontEnd.postWarning(kWarnTapeOpenError);
    }
    RefreshStatusBar();
}

void TapeUnload() {
    TapeFlush();
    vg.tapeDeck.loaded = false;
    vg.config.tapeWriteProtect = true;
    vg.config.tapeActualSpeed = false;
    vg.tapeDeck.modified = false;
    ReleaseBuffer();
    vg.tapeDeck.position = vg.tapeDeck.length = vg.tapeDeck.capacity = 0;
    settings.tapePath[0] = 0;
    tapeFile.clear();
    RefreshWindow();
    RefreshStatusBar();
    Call(storageHooks.updateMenuState);
}

void TapeFlush() { Flush(true); }

static void Flush(bool mayAsk) {
    if (!vg.tapeDeck.loaded || !vg.tapeDeck.modified) return;
    if (tapeFile.empty()) {
        // Restored from a snapshot: written only to a file the user names.
        if (!mayAsk) return;
        char chosen[kPathSize];
        std::snprintf(chosen, sizeof chosen, "%s", settings.tapePath);
        if (!storageHooks.askTapeSaveFile || !storageHooks.askTapeSaveFile(chosen)) return;  // kept in memory
        chosen[kPathSize - 1] = 0;
        TapeChooseFile(chosen);
        tapeFileStamp = StampFile(tapeFile.c_str());  // the user chose to replace what is there
    }
    WriteBackPlan plan = PlanWriteBack(tapeFile, tapeFileStamp);
    if (!plan.write) {
        if (plan.discard) vg.tapeDeck.modified = false;
        return;
    }
    WriteOutcome outcome =
        WriteWholeFile(plan.target.c_str(), vg.tapeDeck.data, static_cast<size_t>(vg.tapeDeck.length), plan.mode);
    if (outcome.ok && outcome.atomic && !plan.note.empty()) outcome.reason = plan.note;
    ReportOutcome(outcome);
    if (outcome.ok) {
        vg.tapeDeck.modified = false;
        if (plan.adopt) TapeChooseFile(plan.target.c_str());
        if (plan.note.empty()) tapeFileStamp = StampFile(tapeFile.c_str());
    } else if (frontEnd.postWarning) {
        // The changes stay in the buffer; the user is told they are not saved.
        frontEnd.postWarning(kWarnTapeWriteError);
    }
}

void TapeChooseFile(const char* path) {
    std::snprintf(settings.tapePath, kPathSize, "%s", path);
    tapeFile = ResolveLinks(path);
    tapeFileStamp = StampFile(tapeFile.c_str());
}

bool TapeHasFile() { return !tapeFile.empty(); }

void TapeSeek(int32_t position) {
    if (position < 0) position = 0;
    if (position > vg.tapeDeck.length) position = vg.tapeDeck.length;
    vg.tapeDeck.position = position;
    Call(frontEnd.tapeWindowRefreshCounter);
    RefreshStatusBar();
}

bool TapeRestore(const uint8_t* bytes, int32_t length, int32_t position, bool loaded, bool modified) {
    ReleaseBuffer();
    tapeFile.clear();
    uint8_t* buffer = nullptr;
    if (length >= 0 && length <= 0x7FFFFFFF / 2 - 256)
        buffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(length) + 256));
    if (!buffer) {
        vg.tapeDeck.loaded = vg.tapeDeck.modified = false;
        vg.tapeDeck.length = vg.tapeDeck.capacity = vg.tapeDeck.position = 0;
        return false;
    }
    if (length > 0) std::memcpy(buffer, bytes, static_cast<size_t>(length));
    vg.tapeDeck.data = buffer;
    vg.tapeDeck.length = length;
    vg.tapeDeck.capacity = length + 256;
    if (position < 0) position = 0;
    if (position > length + 1) position = length + 1;
    vg.tapeDeck.position = position;
    vg.tapeDeck.loaded = loaded;
    vg.tapeDeck.modified = modified;
    return true;
}

void TapeClear() {
    ReleaseBuffer();
    tapeFile.clear();
    vg.tapeDeck.loaded = false;
    vg.tapeDeck.modified = false;
    vg.tapeDeck.position = vg.tapeDeck.length = vg.tapeDeck.capacity = 0;
}

std::string TapeStatusText() {
    if (!vg.tapeDeck.loaded) return std::string();
    char head[48];
    std::snprintf(head, sizeof head, "%04d/%04d %s", vg.tapeDeck.position / kTapeCounterUnit,
                  vg.tapeDeck.length / kTapeCounterUnit, vg.config.tapeWriteProtect ? "(R) " : "(W) ");
    return std::string(head) + PathFileName(settings.tapePath);
}
