// Snapshot writing and restoring.
#include "core/shell/cold_start.h"
#include "core/shell/snapshot.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/ef9345/ef9345.h"
#include "core/files/files.h"
#include "core/host/frame_buffer.h"
#include "core/machine/machine.h"
#include "core/shell/save_state.h"
#include "core/shell/session.h"
#include "core/shell/settings_file.h"
#include "core/storage/tape_deck.h"
#include "core/z80/z80.h"


constexpr int kVideoRegisterCount = 13;

// Low byte first, whatever the byte order of the host: 4000 (0x0FA0) is stored as A0 0F 00 00.
static void Put32(uint8_t* p, uint32_t v) {
    for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(v >> (8 * k));
}

// Built byte by byte because the fields are not aligned (the tape length sits at 65817). The top
// byte is widened to unsigned before its shift, since 0x80 or more shifted by 24 would reach the
// sign bit of an int.
static uint32_t Get32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

static int32_t GetInt(const uint8_t* p) { return static_cast<int32_t>(Get32(p)); }

// A path that does not fit its 260-byte field (terminator included) is
// stored empty, never cut; `what` names it in the note said after the write.
static void PutPath(uint8_t* p, const std::filesystem::path& path, const char* what, std::string& note) {
    std::memset(p, 0, kPathSize);
    const std::string& bytes = path.native();
    if (bytes.size() <= static_cast<size_t>(kPathSize - 1)) {
        std::memcpy(p, bytes.data(), bytes.size());
        return;
    }
    note += std::string(note.empty() ? "" : "; ") + what + " " + bytes + " is longer than " +
            std::to_string(kPathSize - 1) + " bytes, so the snapshot does not name it";
}

// A field without its terminator holds no path of ours: none is taken.
static std::filesystem::path GetPath(const uint8_t* p) {
    const void* end = std::memchr(p, 0, kPathSize);
    if (!end) return std::filesystem::path();
    return std::string(reinterpret_cast<const char*>(p), static_cast<const uint8_t*>(end) - p);
}

bool SnapshotWrite(Session& s, const char* path, WriteOutcome* outcome, WriteMode mode) {
    Vg5000& m = *s.machine;
    std::vector<uint8_t> b(kSnapshotFixedSize, 0);
    Put32(&b[kSnapTag], kSnapshotTag);
    Put32(&b[kSnapLanguage], static_cast<uint32_t>(s.settings.language));
    Put32(&b[kSnapRomChoice], static_cast<uint32_t>(m.config.romChoice));
    Put32(&b[kSnapCpuKHz], static_cast<uint32_t>(m.config.cpuKHz));
    Put32(&b[kSnapZoomWidth], static_cast<uint32_t>(s.settings.zoomWidthPercent));
    Put32(&b[kSnapZoomHeight], static_cast<uint32_t>(s.settings.zoomHeightPercent));
    Put32(&b[kSnapRamTop], static_cast<uint32_t>(m.ramTop));
    std::memcpy(&b[kSnapRam], m.ram, kRamSize);
    std::memcpy(&b[kSnapVideoMemory], m.ef9345.memory, kEf9345MemorySize);
    Z80StoreImage(m.cpu, &b[kSnapZ80]);
    for (int k = 0; k < kVideoRegisterCount; ++k) b[kSnapVideoRegisters + k] = Ef9345PeekRegister(m.ef9345, k);
    b[kSnapVideoStatus] = m.ef9345.status;
    for (int k = 0; k < 16; ++k) Put32(&b[kSnapPalette + 4 * k], m.palette[k]);
    Put32(&b[kSnapFullScreen], s.settings.fullScreen ? 1 : 0);
    Put32(&b[kSnapTapeWriteProtect], m.config.tapeWriteProtect ? 1 : 0);
    Put32(&b[kSnapTapeAudible], m.config.tapeAudible ? 1 : 0);
    const bool hasData = m.tapeDeck.data != nullptr && m.tapeDeck.length > 0;
    const int32_t length = hasData ? m.tapeDeck.length : 0;
    Put32(&b[kSnapTapePosition], static_cast<uint32_t>(m.tapeDeck.position));
    Put32(&b[kSnapTapeLength], static_cast<uint32_t>(length));
    Put32(&b[kSnapTapeLoaded], m.tapeDeck.loaded ? 1 : 0);
    Put32(&b[kSnapTapeModified], m.tapeDeck.modified ? 1 : 0);
    std::string note;
    PutPath(&b[kSnapTapePath], s.media.tape.name, "the tape", note);
    PutPath(&b[kSnapKeyboardTextPath], s.media.keyboardTextPath, "the text file", note);

    const std::vector<uint8_t> block = SaveStateBlock(m);
    if (length > 0) b.insert(b.end(), m.tapeDeck.data, m.tapeDeck.data + length);
    b.insert(b.end(), block.begin(), block.end());
    return ReportOutcome(s.host.files, WithNote(WriteWholeFile(path, b.data(), b.size(), mode), note), outcome);
}

