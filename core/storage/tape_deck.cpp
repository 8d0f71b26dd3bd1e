// Tape deck file handling: load, unload, flush, seek and the status text.
#include "core/storage/tape_deck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/machine/machine.h"
#include "core/storage/storage_hooks.h"

TapeDeck tapeDeck;

static void Call(void (*hook)()) {
    if (hook) hook();
}

static void RefreshStatusBar() { Call(frontEnd.refreshStatusBar); }

static void RefreshWindow() {
    Call(storageHooks.tapeWindowRefreshCounter);
    Call(storageHooks.tapeWindowRefreshListing);
    Call(storageHooks.tapeWindowRefreshChecks);
}

static void ReleaseBuffer() {
    std::free(tapeDeck.data);
    tapeDeck.data = nullptr;
}

static bool EndsWithK7(const char* path) {
    size_t n = std::strlen(path);
    return n >= 3 && path[n - 3] == '.' && (path[n - 2] == 'k' || path[n - 2] == 'K') &&
           path[n - 1] == '7';
}

// Reads a whole file into a fresh buffer with 4,096 bytes to spare. False
// when the path is not a regular file, cannot be read, is too long for the
// deck, or memory is short.
static bool ReadTapeFile(const char* path, uint8_t** out, int32_t* length) {
    if (!PathIsRegularFile(path)) return false;
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    bool ok = false;
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    constexpr long kMaxTape = 0x7FFFFFFF / 2 - 4096;
    if (size >= 0 && size <= kMaxTape && std::fseek(f, 0, SEEK_SET) == 0) {
        int32_t n = static_cast<int32_t>(size);
        uint8_t* buffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(n) + 4096));
        if (buffer) {
            if (std::fread(buffer, 1, static_cast<size_t>(n), f) == static_cast<size_t>(n)) {
                *out = buffer;
                *length = n;
                ok = true;
            } else {
                std::free(buffer);
            }
        }
    }
    std::fclose(f);
    return ok;
}

void TapeLoad(bool interactive) {
    TapeFlush();
    if (!interactive && tapeDeck.loaded && tapeDeck.modified) {
        // The changes could not be written: re-reading the file would lose
        // them, so the cold start only rewinds the tape.
        tapeDeck.position = 0;
        Call(storageHooks.tapeWindowRefreshCounter);
        RefreshStatusBar();
        return;
    }
    if (interactive) {
        if (tapeDeck.loaded) TapeUnload();
        if (!storageHooks.askTapeFile || !storageHooks.askTapeFile(settings.tapePath)) return;
        settings.tapePath[kPathSize - 1] = 0;
        settings.tapeWriteProtect = true;
        settings.tapeActualSpeed = false;
        // A blank tape: create the file, but never truncate one that exists
        // and merely cannot be read.
        if (FILE* probe = std::fopen(settings.tapePath, "rb")) {
            std::fclose(probe);
        } else if (FILE* created = std::fopen(settings.tapePath, "wbx")) {
            std::fclose(created);
        }
    }
    uint8_t* buffer = nullptr;
    int32_t length = 0;
    if (settings.tapePath[0] && ReadTapeFile(settings.tapePath, &buffer, &length)) {
        ReleaseBuffer();
        tapeDeck.data = buffer;
        tapeDeck.length = length;
        tapeDeck.capacity = length + 4096;
        tapeDeck.position = 0;
        tapeDeck.modified = false;
        tapeDeck.loaded = true;
        RefreshWindow();
        Call(storageHooks.updateMenuState);
    } else {
        // The old buffer was flushed above; the deck empties.
        ReleaseBuffer();
        tapeDeck.loaded = false;
        tapeDeck.modified = false;
        tapeDeck.length = tapeDeck.capacity = tapeDeck.position = 0;
        settings.tapePath[0] = 0;
        RefreshWindow();  // the window and the menu show the empty deck
        Call(storageHooks.updateMenuState);
        if (interactive && frontEnd.postWarning) frontEnd.postWarning(kWarnTapeOpenError);
    }
    RefreshStatusBar();
}

void TapeUnload() {
    TapeFlush();
    tapeDeck.loaded = false;
    settings.tapeWriteProtect = true;
    settings.tapeActualSpeed = false;
    tapeDeck.modified = false;
    ReleaseBuffer();
    tapeDeck.position = tapeDeck.length = tapeDeck.capacity = 0;
    settings.tapePath[0] = 0;
    RefreshWindow();
    RefreshStatusBar();
    Call(storageHooks.updateMenuState);
}

// Writes the tape to path; false when it is refused or fails.
static bool WriteTapeFile(const char* path) {
    if (!EndsWithK7(path)) return false;
    // O_NOFOLLOW refuses a symbolic link, no O_CREAT refuses a missing file,
    // O_NONBLOCK keeps a FIFO from blocking; fstat then insists on a regular
    // file before anything is truncated.
    int fd = open(path, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ftruncate(fd, 0) == 0;
    const uint8_t* p = tapeDeck.data;
    size_t left = static_cast<size_t>(tapeDeck.length);
    while (ok && left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (close(fd) != 0) ok = false;
    return ok;
}

void TapeFlush() {
    if (!tapeDeck.loaded || !tapeDeck.modified) return;
    if (WriteTapeFile(settings.tapePath)) {
        tapeDeck.modified = false;
    } else if (frontEnd.postWarning) {
        // The changes stay in the buffer; the user is told they are not saved.
        frontEnd.postWarning(kWarnTapeOpenError);
    }
}

void TapeSeek(int32_t position) {
    if (position < 0) position = 0;
    if (position > tapeDeck.length) position = tapeDeck.length;
    tapeDeck.position = position;
    Call(storageHooks.tapeWindowRefreshCounter);
    RefreshStatusBar();
}

bool TapeRestore(const uint8_t* bytes, int32_t length, int32_t position, bool loaded, bool modified) {
    ReleaseBuffer();
    uint8_t* buffer = nullptr;
    if (length >= 0 && length <= 0x7FFFFFFF / 2 - 256)
        buffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(length) + 256));
    if (!buffer) {
        tapeDeck.loaded = tapeDeck.modified = false;
        tapeDeck.length = tapeDeck.capacity = tapeDeck.position = 0;
        return false;
    }
    if (length > 0) std::memcpy(buffer, bytes, static_cast<size_t>(length));
    tapeDeck.data = buffer;
    tapeDeck.length = length;
    tapeDeck.capacity = length + 256;
    if (position < 0) position = 0;
    if (position > length + 1) position = length + 1;
    tapeDeck.position = position;
    tapeDeck.loaded = loaded;
    tapeDeck.modified = modified;
    return true;
}

void TapeClear() {
    ReleaseBuffer();
    tapeDeck.loaded = false;
    tapeDeck.modified = false;
    tapeDeck.position = tapeDeck.length = tapeDeck.capacity = 0;
}

std::string TapeStatusText() {
    if (!tapeDeck.loaded) return std::string();
    char head[48];
    std::snprintf(head, sizeof head, "%04d/%04d %s", tapeDeck.position / kTapeCounterUnit,
                  tapeDeck.length / kTapeCounterUnit, settings.tapeWriteProtect ? "(R) " : "(W) ");
    return std::string(head) + PathFileName(settings.tapePath);
}
