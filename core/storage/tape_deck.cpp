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

static void Call(const HostInterface& host, void (*hook)(void*)) {
    if (hook) hook(host.context);
}

static void RefreshWindow(const HostInterface& host) {
    HostTapeCounterMoved(host);
    Call(host, host.storage.tapeWindowRefreshListing);
    Call(host, host.storage.tapeWindowRefreshChecks);
}

static void ReleaseBuffer(Vg5000& m) {
    std::free(m.tapeDeck.data);
    m.tapeDeck.data = nullptr;
}

// media.tape: the file the user chose for the tape in the deck (command
// line, dialog, drop, korvex.ini), and how it stood when read or last
// written. A tape restored from a snapshot has none until the user names
// one, so a path read from a snapshot is never written.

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

// Makes the file when it does not exist (a new blank tape), never
// truncating one that exists and merely cannot be read.
static void CreateIfMissing(const std::filesystem::path& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 && errno == ENOENT) {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd >= 0) close(fd);
    }
}

// The deck takes media.tapePath's file; an empty deck when it cannot be
// read. The tape in it was written back (or given up) by the caller.
static std::string ReadIntoDeck(Vg5000& m, Media& media, const HostInterface& host) {
    uint8_t* buffer = nullptr;
    int32_t length = 0;
    std::string error;
    const std::filesystem::path& path = media.tapePath;
    Medium& tape = media.tape;
    if (!path.empty() && ReadTapeFile(path.c_str(), &buffer, &length, error)) {
        tape.file = ResolveLinks(path.c_str());
        tape.name = path;
        tape.identity = StampFile(tape.file.c_str());
        ReleaseBuffer(m);
        m.tapeDeck.data = buffer;
        m.tapeDeck.changes += 1;
        m.tapeDeck.length = length;
        m.tapeDeck.capacity = length + 4096;
        m.tapeDeck.position = 0;
        m.tapeDeck.modified = false;
        m.tapeDeck.loaded = true;
    } else {
        if (path.empty()) error = "no file name";
        ReleaseBuffer(m);
        tape.file.clear();
        tape.name.clear();
        m.tapeDeck.loaded = false;
        m.tapeDeck.modified = false;
        m.tapeDeck.length = m.tapeDeck.capacity = m.tapeDeck.position = 0;
        media.tapePath.clear();
    }
    RefreshWindow(host);  // the window and the menu show the deck as it is now
    Call(host, host.storage.updateMenuState);
    HostRefreshStatusBar(host);
    return error;
}

// What the core does unasked: never over another program's changes.
static WriteBackAnswer Unasked() { return WriteBackAnswer{WriteBackChoice::Beside, {}}; }

std::string TapeReload(Vg5000& m, Media& media, const HostInterface& host) {
    TapeFlush(m, media, host, Unasked());
    if (m.tapeDeck.loaded && m.tapeDeck.modified) {
        // The changes could not be written: re-reading the file would lose
        // them, so the cold start only rewinds the tape.
        m.tapeDeck.position = 0;
        HostTapeCounterMoved(host);
        HostRefreshStatusBar(host);
        return std::string();
    }
    return ReadIntoDeck(m, media, host);
}

std::string TapeLoadFile(Vg5000& m, Media& media, const HostInterface& host, std::filesystem::path path, bool create) {
    if (m.tapeDeck.loaded || m.tapeDeck.data) TapeUnload(m, media, host);
    media.tapePath = path;
    m.config.tapeWriteProtect = true;
    m.config.tapeActualSpeed = false;
    if (create && !path.empty()) CreateIfMissing(path);
    return ReadIntoDeck(m, media, host);
}

void TapeUnload(Vg5000& m, Media& media, const HostInterface& host) {
    TapeFlush(m, media, host, Unasked());
    m.tapeDeck.loaded = false;
    m.config.tapeWriteProtect = true;
    m.config.tapeActualSpeed = false;
    m.tapeDeck.modified = false;
    ReleaseBuffer(m);
    m.tapeDeck.position = m.tapeDeck.length = m.tapeDeck.capacity = 0;
    media.tapePath.clear();
    media.tape.file.clear();
    media.tape.name.clear();
    RefreshWindow(host);
    HostRefreshStatusBar(host);
    Call(host, host.storage.updateMenuState);
}

