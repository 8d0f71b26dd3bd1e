// Snapshots (.mrx): the whole machine in one file, little-endian integers,
// blocks without gaps, the tape contents last.
//
//   0      4      tag 20111206 (66 DF 32 01), not checked when reading
//   4      4 x 5  language, ROM choice, cpuKHz, zoom width %, zoom height %
//   24     4      RAM top (0x7FFF, 0xBFFF or 0xFFFF)
//   28     49152  RAM 0x4000-0xFFFF
//   49180  16384  EF9345 memory
//   65564  27     Z80 stored image
//   65591  13     EF9345 R0-R7, TGS, MAT, PAT, DOR, ROR
//   65604  1      EF9345 status
//   65605  64     the 16 palette entries
//   65669  128    reserved, zero
//   65797  4      full-screen flag when saved
//   65801  4      reserved, zero
//   65805  4 x 6  tape write protect, tape audible, position, length, loaded, modified
//   65829  260    tape path, zero-terminated
//   66089  260    keyboard text path, zero-terminated
//   66349  length the tape contents
//   then   our extension block with the rest of the machine (save_state.h);
//          readers that do not know it stop before it
#pragma once

#include <filesystem>
#include <string>

#include "core/files/files.h"

#include <cstdint>

struct Session;

constexpr uint32_t kSnapshotTag = 20111206;
constexpr int kSnapshotFixedSize = 66349;

// Snapshot block offsets.
enum SnapshotOffset : int {
    kSnapTag = 0,
    kSnapLanguage = 4,
    kSnapRomChoice = 8,
    kSnapCpuKHz = 12,
    kSnapZoomWidth = 16,
    kSnapZoomHeight = 20,
    kSnapRamTop = 24,
    kSnapRam = 28,
    kSnapVideoMemory = 49180,
    kSnapZ80 = 65564,
    kSnapVideoRegisters = 65591,
    kSnapVideoStatus = 65604,
    kSnapPalette = 65605,
    kSnapReserved1 = 65669,
    kSnapFullScreen = 65797,
    kSnapReserved2 = 65801,
    kSnapTapeWriteProtect = 65805,
    kSnapTapeAudible = 65809,
    kSnapTapePosition = 65813,
    kSnapTapeLength = 65817,
    kSnapTapeLoaded = 65821,
    kSnapTapeModified = 65825,
    kSnapTapePath = 65829,
    kSnapKeyboardTextPath = 66089,
    kSnapTapeData = 66349,
};

// Returns whether the whole file was written (atomically replaced, see
// core/files). A failed or non-atomic write goes to *outcome when given,
// else to s.host.files.
bool SnapshotWrite(Session& s, const char* path, WriteOutcome* outcome = nullptr, WriteMode mode = WriteMode::Replace);

// Restores a snapshot. With a sound extension block: the leading settings,
// the blocks and then the block's state, so the machine goes on exactly
// where it was saved (the SD image stays what it is in memory). Without
// one, or with one that fails its checks: the leading settings, then
// ColdStart, then the rest.
// A file shorter than its fixed part plus its recorded tape (a write cut
// short), or with a negative tape length, is refused, as is anything not a
// regular file of at most kMaxSnapshotBytes: not restored, error says why
// and nothing changes. Values the machine cannot take (a ROM choice or RAM
// top out of range, a frequency outside 400 .. 40000) keep the current
// setting or are clamped. A block that is there but cut, damaged or holding
// a value the machine cannot run from (a counter, period or index out of
// its range) restores the usual way, and note says so.
//
// The restore leaves the preferences alone: the language and zoom stored
// with the machine are handed back for the front end to apply if it
// chooses (the window does, the page keeps its own language). Nothing is
// asked of the front end and no window is touched meanwhile.
struct SnapshotReadResult {
    bool restored = false;
    bool exact = false;     // went on from the state block, without a cold start
    std::string error;      // why the file was refused (nothing changed then)
    std::string note;       // why a block that is there was not used
    int language = -1;      // kFrench or kEnglish as stored; -1: none or out of range
    int zoomWidthPercent = 0;   // 1 .. 999 as stored; 0: none or out of range
    int zoomHeightPercent = 0;
    // The paths it names, as suggestions only: the tape's name (shown with
    // the restored tape, proposed when it is saved; never its file, never
    // the settings') and the keyboard simulator's text file. Empty for a
    // field without its terminator.
    std::filesystem::path tapeName;
    std::filesystem::path keyboardTextPath;
};
SnapshotReadResult SnapshotRead(Session& s, const char* path);
// The largest snapshot read: the fixed part, the largest tape and room for
// the block that follows it.
constexpr int64_t kMaxSnapshotBytes = kSnapshotFixedSize + (0x7FFFFFFF / 2) + (64 << 20);
