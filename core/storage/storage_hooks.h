// The write-back every way out goes through (quit, eject, another medium,
// restore, rewind): what it did, or what it needs the front end to ask the
// user before it is called again with the answer. Nothing is asked from
// inside the core.
#pragma once

#include <filesystem>
#include <string>

#include "core/files/files.h"
#include "core/machine/machine.h"
#include "core/machine/media.h"
#include "core/settings/settings.h"


// What a write-back of a medium did, for the front end to act on.
enum class WriteBackKind {
    Nothing,  // nothing changed, or the changes were dropped as asked
    Written,  // to the medium's file (or the one the user chose for it)
    Beside,   // the file changed on disk since it was read: to a new file beside it
    Failed,   // the write failed; the changes stay in memory
    Kept,     // the changes stay in memory: no file to write them to, or the user said so
    // Nothing written, an answer needed (WriteBackAnswer) for the next call:
    Changed,  // the medium's file (`file`) changed on disk since it was read
    NoFile,   // the changes have no file of the user's (a snapshot's tape); `file` is its name, a suggestion
};
struct WriteBackResult {
    WriteBackKind kind = WriteBackKind::Nothing;
    std::filesystem::path target;  // the file written (Written, Beside) or tried (Failed)
    std::filesystem::path file;    // the file in question (Changed) or the name to propose (NoFile)
};

// What to do when a write-back cannot simply replace the medium's file.
enum class WriteBackChoice {
    Ask,        // say Changed or NoFile and write nothing
    Beside,     // changed on disk: a new STEM-korvex.EXT (STEM-korvex2.EXT, ...); no file: kept
    Overwrite,  // changed on disk: replace the other program's changes; no file: as Ask
    SaveAs,     // to `path`, which becomes the medium's file (the user chose to replace what is there)
    Discard,    // the changes are dropped
    Keep,       // nothing written; the changes stay in memory
};
struct WriteBackAnswer {
    WriteBackChoice choice = WriteBackChoice::Ask;
    std::filesystem::path path;  // SaveAs
};

// Where a write-back goes: the file as read, or what the answer says when
// another program changed it since (stamp taken when read or last
// written). `kind` is Changed when the answer is Ask.
struct WriteBackPlan {
    bool write;          // false: nothing to write (discard, keep or ask)
    bool discard;
    bool adopt;          // target becomes the medium's file
    std::filesystem::path target;
    WriteMode mode;
    std::string note;    // said after a write beside the file
    bool ask;            // the file changed and the answer was Ask
};
WriteBackPlan PlanWriteBack(const std::filesystem::path& file, const FileStamp& stamp, const WriteBackAnswer& answer);

// The part of a path after its last separator ('/' or '\\').
const char* PathFileName(const char* path);

// The worse of two outcomes: Failed, Changed, NoFile, Beside, Kept,
// Written, Nothing.
WriteBackKind WorseWriteBack(WriteBackKind a, WriteBackKind b);