WriteBackResult TapeFlush(Vg5000& m, Media& media, const HostInterface& host, const WriteBackAnswer& answer) {
    WriteBackResult result;
    if (!m.tapeDeck.loaded || !m.tapeDeck.modified) return result;
    result.kind = WriteBackKind::Kept;
    Medium& tape = media.tape;
    if (tape.file.empty()) {
        // Restored from a snapshot: written only to a file the user names.
        switch (answer.choice) {
            case WriteBackChoice::SaveAs:
                if (answer.path.empty()) return result;
                TapeChooseFile(media, answer.path);  // the user chose to replace what is there
                break;
            case WriteBackChoice::Discard:
                m.tapeDeck.modified = false;
                result.kind = WriteBackKind::Nothing;
                return result;
            case WriteBackChoice::Ask:
            case WriteBackChoice::Overwrite:
                result.kind = WriteBackKind::NoFile;
                result.file = tape.name;
                return result;
            default: return result;  // kept in memory
        }
    }
    WriteBackPlan plan = PlanWriteBack(tape.file, tape.identity, answer);
    if (!plan.write) {
        if (plan.discard) {
            m.tapeDeck.modified = false;
            result.kind = WriteBackKind::Nothing;
        } else if (plan.ask) {
            result.kind = WriteBackKind::Changed;
            result.file = tape.file;
        }
        return result;
    }
    WriteOutcome outcome =
        WriteWholeFile(plan.target.c_str(), m.tapeDeck.data, static_cast<size_t>(m.tapeDeck.length), plan.mode);
    if (outcome.ok && outcome.atomic && !plan.note.empty()) outcome.reason = plan.note;
    ReportOutcome(host.files, outcome);
    result.target = outcome.target.empty() ? plan.target : std::filesystem::path(outcome.target);
    if (outcome.ok) {
        m.tapeDeck.modified = false;
        result.kind = plan.note.empty() ? WriteBackKind::Written : WriteBackKind::Beside;
        if (plan.adopt) TapeChooseFile(media, plan.target);
        if (plan.note.empty()) tape.identity = StampFile(tape.file.c_str());
    } else {
        result.kind = WriteBackKind::Failed;
        // The changes stay in the buffer; the user is told they are not saved.
        HostPostWarning(host, kWarnTapeWriteError);
    }
    return result;
}

void TapeChooseFile(Media& media, const std::filesystem::path& path) {
    media.tapePath = path;
    media.tape.name = path;
    media.tape.file = ResolveLinks(path.c_str());
    media.tape.identity = StampFile(media.tape.file.c_str());
}

bool TapeHasFile(const Media& media) { return !media.tape.file.empty(); }

void TapeDetachFile(Media& media) { media.tape.file.clear(); }

void TapeSeek(Vg5000& m, const HostInterface& host, int32_t position) {
    if (position < 0) position = 0;
    if (position > m.tapeDeck.length) position = m.tapeDeck.length;
    m.tapeDeck.position = position;
    HostTapeCounterMoved(host);
    HostRefreshStatusBar(host);
}

bool TapeRestore(Vg5000& m, const uint8_t* bytes, int32_t length, int32_t position, bool loaded, bool modified) {
    ReleaseBuffer(m);
    uint8_t* buffer = nullptr;
    if (length >= 0 && length <= 0x7FFFFFFF / 2 - 256)
        buffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(length) + 256));
    if (!buffer) {
        m.tapeDeck.loaded = m.tapeDeck.modified = false;
        m.tapeDeck.length = m.tapeDeck.capacity = m.tapeDeck.position = 0;
        return false;
    }
    if (length > 0) std::memcpy(buffer, bytes, static_cast<size_t>(length));
    m.tapeDeck.data = buffer;
    m.tapeDeck.changes += 1;
    m.tapeDeck.length = length;
    m.tapeDeck.capacity = length + 256;
    if (position < 0) position = 0;
    if (position > length + 1) position = length + 1;
    m.tapeDeck.position = position;
    m.tapeDeck.loaded = loaded;
    m.tapeDeck.modified = modified;
    return true;
}

void TapeClear(Vg5000& m, Media& media) {
    ReleaseBuffer(m);
    media.tape.file.clear();
    media.tape.name.clear();
    m.tapeDeck.loaded = false;
    m.tapeDeck.modified = false;
    m.tapeDeck.position = m.tapeDeck.length = m.tapeDeck.capacity = 0;
}

std::string TapeStatusText(Vg5000& m, const Media& media) {
    if (!m.tapeDeck.loaded) return std::string();
    char head[48];
    std::snprintf(head, sizeof head, "%04d/%04d %s", m.tapeDeck.position / kTapeCounterUnit,
                  m.tapeDeck.length / kTapeCounterUnit, m.config.tapeWriteProtect ? "(R) " : "(W) ");
    return std::string(head) + PathFileName(media.tape.name.c_str());
}