// useBlock false: as if the file had no block of ours.
static bool ReadSnapshot(Session& s, const char* path, bool useBlock, SnapshotReadResult& r) {
    Vg5000& m = *s.machine;
    std::vector<uint8_t> file;
    if (!ReadWholeFile(path, kMaxSnapshotBytes, file, r.error)) return false;
    // A file cut short (a write that was killed, a full disk) is refused
    // whole: restoring part of it would silently lose its tape.
    const int64_t recordedTape =
        file.size() >= static_cast<size_t>(kSnapshotFixedSize) ? GetInt(&file[kSnapTapeLength]) : 0;
    if (file.size() < static_cast<size_t>(kSnapshotFixedSize) || recordedTape < 0 ||
        static_cast<int64_t>(file.size()) < kSnapshotFixedSize + recordedTape) {
        r.error = "is cut short: " + std::to_string(file.size()) + " bytes, a snapshot needs " +
                            std::to_string(kSnapshotFixedSize + (recordedTape > 0 ? recordedTape : 0)) +
                            " (its fixed part and its tape)";
        return false;
    }
    std::vector<uint8_t> b(file.begin(), file.begin() + kSnapshotFixedSize);
    const size_t got = b.size();
    auto has = [got](int offset, int size) { return got >= static_cast<size_t>(offset + size); };
    const std::vector<uint8_t> rest(file.begin() + kSnapshotFixedSize, file.end());
    file.clear();
    file.shrink_to_fit();

    // The tape as stored, when its length fits the file.
    const int32_t tapeLength = has(kSnapTapeData, 0) ? GetInt(&b[kSnapTapeLength]) : -1;
    const bool tapeFits = tapeLength >= 0 && static_cast<size_t>(tapeLength) <= rest.size();

    // Our block after the tape: with it the machine continues where it was
    // saved, without the cold start.
    std::vector<uint8_t> state;
    uint32_t version = 0;
    const bool exact = useBlock && has(kSnapTapeData, 0) && tapeFits &&
                       SaveStateUnpackBlock(rest.data() + tapeLength, rest.size() - tapeLength, state, version);
    // Bytes after the tape that are no whole block of ours: a file cut or
    // damaged there still restores, from its fixed part, and says so.
    const bool blockThere = tapeFits && rest.size() > static_cast<size_t>(tapeLength);
    if (useBlock && blockThere && !exact)
        r.note = "its state block is cut short or damaged, so the machine was cold started and given the "
                 "snapshot's memory and registers (not exactly where it was saved)";

    // The settings the cold start works from.
    if (has(kSnapLanguage, 4)) {
        int32_t v = GetInt(&b[kSnapLanguage]);
        if (v == kFrench || v == kEnglish) r.language = v;
    }
    if (has(kSnapRomChoice, 4)) {
        int32_t v = GetInt(&b[kSnapRomChoice]);
        if (v >= 0 && v <= 2) m.config.romChoice = v;
    }
    if (has(kSnapCpuKHz, 4)) {
        int32_t v = GetInt(&b[kSnapCpuKHz]);
        m.config.cpuKHz = v < kMinCpuKHz ? kMinCpuKHz : (v > kMaxCpuKHz ? kMaxCpuKHz : v);
    }
    if (has(kSnapZoomWidth, 4)) {
        int32_t v = GetInt(&b[kSnapZoomWidth]);
        if (v >= 1 && v <= 999) r.zoomWidthPercent = v;
    }
    if (has(kSnapZoomHeight, 4)) {
        int32_t v = GetInt(&b[kSnapZoomHeight]);
        if (v >= 1 && v <= 999) r.zoomHeightPercent = v;
    }
    if (has(kSnapRamTop, 4)) {
        int64_t extension = (static_cast<int64_t>(GetInt(&b[kSnapRamTop])) - 0x7FFF) / 0x4000;
        if (extension >= 0 && extension <= 2) m.config.ramExtension = static_cast<int>(extension);
        m.ramTop = RamTopFor(m.config.ramExtension);
        MachineMapMemory(m);
    }

    if (!exact) ColdStart(s);

    if (has(kSnapRam, kRamSize)) std::memcpy(m.ram, &b[kSnapRam], kRamSize);
    if (has(kSnapVideoMemory, kEf9345MemorySize))
        std::memcpy(m.ef9345.memory, &b[kSnapVideoMemory], kEf9345MemorySize);
    if (has(kSnapZ80, static_cast<int>(kZ80StoredBytes))) Z80LoadImage(m.cpu, &b[kSnapZ80]);
    if (has(kSnapVideoRegisters, kVideoRegisterCount)) {
        for (int k = 0; k < kVideoRegisterCount; ++k) Ef9345PokeRegister(m.ef9345, k, b[kSnapVideoRegisters + k]);
    }
    if (has(kSnapVideoStatus, 1)) m.ef9345.status = b[kSnapVideoStatus];
    if (has(kSnapPalette, 64)) {
        for (int k = 0; k < 16; ++k) m.palette[k] = Get32(&b[kSnapPalette + 4 * k]) & 0x00FFFFFF;
    }
    // The stored full-screen flag is not applied: the window keeps its mode.
    if (has(kSnapTapeWriteProtect, 4)) m.config.tapeWriteProtect = Get32(&b[kSnapTapeWriteProtect]) != 0;
    if (has(kSnapTapeAudible, 4)) m.config.tapeAudible = Get32(&b[kSnapTapeAudible]) != 0;
    if (has(kSnapTapePath, kPathSize)) r.tapeName = GetPath(&b[kSnapTapePath]);
    if (has(kSnapKeyboardTextPath, kPathSize)) r.keyboardTextPath = GetPath(&b[kSnapKeyboardTextPath]);

    Ef9345SelectMode(m.ef9345);

    if (has(kSnapTapeData, 0)) {
        const int32_t position = GetInt(&b[kSnapTapePosition]);
        const bool loaded = Get32(&b[kSnapTapeLoaded]) != 0;
        const bool modified = Get32(&b[kSnapTapeModified]) != 0;
        // Never more than the file holds: a length beyond its end is wrong.
        bool restored = tapeFits && TapeRestore(m, rest.data(), tapeLength, position, loaded, modified);
        if (!restored) TapeClear(m, s.media);
        // Its bytes are the snapshot's, not the file's: the stored path is a
        // name to show and to offer, never a file to write to.
        TapeDetachFile(s.media);
        if (restored) s.media.tape.name = r.tapeName;
    }
    if (exact) {
        std::string why;
        if (!SaveStateRestore(m, state.data(), state.size(), version, kStateRest, &why)) {
            // A block that checks but holds less than its version's fields,
            // or a value the machine cannot run from: the restore starts
            // over the usual way.
            r.note = "its state block is refused (" + why + "), so the machine was cold started and given the "
                     "snapshot's memory and registers (not exactly where it was saved)";
            return ReadSnapshot(s, path, false, r);
        }
        HostRefreshStatusBar(s.host);
    }
    r.exact = exact;
    return true;
}

SnapshotReadResult SnapshotRead(Session& s, const char* path) {
    SnapshotReadResult r;
    r.restored = ReadSnapshot(s, path, true, r);
    return r;
}
