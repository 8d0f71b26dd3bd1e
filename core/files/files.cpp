// Safe reading and atomic writing of the user's files.
#include "core/files/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>


// Opens, reads and replaces regular files through POSIX calls, and turns failures into short
// phrases for a person to read. A write goes through a FileWriter: WriterOpen normally makes a
// temporary file beside the target, WriterWrite and WriterWriteAt fill it, and WriterCommit
// flushes it and moves it to the target's name. An existing file that cannot be replaced this way
// is overwritten in place, its old contents held in memory for putting back. The writer keeps its
// first failure and ignores later writes, so a caller may wait for the commit's outcome.
std::string ErrnoText(int error) { return std::strerror(error); }

// Regular files are not tested for and would get the last phrase, so callers check S_ISREG first.
static const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "is a directory";
    if (S_ISFIFO(mode)) return "is a FIFO";
    if (S_ISCHR(mode)) return "is a character device";
    if (S_ISBLK(mode)) return "is a block device";
    if (S_ISSOCK(mode)) return "is a socket";
    if (S_ISLNK(mode)) return "is a symbolic link";
    return "is a special file";
}

static std::string NotRegular(mode_t mode) { return std::string(KindOf(mode)) + ", not a regular file"; }

// Returns a descriptor the caller must close, or -1 with reason set. The kind is checked by name
// before the open and by descriptor after it, because the name can come to mean another file in
// between.
int OpenForAppending(const char* path, std::string& reason) {
    if (path == nullptr || path[0] == 0) {
        reason = "no file name";
        return -1;
    }
    // Said before the open: a FIFO without a reader fails with a puzzling
    // "No such device or address", and one with a reader must not be fed.
    struct stat st;
    // A failing stat is no error here: the file may not exist yet, and the open below creates it.
    if (stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
        reason = NotRegular(st.st_mode);
        return -1;
    }
    // O_NONBLOCK keeps the open from hanging on a FIFO that took the name since the check, and
    // O_NOCTTY keeps a terminal from becoming the controlling one.
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        reason = ErrnoText(errno);
        return -1;
    }
    // Mode 0 marks a failed fstat: it does not count as regular, and the branch below then takes
    // its text from errno instead of the file's kind.
    if (fstat(fd, &st) != 0) st.st_mode = 0;
    if (!S_ISREG(st.st_mode)) {
        reason = st.st_mode ? NotRegular(st.st_mode) : ErrnoText(errno);
        close(fd);
        return -1;
    }
    // Non-blocking mode was wanted for the open alone, so the descriptor is handed over without
    // it.
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// On success the caller owns fd, and size is the length at the time of opening. On failure fd is
// -1 and reason says why.
ReadableFile OpenForReading(const char* path, int64_t maxBytes, std::string& reason) {
    ReadableFile file = {-1, 0};
    if (path == nullptr || path[0] == 0) {
        reason = "no file name";
        return file;
    }
    // Opening a FIFO for reading would otherwise wait for a writer. With O_NONBLOCK it returns at
    // once and the kind check below refuses it.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        reason = ErrnoText(errno);
        return file;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        reason = ErrnoText(errno);
        close(fd);
        return file;
    }
    if (!S_ISREG(st.st_mode)) {
        reason = NotRegular(st.st_mode);
        close(fd);
        return file;
    }
    // The limit itself is allowed: with maxBytes 16, a file of 16 bytes passes and one of 17 gives
    // "is 17 bytes, more than the 16 it can hold".
    if (st.st_size > maxBytes) {
        reason = "is " + std::to_string(st.st_size) + " bytes, more than the " + std::to_string(maxBytes) +
                 " it can hold";
        close(fd);
        return file;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    file.fd = fd;
    file.size = st.st_size;
    return file;
}

