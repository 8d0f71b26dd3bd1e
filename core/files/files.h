// Safe reading and atomic writing of the user's files. Every layer reads and
// writes through here, so this folder depends on nothing else in the core.
//
// Reading opens with O_NONBLOCK (a FIFO never blocks), insists on a regular
// file and on a size the format can hold, and reads at most that much.
//
// Writing replaces a file whole or not at all: the bytes go to a temporary
// file in the same directory, which is flushed (fsync) and renamed over the
// old one, keeping the old file's permission bits. A symbolic link has its
// target replaced, never the link. Where no temporary file can be made (the
// directory is not writable while the file is) or the file has other hard
// links, the file is written in place and, on failure, its old contents are
// written back; the outcome then says the write was not atomic.
//
// The temporary file is "dir/.NAME.korvex-XXXXXX" for dir/NAME. Before a
// write makes its own, it removes the ones of the same target that a killed
// write left: regular files (never through a link) last written more than a
// minute ago, which no live writer holds locked.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int kPathSize = 260;  // path buffers, terminator included


// errno as words: "No such file or directory".
std::string ErrnoText(int error);

// A file opened for reading: fd -1 when the open failed.
struct ReadableFile {
    int fd;
    int64_t size;  // bytes, from fstat
};
// Opens path for reading: a regular file of at most maxBytes. On failure fd
// is -1 and reason says why ("No such file or directory", "is a FIFO, not a
// regular file", "is 3221225472 bytes, more than the 65536 it can hold").
ReadableFile OpenForReading(const char* path, int64_t maxBytes, std::string& reason);
// Opens path for appending, creating it: a regular file only (a FIFO or a
// device is refused before it is opened, so nothing blocks). -1 with the
// reason on failure.
int OpenForAppending(const char* path, std::string& reason);
// Reads exactly size bytes; false with a reason when fewer come (the file
// shrank) or the read fails.
bool ReadExactly(int fd, void* buffer, size_t size, std::string& reason);
void CloseFile(int fd);
// The whole of a regular file of at most maxBytes.
bool ReadWholeFile(const char* path, int64_t maxBytes, std::vector<uint8_t>& out, std::string& reason);
bool ReadWholeFile(const char* path, int64_t maxBytes, std::string& out, std::string& reason);
// The first maxBytes of a regular file of any size (all of a shorter one).
bool ReadFileStart(const char* path, int64_t maxBytes, std::vector<uint8_t>& out, std::string& reason);

// What a write did.
struct WriteOutcome {
    bool ok;              // the new contents are in the file
    bool atomic;          // through a temporary file; false: written in place
    std::string target;   // the file written, symbolic links resolved
    std::string reason;   // why it failed, or why it was not atomic
};

// Where the bytes of an open write go.
struct FileWriter {
    int fd = -1;
    bool inPlace = false;
    bool exclusive = false;
    bool failed = false;
    int error = 0;                 // errno of the first failure
    std::string stage;             // what failed: "cannot write", ...
    std::string target;            // the file being replaced or created
    std::string temporary;         // its temporary sibling, when not in place
    std::string notAtomic;         // why it is written in place
    mode_t mode = 0;               // permission bits the file ends with
    std::vector<uint8_t> original; // the old contents, when in place
    bool hadOriginal = false;
    int64_t written = 0;
};

// How a write treats the name.
enum class WriteMode {
    Replace,    // replace or create; symbolic links followed to their target
    // Create a new file only: an existing name, even a dangling link, fails
    // with EEXIST, when the write starts or when it ends (a name taken
    // meanwhile). Written to a temporary sibling that takes the name only
    // when complete, so a killed write leaves no partial file under it.
    Exclusive,
};

