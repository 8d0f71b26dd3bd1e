// The storage devices' side of the front end (HostInterface::storage,
// in core/machine/machine.h): the answers of its changed-file question, and
// the write-back that every way out goes through.
#pragma once

#include <string>

#include "core/files/files.h"
#include "core/machine/machine.h"
#include "core/machine/media.h"
#include "core/settings/settings.h"


// Answers of askChangedFile.
enum ChangedFileChoice : int {
    kChangedSaveBeside = 0,  // a new STEM-korvex.EXT, STEM-korvex2.EXT, ...
    kChangedOverwrite = 1,   // the user's choice: replace the other program's changes
    kChangedSaveAs = 2,      // to newPath, which becomes the medium's file
    kChangedDiscard = 3,     // the changes are dropped
    kChangedKeep = 4,        // nothing written; the changes stay in memory
};

// Where a write-back goes: the file as read, or what askChangedFile says
// when another program changed it since (stamp taken when read or last
// written).
struct WriteBackPlan {
    bool write;          // false: nothing to write (discard or keep)
    bool discard;
    bool adopt;          // target becomes the medium's file
    std::string target;
    WriteMode mode;
    std::string note;    // said after a write beside the file
};
WriteBackPlan PlanWriteBack(const HostInterface& host, const std::filesystem::path& file, const FileStamp& stamp);

// What a write-back of a medium did, for the front end to act on.
enum class WriteBackKind {
    Nothing,  // nothing changed, or the changes were dropped as asked
    Written,  // to the medium's file (or the one the user chose for it)
    Beside,   // the file changed on disk since it was read: to a new file beside it
    Failed,   // the write failed; the changes stay in memory
    Kept,     // the changes stay in memory: no file to write them to, or the user said so
};
struct WriteBackResult {
    WriteBackKind kind = WriteBackKind::Nothing;
    std::string target;  // the file written (Written, Beside) or tried (Failed)
};



// True for a path naming a regular file (symbolic links followed). Image
// loaders refuse anything else: a directory opens but reads nothing, and a
// FIFO would block the emulation.
bool PathIsRegularFile(const char* path);

// The part of a path after its last separator ('/' or '\\').
const char* PathFileName(const char* path);

// Program exit, after the settings file is written: the tape buffer and the
// SD image reach their files.
// Returns the worse of the two write-backs' kinds (Failed, Beside, Kept,
// Written, Nothing).
WriteBackKind StorageFlushAtExit(Vg5000& m, Media& media, const HostInterface& host);
// The worse of two outcomes, in that order.
WriteBackKind WorseWriteBack(WriteBackKind a, WriteBackKind b);