// Loops because read may return fewer bytes than asked. With size 0 it succeeds without touching
// buffer, so the data pointer of an empty vector will do. After a failure the buffer may be partly
// filled.
bool ReadExactly(int fd, void* buffer, size_t size, std::string& reason) {
    uint8_t* p = static_cast<uint8_t*>(buffer);
    while (size > 0) {
        // Asks for at most 1 GiB at a time, so 3 GiB takes at least three calls.
        ssize_t n = read(fd, p, size > (1u << 30) ? (1u << 30) : size);
        // A signal came before any byte was read, so the same piece is asked for again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            reason = "cannot read: " + ErrnoText(errno);
            return false;
        }
        if (n == 0) {
            reason = "the file ended early (it shrank while being read)";
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void CloseFile(int fd) {
    if (fd >= 0) close(fd);
}

// Shared by the vector and string overloads. The length is fixed when the file is opened, so bytes
// appended later are not read. A failed read empties out, while a failed open or allocation leaves
// it as it was.
template <typename Bytes>
static bool ReadWhole(const char* path, int64_t maxBytes, Bytes& out, std::string& reason) {
    ReadableFile f = OpenForReading(path, maxBytes, reason);
    if (f.fd < 0) return false;
    try {
        out.resize(static_cast<size_t>(f.size));
    } catch (const std::bad_alloc&) {
        reason = "not enough memory for " + std::to_string(f.size) + " bytes";
        CloseFile(f.fd);
        return false;
    }
    bool ok = ReadExactly(f.fd, out.data(), out.size(), reason);
    CloseFile(f.fd);
    if (!ok) out.clear();
    return ok;
}

bool ReadWholeFile(const char* path, int64_t maxBytes, std::vector<uint8_t>& out, std::string& reason) {
    return ReadWhole(path, maxBytes, out, reason);
}

bool ReadWholeFile(const char* path, int64_t maxBytes, std::string& out, std::string& reason) {
    return ReadWhole(path, maxBytes, out, reason);
}

// INT64_MAX switches off the size limit, since a long file is welcome here and just cut: with
// maxBytes 4, a file of 10 bytes gives 4 and one of 3 gives 3.
bool ReadFileStart(const char* path, int64_t maxBytes, std::vector<uint8_t>& out, std::string& reason) {
    ReadableFile f = OpenForReading(path, INT64_MAX, reason);
    if (f.fd < 0) return false;
    out.resize(static_cast<size_t>(f.size < maxBytes ? f.size : maxBytes));
    bool ok = ReadExactly(f.fd, out.data(), out.size(), reason);
    CloseFile(f.fd);
    if (!ok) out.clear();
    return ok;
}

// "a/b" gives "a", "b" gives "." and "/b" gives "/", where cutting at the slash would leave an
// empty string.
static std::string DirectoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Follows links at the end of the path by hand, so that the later rename replaces the file linked
// to and not the link. The walk ends at the first name that is no link or does not exist, so a
// dangling link yields the name it points to.
std::string ResolveLinks(const char* path) {
    std::string p = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        char link[PATH_MAX];
        // readlink adds no terminating zero, so one byte is kept free for it.
        ssize_t n = readlink(p.c_str(), link, sizeof link - 1);
        if (n <= 0) return p;
        link[n] = 0;
        // A relative link counts from the directory holding the link: "/a/b" pointing to "c"
        // becomes "/a/c".
        if (link[0] == '/')
            p = link;
        else
            p = DirectoryOf(p) + "/" + link;
    }
    return p;  // a loop: opening it gives ELOOP
}

// The first failure wins, so errors that follow from it cannot hide the cause. An error of 0 means
// that stage is the whole message.
static void Fail(FileWriter& w, const std::string& stage, int error) {
    if (w.failed) return;
    w.failed = true;
    w.stage = stage;
    w.error = error;
}

// pwrite takes its offset as an argument, so the descriptor's own position plays no part. A
// failure may leave some of the bytes written.
static bool WriteAllAt(int fd, const uint8_t* p, size_t size, int64_t offset, int& error) {
    while (size > 0) {
        ssize_t n = pwrite(fd, p, size > (1u << 30) ? (1u << 30) : size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno. Treating it as a full disk gives a reason and
            // keeps the loop from spinning.
            error = n < 0 ? errno : ENOSPC;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

// The umask can be read only by setting it, so it is changed and put straight back. With a mask of
// 022 the result is 0644. WriterCommit needs this mode because mkostemp creates files as 0600.
static mode_t DefaultMode() {
    mode_t mask = umask(022);
    umask(mask);
    return 0666 & ~mask;
}

// Opens without truncating, since the old contents must be read into memory before the first
// write. The target's links are already resolved, so O_NOFOLLOW refuses one put there since.
static bool OpenInPlace(FileWriter& w) {
    int fd = open(w.target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        Fail(w, "cannot open it for writing", errno);
        return false;
    }
    // Stored before the checks, so that the caller's WriterAbandon closes it if one of them fails.
    w.fd = fd;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        Fail(w, "cannot open it for writing", errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        Fail(w, NotRegular(st.st_mode), 0);
        return false;
    }
    try {
        w.original.resize(static_cast<size_t>(st.st_size));
    } catch (const std::bad_alloc&) {
        Fail(w, "not enough memory to keep its old contents", 0);
        return false;
    }
    std::string reason;
    if (!ReadExactly(fd, w.original.data(), w.original.size(), reason)) {
        Fail(w, "cannot keep its old contents: " + reason, 0);
        return false;
    }
    // Set only once the old contents are complete. Until then WriterAbandon closes the file
    // without writing anything back.
    w.hadOriginal = true;
    w.inPlace = true;
    return true;
}

// The temporary sibling of target: "dir/.NAME.korvex-" and six letters or
// digits from mkostemp. A name too long for that keeps its first 100 bytes
// and a hash of the whole name in its place, so a temporary left by a
// killed write is still the target's own and is cleaned like the others.
static std::string TemporaryPrefix(const std::string& directory, const std::string& target) {
    std::string name = target.substr(target.rfind('/') == std::string::npos ? 0 : target.rfind('/') + 1);
    if (name.empty()) return directory + "/.korvex-";
    // A name of 200 bytes makes a temporary name of 1 + 200 + 8 + 6 = 215. A longer one shrinks to
    // 100 bytes, "~" and 16 hex digits, 117 in all.
    if (name.size() > 200) {
        uint64_t hash = 14695981039346656037ull;  // FNV-1a
        for (unsigned char c : name) hash = (hash ^ c) * 1099511628211ull;
        char tail[24];
        std::snprintf(tail, sizeof tail, "~%016llx", static_cast<unsigned long long>(hash));
        name = name.substr(0, 100) + tail;
    }
    return directory + "/." + name + ".korvex-";
}

// Accepts exactly six letters or digits: "a1B2c3" passes, "a1B2c" and "a1-2c3" do not. This spares
// files whose names merely begin like a temporary.
static bool IsTemporaryTail(const char* tail) {
    int n = 0;
    for (; tail[n]; ++n)
        if (!((tail[n] >= 'A' && tail[n] <= 'Z') || (tail[n] >= 'a' && tail[n] <= 'z') ||
              (tail[n] >= '0' && tail[n] <= '9')))
            return false;
    return n == 6;
}

// Removes what a killed write of the same target left: names of this
// target's pattern only, regular files (links are never followed), last
// written over a minute ago, and not locked by a live writer (each writer
// holds a lock on its temporary file until it is renamed or removed).
static void RemoveStaleTemporaries(const std::string& directory, const std::string& prefix) {
    const std::string own = prefix.substr(directory.size() + 1);
    // A prefix without a target name in it belongs to no particular target, so nothing is removed
    // for it.
    if (own == ".korvex-") return;
    DIR* d = opendir(directory.c_str());
    if (!d) return;
    const time_t now = time(nullptr);
    while (dirent* e = readdir(d)) {
        if (std::strncmp(e->d_name, own.c_str(), own.size()) != 0 || !IsTemporaryTail(e->d_name + own.size()))
            continue;
        const std::string path = directory + "/" + e->d_name;
        struct stat before;
        // A file last written at second 1000 is left alone until 1060. The wait also covers a
        // writer that has created its temporary but not yet locked it.
        if (lstat(path.c_str(), &before) != 0 || !S_ISREG(before.st_mode) || before.st_mtime + 60 > now) continue;
        int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) continue;
        struct stat opened;
        // Device and inode must match what lstat saw, so the file locked is the one whose age was
        // checked. The lock attempt does not wait: failure means a live writer, and the file
        // stays. Closing fd drops the lock again.
        if (fstat(fd, &opened) == 0 && opened.st_dev == before.st_dev && opened.st_ino == before.st_ino &&
            S_ISREG(opened.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlink(path.c_str());
        close(fd);
    }
    closedir(d);
}

// The temporary beside w.target, stale ones of the same target removed
// first. Without one, a file that exists is written in place (not
// atomically); a new one cannot be made.
static bool OpenTemporary(FileWriter& w, bool targetExists) {
    std::string directory = DirectoryOf(w.target);
    const std::string prefix = TemporaryPrefix(directory, w.target);
    RemoveStaleTemporaries(directory, prefix);
    std::string temporary = prefix + "XXXXXX";
    // mkostemp writes the chosen letters into its argument, so it needs a writable copy with a
    // terminating zero.
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back(0);
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) {
        // Held until the file is renamed or removed: it tells a later
        // writer of the same target that this write is alive.
        flock(fd, LOCK_EX | LOCK_NB);
        w.fd = fd;
        w.temporary = name.data();
        return true;
    }
    // Saved at once, because later calls may change errno.
    int error = errno;
    if (!targetExists) {
        Fail(w, "cannot create it", error);
        return false;
    }
    // The reason is kept even if the write succeeds: WriterCommit hands it on to explain why the
    // file was not replaced atomically.
    w.notAtomic = "cannot create a temporary file in " + directory + ": " + ErrnoText(error);
    if (!OpenInPlace(w)) {
        WriterAbandon(w);
        return false;
    }
    return true;
}

// The complete temporary takes a name nothing holds: a hard link fails on a
// name taken meanwhile; where the file system has none, the name is checked
// just before the rename.
static bool PlaceExclusive(FileWriter& w) {
    // After the link both names mean the same complete file, and removing the temporary name
    // leaves just the target.
    if (link(w.temporary.c_str(), w.target.c_str()) == 0) {
        unlink(w.temporary.c_str());
        return true;
    }
    int error = errno;
    struct stat st;
    // EEXIST is final. Other errors may only mean that hard links are not possible here, so rename
    // is tried, after a check because rename would silently replace an existing file.
    if (error != EEXIST) {
        if (lstat(w.target.c_str(), &st) == 0)
            error = EEXIST;
        else if (rename(w.temporary.c_str(), w.target.c_str()) == 0)
            return true;
        else
            error = errno;
    }
    Fail(w, "cannot create it", error);
    return false;
}

// Exclusive mode refuses any name already present, even a dangling link, while the other mode
// follows links and replaces the file. On false the failure is in w and no descriptor stays open.
// After true, WriterCommit or WriterAbandon ends the write.
bool WriterOpen(FileWriter& w, const char* path, WriteMode mode) {
    w = FileWriter();
    if (path == nullptr || path[0] == 0) {
        Fail(w, "no file name", 0);
        return false;
    }
    struct stat st;
    if (mode == WriteMode::Exclusive) {
        w.exclusive = true;
        w.target = path;
        // ENOENT is the answer hoped for here: a successful lstat is turned into EEXIST, and other
        // errors are reported as they are.
        int error = lstat(path, &st) == 0 ? EEXIST : errno;
        if (error != ENOENT) {
            Fail(w, "cannot create it", error);
            return false;
        }
        w.mode = DefaultMode();
        return OpenTemporary(w, false);
    }
    w.target = ResolveLinks(path);
    bool exists = lstat(w.target.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) {
        Fail(w, "cannot reach it", errno);
        return false;
    }
    if (exists && !S_ISREG(st.st_mode)) {
        Fail(w, NotRegular(st.st_mode), 0);
        return false;
    }
    // Keeps the old file's permission, set-id and sticky bits without its type: 0100644 becomes
    // 0644.
    w.mode = exists ? (st.st_mode & 07777) : DefaultMode();
    // A rename would give this name a new inode and leave the other names with the old contents,
    // so the shared inode itself is rewritten.
    if (exists && st.st_nlink > 1) {
        w.notAtomic = "it has other hard links, which must keep seeing its contents";
        if (!OpenInPlace(w)) {
            WriterAbandon(w);
            return false;
        }
        return true;
    }
    return OpenTemporary(w, exists);
}

// Appends at w.written, the furthest end reached so far, and not after the latest WriterWriteAt.
void WriterWrite(FileWriter& w, const void* data, size_t size) {
    if (w.failed || w.fd < 0 || size == 0) return;
    int error = 0;
    if (!WriteAllAt(w.fd, static_cast<const uint8_t*>(data), size, w.written, error)) {
        Fail(w, "cannot write", error);
        return;
    }
    w.written += static_cast<int64_t>(size);
}

void WriterWriteAt(FileWriter& w, int64_t offset, const void* data, size_t size) {
    if (w.failed || w.fd < 0 || size == 0) return;
    int error = 0;
    if (!WriteAllAt(w.fd, static_cast<const uint8_t*>(data), size, offset, error)) {
        Fail(w, "cannot write", error);
        return;
    }
    // Only a write past the end moves it: with 100 bytes written, 4 bytes at offset 0 leave 100,
    // and 4 at offset 98 make it 102.
    if (offset + static_cast<int64_t>(size) > w.written) w.written = offset + static_cast<int64_t>(size);
}

static std::string StageText(const FileWriter& w) {
    if (w.error == 0) return w.stage;
    return w.stage + ": " + ErrnoText(w.error);
}

// Puts the old contents back into a file written in place.
static bool RestoreOriginal(FileWriter& w) {
    int error = 0;
    // Contents go back first, then the cut removes whatever the new data had added beyond the old
    // length, and the flush comes last.
    return WriteAllAt(w.fd, w.original.data(), w.original.size(), 0, error) &&
           ftruncate(w.fd, static_cast<off_t>(w.original.size())) == 0 && fsync(w.fd) == 0;
}

// Ends a write without putting new contents in place. The descriptor and temporary name are
// cleared, so calling it again does nothing more. A failed restore is added to stage, where
// WriterOutcome picks it up.
void WriterAbandon(FileWriter& w) {
    if (w.fd >= 0) {
        if (w.inPlace && w.hadOriginal && !RestoreOriginal(w))
            w.stage += " (and its old contents could not be written back)";
        close(w.fd);
        w.fd = -1;
    }
    if (!w.temporary.empty()) unlink(w.temporary.c_str());
    w.temporary.clear();
    w.original.clear();
    w.original.shrink_to_fit();
}

// Describes a failure whatever the state of w, so it is for failed writers only. Success is
// reported by WriterCommit.
WriteOutcome WriterOutcome(const FileWriter& w) {
    WriteOutcome outcome;
    outcome.ok = false;
    outcome.atomic = false;
    outcome.target = w.target;
    outcome.reason = StageText(w);
    return outcome;
}

// A rename is recorded in the directory, so flushing the file alone does not make its new name
// last through a crash.
static void SyncDirectory(const std::string& file) {
    int fd = open(DirectoryOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);  // not every file system syncs directories; the rename is done either way
    close(fd);
}

// The order matters: permissions and flush, then close, then the move, so that the target's name
// never stands for a half-written temporary. Failures on the way go through WriterAbandon, which
// removes the temporary.
WriteOutcome WriterCommit(FileWriter& w) {
    if (!w.failed && w.fd >= 0) {
        if (w.inPlace) {
            // The file was not truncated on opening: 60 new bytes over 100 old ones would leave 40
            // old bytes at the end without this cut.
            if (ftruncate(w.fd, static_cast<off_t>(w.written)) != 0) Fail(w, "cannot write", errno);
        } else if (fchmod(w.fd, w.mode) != 0) {
            Fail(w, "cannot set its permissions", errno);
        }
        if (!w.failed && fsync(w.fd) != 0) Fail(w, "cannot flush it to disk", errno);
    }
    if (w.failed || w.fd < 0) {
        if (w.fd < 0 && !w.failed) Fail(w, "not open", 0);
        bool wasInPlace = w.inPlace && w.hadOriginal;
        WriterAbandon(w);
        WriteOutcome outcome = WriterOutcome(w);
        // Looks for the words WriterAbandon adds when restoring fails, so the two texts must be
        // changed together.
        if (wasInPlace && outcome.reason.find("could not be written back") == std::string::npos)
            outcome.reason += " (its old contents were written back)";
        return outcome;
    }
    int fd = w.fd;
    // Cleared before the close, so that WriterAbandon cannot close the same number a second time.
    w.fd = -1;
    if (close(fd) != 0) {
        Fail(w, "cannot write", errno);
        WriterAbandon(w);
        return WriterOutcome(w);
    }
    if (!w.temporary.empty() && w.exclusive) {
        if (!PlaceExclusive(w)) {
            WriterAbandon(w);
            return WriterOutcome(w);
        }
        w.temporary.clear();
    } else if (!w.temporary.empty()) {
        if (rename(w.temporary.c_str(), w.target.c_str()) != 0) {
            Fail(w, "cannot put the new file in place", errno);
            WriterAbandon(w);
            return WriterOutcome(w);
        }
        // The temporary name is gone, and clearing it leaves a later WriterAbandon nothing to
        // unlink.
        w.temporary.clear();
    }
    if (!w.inPlace) SyncDirectory(w.target);
    WriteOutcome outcome;
    outcome.ok = true;
    outcome.atomic = !w.inPlace;
    outcome.target = w.target;
    outcome.reason = w.inPlace ? w.notAtomic : std::string();
    w.original.clear();
    w.original.shrink_to_fit();
    return outcome;
}

// WriterWrite's result needs no check, since WriterCommit reports a failure kept in w.
WriteOutcome WriteWholeFile(const char* path, const void* data, size_t size, WriteMode mode) {
    FileWriter w;
    if (!WriterOpen(w, path, mode)) return WriterOutcome(w);
    WriterWrite(w, data, size);
    return WriterCommit(w);
}

std::string OutcomeText(const WriteOutcome& outcome) {
    if (outcome.ok && outcome.atomic)
        return "wrote " + outcome.target + (outcome.reason.empty() ? "" : ": " + outcome.reason);
    if (outcome.ok) return "wrote " + outcome.target + " in place, not atomically: " + outcome.reason;
    return "could not write " + outcome.target + ": " + outcome.reason;
}

// Uses lstat, so a link is stamped itself and not the file it points to. A null path or a failing
// lstat gives a stamp with exists false.
FileStamp StampFile(const char* path) {
    FileStamp s = {};
    struct stat st;
    if (path == nullptr || lstat(path, &st) != 0) return s;
    s.exists = true;
    s.regular = S_ISREG(st.st_mode);
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    // Seconds and nanoseconds are joined into one number: 2 s and 5 ns give 2000000005.
    s.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.ctimeNs = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

// Two absent files count as the same. The inode shows a replacement by rename, and the change time
// shows an edit whose modification time was set back.
bool SameStamp(const FileStamp& a, const FileStamp& b) {
    if (a.exists != b.exists) return false;
    if (!a.exists) return true;
    return a.regular == b.regular && a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.mtimeNs == b.mtimeNs && a.ctimeNs == b.ctimeNs;
}

namespace {
// The process holding a flock on the file (device, inode), from
// /proc/locks: "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; 0 when
// not found.
long FlockHolder(dev_t device, ino_t inode) {
    FILE* f = std::fopen("/proc/locks", "re");
    if (!f) return 0;
    char line[256];
    long found = 0;
    while (!found && std::fgets(line, sizeof line, f)) {
        char kind[16], mode[16], access[16];
        long pid = 0;
        unsigned devMajor = 0, devMinor = 0;
        unsigned long long node = 0;
        // Device numbers are read as hexadecimal and the inode as decimal. A line for a waiting
        // process has "->" before the kind, which shifts the fields, so fewer than seven match and
        // it is skipped.
        if (std::sscanf(line, "%*[^:]: %15s %15s %15s %ld %x:%x:%llu", kind, mode, access, &pid, &devMajor, &devMinor,
                        &node) != 7)
            continue;
        if (std::strcmp(kind, "FLOCK") == 0 && node == inode && devMajor == major(device) &&
            devMinor == minor(device))
            found = pid;
    }
    std::fclose(f);
    return found;
}
}  // namespace

// Never waits for another holder. On success the caller owns lock.fd and gives it to UnlockFile;
// on failure holder says why.
FileLock LockFile(const char* path) {
    FileLock lock;
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            lock.holder = ErrnoText(errno);
            return lock;
        }
        struct stat held;
        if (fstat(fd, &held) != 0) {
            lock.holder = ErrnoText(errno);
            close(fd);
            return lock;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            int error = errno;
            close(fd);
            // EWOULDBLOCK means that someone else holds the lock. Other errors mean that locking
            // itself failed, so no holder is looked for.
            if (error != EWOULDBLOCK) {
                lock.holder = "cannot be locked: " + ErrnoText(error);
                return lock;
            }
            long pid = FlockHolder(held.st_dev, held.st_ino);
            lock.holder = pid > 0 ? "locked by process " + std::to_string(pid) : "locked by another process";
            return lock;
        }
        // The name may have moved on to a new file while we waited for the
        // lock (a writer's rename): lock that one instead.
        struct stat now;
        if (stat(path, &now) == 0 && now.st_dev == held.st_dev && now.st_ino == held.st_ino) {
            lock.fd = fd;
            lock.holder.clear();
            return lock;
        }
        // Closing drops the lock on the replaced file, and the next attempt opens whatever the
        // name means by then.
        close(fd);
    }
    lock.holder = "replaced again and again while being locked";
    return lock;
}

// Closing the descriptor releases the flock, and -1 makes a second call harmless.
void UnlockFile(FileLock& lock) {
    if (lock.fd >= 0) close(lock.fd);
    lock.fd = -1;
}

// The name is free only at the moment of the check, so the caller must still create it
// exclusively. lstat makes a dangling link count as taken.
std::string FreeSiblingName(const std::string& path) {
    for (int n = 1;; ++n) {
        std::string name = SiblingName(path, n);
        struct stat st;
        if (lstat(name.c_str(), &st) != 0 && errno == ENOENT) return name;
        if (n > 100000) return name;  // the exclusive creation then says why
    }
}

// "a/b.txt" gives "a/b-korvex.txt" for n 1 and "a/b-korvex3.txt" for n 3. "a/.cfg" gives
// "a/.cfg-korvex", and in "a.d/file" the dot belongs to the directory, so the result is
// "a.d/file-korvex".
std::string SiblingName(const std::string& path, int n) {
    size_t slash = path.rfind('/');
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot <= nameStart) dot = path.size();  // no extension, or a dot file
    std::string suffix = n <= 1 ? "-korvex" : "-korvex" + std::to_string(n);
    return path.substr(0, dot) + suffix + path.substr(dot);
}

std::string ReadProblemText(const char* path, const std::string& reason) {
    return std::string("could not read ") + path + ": " + reason + "; the defaults are used";
}

// A missing file is passed over in silence, as is a dangling link, because stat follows it.
void ReportReadProblem(const FileReports& to, const char* path, const std::string& reason) {
    if (path == nullptr || path[0] == 0 || !to.read) return;
    struct stat st;
    if (stat(path, &st) != 0 && errno == ENOENT) return;
    to.read(to.context, ReadProblemText(path, reason));
}

// With into given, the outcome goes there and to.write is not called. Otherwise a plain atomic
// success stays silent, and a failure, an in-place write or a note is reported.
bool ReportOutcome(const FileReports& to, const WriteOutcome& outcome, WriteOutcome* into) {
    if (into) {
        *into = outcome;
    } else if ((!outcome.ok || !outcome.atomic || !outcome.reason.empty()) && to.write) {
        to.write(to.context, outcome);
    }
    return outcome.ok;
}

// A note joins successes only, after "; " if there is a reason already, so a failure keeps its own
// reason alone.
WriteOutcome WithNote(WriteOutcome outcome, const std::string& note) {
    if (!outcome.ok || note.empty()) return outcome;
    outcome.reason = outcome.reason.empty() ? note : outcome.reason + "; " + note;
    return outcome;
}