// Begins writing path. False (and the writer closed) when it cannot start;
// WriterOutcome then gives the reason.
bool WriterOpen(FileWriter& w, const char* path, WriteMode mode = WriteMode::Replace);
// Appends bytes; a failure is remembered and reported by WriterCommit.
void WriterWrite(FileWriter& w, const void* data, size_t size);
// Overwrites bytes already written (a header completed at the end).
void WriterWriteAt(FileWriter& w, int64_t offset, const void* data, size_t size);
// Flushes and puts the file in place; on any failure the old file is left
// (or put back) as it was.
WriteOutcome WriterCommit(FileWriter& w);
// Drops the new contents: the old file stays as it was.
void WriterAbandon(FileWriter& w);
// The reason of a writer that failed to open.
WriteOutcome WriterOutcome(const FileWriter& w);

// The whole of a file in one call: WriterOpen, WriterWrite, WriterCommit.
WriteOutcome WriteWholeFile(const char* path, const void* data, size_t size,
                            WriteMode mode = WriteMode::Replace);

// A one-line account of a write: "could not write /a/b.k7: No space left on
// device", "wrote /a/b.sd in place, not atomically: ...", "wrote
// /a/b-korvex.sd: <reason>".
std::string OutcomeText(const WriteOutcome& outcome);

// The file a path names once symbolic links are followed (also a dangling
// link's would-be target); the path itself when it is no link.
std::string ResolveLinks(const char* path);

// What identifies a file's contents on disk: changed when another program
// wrote or replaced it.
struct FileStamp {
    bool exists;
    bool regular;  // not a symbolic link, FIFO, directory, ...
    dev_t device;
    ino_t inode;
    int64_t size;
    int64_t mtimeNs;
    // Any change of the inode, even an edit in place of the same size with
    // its mtime put back (which only the kernel can set).
    int64_t ctimeNs;
};
// lstat of path: a symbolic link is stamped as itself.
FileStamp StampFile(const char* path);
bool SameStamp(const FileStamp& a, const FileStamp& b);

// An exclusive advisory lock (flock) held on a file while a medium that may
// be written is open, so that a second process cannot write it back over
// the first one's changes. Taken without waiting: fd -1 and holder saying
// who holds it ("process 1234", from /proc/locks when it can be read) or
// why it could not be taken. The lock is on the file the path names when
// it is taken; one replaced meanwhile (another writer's rename) is locked
// again.
struct FileLock {
    int fd = -1;
    std::string holder;
};
FileLock LockFile(const char* path);
void UnlockFile(FileLock& lock);

// "dir/STEM-korvex.EXT" for n 1, "dir/STEM-korvexN.EXT" after: a sibling
// name for changes that must not overwrite the file.
std::string SiblingName(const std::string& path, int n);
// The first sibling name that does not exist (lstat).
std::string FreeSiblingName(const std::string& path);

// Where the problems with the user's files are said: the front end's, with
// a context of its own (part of the host interface, HostInterface::files). A null
// hook: nobody is told.
struct FileReports {
    void* context = nullptr;
    // Each write that failed, was not atomic or went elsewhere than asked
    // (a reason with ok set); the front end shows OutcomeText: a warning
    // box, a line on standard error.
    void (*write)(void* context, const WriteOutcome& outcome) = nullptr;
    // A file Korvex reads for itself (settings, key map) that is there but
    // cannot be read, with ReadProblemText; the front end goes on with the
    // defaults and shows the text.
    void (*read)(void* context, const std::string& text) = nullptr;
};
// "could not read PATH: REASON; the defaults are used".
std::string ReadProblemText(const char* path, const std::string& reason);
// Hands a failed read of path to to.read, unless nothing is there at all
// (a first start) or no path was given.
void ReportReadProblem(const FileReports& to, const char* path, const std::string& reason);
// Hands such an outcome to to.write, or stores any outcome in *into when
// into is given (the caller reports it itself). Returns outcome.ok.
bool ReportOutcome(const FileReports& to, const WriteOutcome& outcome, WriteOutcome* into = nullptr);

// The outcome of a write that went well, with a note to say beside it (so
// that it is reported); a failed one, or an empty note, as it is.
WriteOutcome WithNote(WriteOutcome outcome, const std::string& note);
