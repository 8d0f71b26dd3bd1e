// Safe reading and atomic writing: refused inputs, what a replaced file keeps,
// the in-place fallback, a full disk and a write killed half way.
#include "core/files/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Owns a fresh directory for one test and removes the whole tree when it goes out of scope. Keep
// one object per directory: a copy would delete the same path as it is destroyed.
struct TempDir {
    std::string path;
    TempDir() {
        // A writable array, since mkdtemp overwrites the six X characters in place.
        char name[] = "/tmp/korvex-files-XXXXXX";
        path = mkdtemp(name);
        // mkdtemp makes the directory with mode 0700; others need search permission here so that a
        // child running as "nobody" can reach the files inside.
        chmod(path.c_str(), 0755);
    }
    ~TempDir() {
        chmod(path.c_str(), 0755);
        // Tests leave directories such as "locked" at 0555, and an owner without root could not
        // delete their entries until the write bit is back.
        std::string command = "chmod -R u+rwx '" + path + "' 2>/dev/null; rm -rf '" + path + "'";
        if (std::system(command.c_str()) != 0) std::perror("rm");
    }
    // Lets tests write dir / "name". The slash binds tighter than +, so "text " + dir / "name"
    // builds the path first and then joins the strings.
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// The stream is a temporary, destroyed at the end of the statement, so the bytes are flushed and
// the file closed before the caller goes on. An existing file is truncated and rewritten in place,
// not replaced.
void Put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened gives an empty string, the same as an empty file, so tests that
// must tell the two apart use access or Names.
std::string Get(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Names in the directory, to see that no temporary file is left behind.
std::vector<std::string> Names(const std::string& directory) {
    std::vector<std::string> names;
    if (DIR* d = opendir(directory.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        closedir(d);
    }
    // readdir returns entries in no set order; sorting lets the result be compared with a literal
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

// Follows links and keeps the permission bits with setuid, setgid and sticky. A path that cannot
// be examined gives 0.
mode_t ModeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Uses lstat, so a dangling link still counts as a link.
bool IsLink(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Runs body as the unprivileged user "nobody" in a child; its exit status.
template <typename Body>
int AsNobody(Body body) {
    pid_t pid = fork();
    if (pid == 0) {
        // The group has to go first: once the user id is no longer root, the process may not
        // change its group. Exit status 99 marks a failed switch, so bodies should return small
        // numbers of their own.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
        // _exit skips exit handlers and the destructors of the caller's objects; otherwise the
        // child's copy of TempDir could delete the directory the parent is still using.
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // 100 stands for a child that was ended by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST(SafeRead, RefusesWhatIsNotARegularFileOfAFittingSize) {
    TempDir dir;
    Put(dir / "small", "abcd");
    Put(dir / "big", std::string(100, 'x'));
    // Opening a FIFO for reading normally blocks until a writer comes, and none ever does here, so
    // a reader that simply opened it would hang the test.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    mkdir((dir / "directory").c_str(), 0755);
    ASSERT_EQ(symlink("small", (dir / "link").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (dir / "dangling").c_str()), 0);
    // One input with its expected result. The reason is matched as a substring, and is not looked
    // at when ok is true.
    struct Case {
        std::string path;
        bool ok;
        const char* reason;  // a part of the reason
    } cases[] = {
        {dir / "small", true, ""},
        {dir / "link", true, ""},  // a link the user names is followed
        {dir / "big", false, "is 100 bytes, more than the 64 it can hold"},
        {dir / "fifo", false, "is a FIFO, not a regular file"},  // and does not hang
        {dir / "directory", false, "is a directory, not a regular file"},
        {"/dev/zero", false, "is a character device, not a regular file"},
        {dir / "missing", false, "No such file or directory"},
        {dir / "dangling", false, "No such file or directory"},
        {"", false, "no file name"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        std::string reason;
        // The limit of 64 bytes lets the 4 bytes of "small" through and refuses the 100 of "big".
        bool ok = ReadWholeFile(c.path.c_str(), 64, bytes, reason);
        EXPECT_EQ(ok, c.ok) << c.path;
        // Both accepted cases, "small" and the link to it, lead to the same file, so one expected
        // content serves for both.
        if (c.ok)
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abcd") << c.path;
        else
            EXPECT_NE(reason.find(c.reason), std::string::npos) << c.path << ": " << reason;
    }
}

TEST(SafeRead, AnUnreadableFileSaysPermissionDenied) {
    TempDir dir;
    Put(dir / "secret", "abcd");
    chmod((dir / "secret").c_str(), 0);
    std::string path = dir / "secret";
    // Root reads a file of mode 0 regardless, so the read has to happen as another user. Status 1
    // means the read succeeded, 2 that it failed with some other reason.
    int status = AsNobody([&] {
        std::string bytes, reason;
        if (ReadWholeFile(path.c_str(), 64, bytes, reason)) return 1;
        return reason == "Permission denied" ? 0 : 2;
    });
    // Without root the switch of user is normally refused and the child reports 99, so the skip
    // comes before the status is judged.
    if (getuid() != 0) GTEST_SKIP() << "needs root to become another user";
    EXPECT_EQ(status, 0);
}

TEST(AtomicWrite, ReplacesTheFileWholeAndKeepsItsPermissions) {
    TempDir dir;
    Put(dir / "tape.k7", "old contents");
    // 0640 is neither the usual 0644 nor a temporary file's 0600, so finding it afterwards shows
    // that the mode was carried over from the old file.
    chmod((dir / "tape.k7").c_str(), 0640);
    WriteOutcome out = WriteWholeFile((dir / "tape.k7").c_str(), "new", 3);
    EXPECT_TRUE(out.ok) << out.reason;
    EXPECT_TRUE(out.atomic);
    EXPECT_EQ(Get(dir / "tape.k7"), "new");
    EXPECT_EQ(ModeOf(dir / "tape.k7"), 0640u);
    EXPECT_EQ(Names(dir.path), std::vector<std::string>{"tape.k7"});
}

TEST(AtomicWrite, ANewFileTakesTheUsualPermissions) {
    TempDir dir;
    // With this mask 0666 becomes 0666 & ~027 = 0640: the group loses write, others lose
    // everything.
    mode_t mask = umask(027);
    WriteOutcome out = WriteWholeFile((dir / "shot.png").c_str(), "png", 3);
    // The umask belongs to the whole process, so it is put back before any check and does not leak
    // into later tests.
    umask(mask);
    EXPECT_TRUE(out.ok) << out.reason;
    EXPECT_EQ(Get(dir / "shot.png"), "png");
    EXPECT_EQ(ModeOf(dir / "shot.png"), 0640u);  // 0666 less the umask, not mkstemp's 0600
}

TEST(AtomicWrite, ALinkHasItsTargetReplacedAndStaysALink) {
    TempDir dir;
    mkdir((dir / "real").c_str(), 0755);
    Put(dir / "real/game.tap", "old");
    // A relative link is resolved from the directory that holds the link, not from the working
    // directory, so out.target is expected as the path under dir.
    ASSERT_EQ(symlink("real/game.tap", (dir / "game.k7").c_str()), 0);
    ASSERT_EQ(symlink("real/new.k7", (dir / "dangling.k7").c_str()), 0);
    WriteOutcome out = WriteWholeFile((dir / "game.k7").c_str(), "recorded", 8);
    EXPECT_TRUE(out.ok) << out.reason;
    EXPECT_EQ(out.target, dir / "real/game.tap");
    EXPECT_TRUE(IsLink(dir / "game.k7"));
    EXPECT_EQ(Get(dir / "real/game.tap"), "recorded");
    // A dangling link the user chose creates its target.
    out = WriteWholeFile((dir / "dangling.k7").c_str(), "blank", 5);
    EXPECT_TRUE(out.ok) << out.reason;
    EXPECT_TRUE(IsLink(dir / "dangling.k7"));
    EXPECT_EQ(Get(dir / "real/new.k7"), "blank");
}

TEST(AtomicWrite, RefusesToReplaceWhatIsNotARegularFile) {
    TempDir dir;
    mkfifo((dir / "fifo").c_str(), 0644);
    mkdir((dir / "directory").c_str(), 0755);
    for (std::string name : {"fifo", "directory"}) {
        WriteOutcome out = WriteWholeFile((dir / name).c_str(), "x", 1);
        EXPECT_FALSE(out.ok) << name;
        EXPECT_NE(out.reason.find("not a regular file"), std::string::npos) << out.reason;
    }
    // Here the parent directory is absent, so there is nowhere to put either a temporary file or
    // the final one.
    WriteOutcome out = WriteWholeFile((dir / "missing/file").c_str(), "x", 1);
    EXPECT_FALSE(out.ok);
    EXPECT_NE(OutcomeText(out).find("could not write " + dir / "missing/file"), std::string::npos)
        << OutcomeText(out);
    EXPECT_NE(out.reason.find("No such file or directory"), std::string::npos) << out.reason;
    // The refused FIFO and directory are still there, and none of the three attempts left a
    // temporary file.
    EXPECT_EQ(Names(dir.path), (std::vector<std::string>{"directory", "fifo"}));
}

TEST(AtomicWrite, AHardLinkedFileIsWrittenInPlaceAndSaysSo) {
    TempDir dir;
    Put(dir / "disk.sd", "old");
    ASSERT_EQ(link((dir / "disk.sd").c_str(), (dir / "other.sd").c_str()), 0);
    WriteOutcome out = WriteWholeFile((dir / "disk.sd").c_str(), "new contents", 12);
    EXPECT_TRUE(out.ok) << out.reason;
    // A rename would give disk.sd a new inode and leave other.sd with the old contents, parting
    // the two names. Writing in place keeps them together at the cost of atomicity.
    EXPECT_FALSE(out.atomic);
    EXPECT_NE(OutcomeText(out).find("not atomically: it has other hard links"), std::string::npos)
        << OutcomeText(out);
    EXPECT_EQ(Get(dir / "other.sd"), "new contents");  // both names still share the file
    // Shorter contents truncate the rest.
    out = WriteWholeFile((dir / "disk.sd").c_str(), "ab", 2);
    EXPECT_EQ(Get(dir / "other.sd"), "ab");
}

// The file itself may be written by everyone (0666) but its directory takes no new entries (0555),
// so a temporary file beside it is impossible while the old file can still be opened for writing.
TEST(AtomicWrite, AFileInADirectoryThatIsNotWritableIsWrittenInPlace) {
    TempDir dir;
    mkdir((dir / "locked").c_str(), 0755);
    std::string path = dir / "locked/korvex.ini";
    // The file must exist before the directory is locked, or a run without root could not create
    // it.
    Put(path, "old");
    chmod(path.c_str(), 0666);
    chmod((dir / "locked").c_str(), 0555);
    // Root would ignore the 0555 directory, so the write runs as "nobody". The returned number
    // tells which expectation failed first.
    int status = AsNobody([&] {
        WriteOutcome out = WriteWholeFile(path.c_str(), "new", 3);
        if (!out.ok || out.atomic) return 1;
        // The reason is also filled in on success when the write was not atomic; it then says why.
        if (out.reason.find("cannot create a temporary file in " + dir / "locked") == std::string::npos) return 2;
        // A new file there cannot be made at all.
        WriteOutcome fresh = WriteWholeFile((dir / "locked/new").c_str(), "x", 1);
        if (fresh.ok || fresh.reason.find("Permission denied") == std::string::npos) return 3;
        return 0;
    });
    if (getuid() != 0) GTEST_SKIP() << "needs root to become another user";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Get(path), "new");
}

TEST(AtomicWrite, AbandonedOrFailedWritesLeaveTheOldFile) {
    TempDir dir;
    Put(dir / "snap.mrx", "precious");
    FileWriter w;
    ASSERT_TRUE(WriterOpen(w, (dir / "snap.mrx").c_str()));
    WriterWrite(w, "half", 4);
    // Abandoning takes the place of the commit: the four bytes already written must not show under
    // the name, and the temporary file must go.
    WriterAbandon(w);
    EXPECT_EQ(Get(dir / "snap.mrx"), "precious");
    EXPECT_EQ(Names(dir.path), std::vector<std::string>{"snap.mrx"});
}

TEST(AtomicWrite, AHeaderCompletedAtTheEnd) {
    TempDir dir;
    FileWriter w;
    ASSERT_TRUE(WriterOpen(w, (dir / "sound.wav").c_str()));
    // Four placeholder bytes hold the room for a header whose final value is known only at the
    // end.
    WriterWrite(w, "....", 4);
    WriterWrite(w, "data", 4);
    // Overwrites bytes 0 to 3 before the commit. The result is still 8 bytes, "RIFF" and then
    // "data", so the late write neither shifts nor cuts what follows it.
    WriterWriteAt(w, 0, "RIFF", 4);
    WriteOutcome out = WriterCommit(w);
    EXPECT_TRUE(out.ok) << out.reason;
    EXPECT_EQ(Get(dir / "sound.wav"), "RIFFdata");
}

TEST(ExclusiveWrite, NeverTakesAnExistingName) {
    TempDir dir;
    Put(dir / "korvex01.bmp", "theirs");
    // The link points to a file that does not exist. Following it would create that file outside
    // the directory, so the name must count as taken even though its target is missing; the access
    // check below confirms that nothing was made there.
    ASSERT_EQ(symlink("/tmp/korvex-should-not-exist", (dir / "korvex02.bmp").c_str()), 0);
    mkfifo((dir / "korvex03.bmp").c_str(), 0644);
    for (std::string name : {"korvex01.bmp", "korvex02.bmp", "korvex03.bmp"}) {
        WriteOutcome out = WriteWholeFile((dir / name).c_str(), "mine", 4, WriteMode::Exclusive);
        EXPECT_FALSE(out.ok) << name;
        EXPECT_NE(out.reason.find("File exists"), std::string::npos) << out.reason;
    }
    EXPECT_EQ(Get(dir / "korvex01.bmp"), "theirs");
    EXPECT_TRUE(IsLink(dir / "korvex02.bmp"));
    EXPECT_NE(access("/tmp/korvex-should-not-exist", F_OK), 0);
    WriteOutcome out = WriteWholeFile((dir / "korvex04.bmp").c_str(), "mine", 4, WriteMode::Exclusive);
    EXPECT_TRUE(out.ok) << out.reason;
    EXPECT_EQ(Get(dir / "korvex04.bmp"), "mine");
}

TEST(FileNames, SiblingsForChangesThatMustNotOverwrite) {
    // The suffix goes before the last dot of the final path component, and number 1 adds no digit.
    // A dot in a directory ("/a.b/disk") or at the start of the name ("/a/.hidden") does not begin
    // an extension.
    EXPECT_EQ(SiblingName("/a/game.k7", 1), "/a/game-korvex.k7");
    EXPECT_EQ(SiblingName("/a/game.k7", 2), "/a/game-korvex2.k7");
    EXPECT_EQ(SiblingName("/a.b/disk", 1), "/a.b/disk-korvex");
    EXPECT_EQ(SiblingName("/a/.hidden", 3), "/a/.hidden-korvex3");
    EXPECT_EQ(SiblingName("game.tar.k7", 1), "game.tar-korvex.k7");
}

TEST(FileNames, AStampSeesAnotherProgramsWrite) {
    TempDir dir;
    Put(dir / "disk.sd", "1234");
    FileStamp before = StampFile((dir / "disk.sd").c_str());
    EXPECT_TRUE(before.exists && before.regular);
    EXPECT_TRUE(SameStamp(before, StampFile((dir / "disk.sd").c_str())));
    // One byte longer, so the stamps differ in size even if both writes fall within the same clock
    // tick.
    Put(dir / "disk.sd", "12345");
    EXPECT_FALSE(SameStamp(before, StampFile((dir / "disk.sd").c_str())));
    // Replaced by a link: the stamp is the link's own.
    FileStamp now = StampFile((dir / "disk.sd").c_str());
    unlink((dir / "disk.sd").c_str());
    // The link's target has the same five bytes as the replaced file, so a stamp that followed the
    // link would see equal contents and a regular file.
    Put(dir / "elsewhere", "12345");
    ASSERT_EQ(symlink("elsewhere", (dir / "disk.sd").c_str()), 0);
    FileStamp linked = StampFile((dir / "disk.sd").c_str());
    EXPECT_FALSE(linked.regular);
    EXPECT_FALSE(SameStamp(now, linked));
}

// The checks of a full disk, in a child with its own small tmpfs; returns
// the number of the first failed check, 0 when all pass.
int FullDiskChecks(const std::string& mountPoint) {
    // A mount namespace of its own keeps the tmpfs out of the rest of the system, and it
    // disappears when the child exits. Codes from 90 up mean the setup failed, not a check.
    if (unshare(CLONE_NEWNS) != 0) return 90;
    // Mounts may be shared between namespaces; without making them private the tmpfs could spread
    // back to the parent's.
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 91;
    if (mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=256k") != 0) return 92;
    std::string path = mountPoint + "/disk.sd";
    std::string old(100 * 1024, 'o');
    Put(path, old);
    // The old 100 KiB and the new 200 KiB need 300 KiB together, more than the 256 KiB available,
    // though the new contents alone would fit. The write can therefore only fail while the old
    // file is still kept.
    std::string big(200 * 1024, 'n');
    WriteOutcome out = WriteWholeFile(path.c_str(), big.data(), big.size());
    if (out.ok) return 1;
    if (out.reason.find("No space left on device") == std::string::npos) return 2;
    if (Get(path) != old) return 3;
    if (Names(mountPoint) != std::vector<std::string>{"disk.sd"}) return 4;
    // In place (a second hard link): the old contents are written back.
    if (link(path.c_str(), (mountPoint + "/other.sd").c_str()) != 0) return 8;
    // 300 KiB exceeds the whole disk, so the in-place write runs out of room even after reusing
    // the old file's space, and has to restore the old 100 KiB.
    std::string bigger(300 * 1024, 'n');
    out = WriteWholeFile(path.c_str(), bigger.data(), bigger.size());
    if (out.ok) return 5;
    if (out.reason.find("its old contents were written back") == std::string::npos) return 6;
    if (Get(path) != old) return 7;
    return 0;
}

// Sets a file's (or a link's own) modification time seconds ago.
void Age(const std::string& path, int seconds) {
    timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    // The first entry is the access time, the second the modification time; both get the same
    // value.
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST(AtomicWrite, StaleTemporaryFilesOfAKilledWriteOfTheSameTargetAreRemoved) {
    TempDir dir;
    const std::string target = dir / "game.k7";
    Put(target, "old");
    // A write killed after its temporary file was made.
    pid_t pid = fork();
    if (pid == 0) {
        FileWriter w;
        if (!WriterOpen(w, target.c_str())) _exit(1);
        WriterWrite(w, "half", 4);
        // SIGKILL cannot be caught, so no cleanup code runs and the temporary file stays. The
        // earlier _exit(1) ends normally instead, which the WIFSIGNALED check then reports.
        raise(SIGKILL);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::vector<std::string> names = Names(dir.path);
    ASSERT_EQ(names.size(), 2u);
    // Sorted, the temporary comes first, since '.' orders before 'g'.
    const std::string killed = names[0];
    ASSERT_EQ(killed.rfind(".game.k7.korvex-", 0), 0u) << killed;
    // Two minutes puts it past the one-minute age below which a temporary is left alone.
    Age(dir / killed, 120);

    Put(dir / "victim", "precious");
    // A leftover set up beside the target. Apart from the 5-second one, the kept entries are also
    // 120 seconds old, so it is their lock, type or name that has to save them and not their age.
    struct Entry {
        const char* name;
        char kind;     // 'f' file, 'l' link to victim, 'd' directory
        int age;       // seconds
        bool removed;  // by the next write of game.k7
    };
    const Entry entries[] = {
        {".game.k7.korvex-Ab12Cd", 'f', 120, true},
        {".game.k7.korvex-Ef34Gh", 'f', 5, false},    // a minute has not gone by
        {".game.k7.korvex-Ij56Kl", 'f', 120, false},  // held by a live write (locked below)
        {".game.k7.korvex-Mn78Op", 'l', 120, false},  // a link is not followed nor removed
        {".game.k7.korvex-Wx34Yz", 'd', 120, false},
        {".game.k7.korvex-Uv12", 'f', 120, false},    // not six letters
        {".game.k7.korvex-Uv12Qr.bak", 'f', 120, false},
        {".other.k7.korvex-Qr90St", 'f', 120, false},  // another target's
        {".korvex-Za56Bc", 'f', 120, false},           // names no target
    };
    for (const Entry& e : entries) {
        const std::string path = dir / e.name;
        if (e.kind == 'f') Put(path, "left");
        if (e.kind == 'l') { ASSERT_EQ(symlink((dir / "victim").c_str(), path.c_str()), 0); }
        if (e.kind == 'd') { ASSERT_EQ(mkdir(path.c_str(), 0755), 0); }
        // Done last, since creating the entry sets its time to now.
        Age(path, e.age);
    }
    // flock belongs to the open file description, so a lock taken here conflicts with one tried
    // through a separate open, even within the same process. Closing the descriptor drops it, so
    // it stays open until the write has returned.
    int live = open((dir / ".game.k7.korvex-Ij56Kl").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(live, 0);
    ASSERT_EQ(flock(live, LOCK_EX), 0);

    WriteOutcome out = WriteWholeFile(target.c_str(), "new", 3);
    close(live);
    ASSERT_TRUE(out.ok && out.atomic) << OutcomeText(out);
    EXPECT_EQ(Get(target), "new");
    EXPECT_EQ(Get(dir / "victim"), "precious");
    // The target and the victim remain, with the entries marked as kept: 2 + 8 = 10 names. The
    // killed write's own temporary is deliberately not among them.
    std::vector<std::string> expected = {"game.k7", "victim"};
    for (const Entry& e : entries)
        if (!e.removed) expected.push_back(e.name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(dir.path), expected);  // the killed write's file is gone too
}

// A write killed before its end leaves no partial file under the name, an
// exclusive one no file at all (its number stays free), and the next write
// of the same target removes the temporary it left, names of over 200
// bytes too; a neighbour sharing their first 150 bytes keeps its own.
TEST(AtomicWrite, AKilledWriteLeavesNoPartialFileAndItsTemporaryIsCleanedLater) {
    const std::string longName = std::string(210, 'n') + ".k7";
    // Both long names are 150 + 60 + 3 = 213 bytes and differ only from byte 151 on, so a
    // temporary that identified its target by a shortened name alone could be taken for the
    // neighbour's.
    const std::string neighbour = std::string(150, 'n') + std::string(60, 'm') + ".k7";
    struct Case {
        std::string name;
        WriteMode mode;
        bool existed;
    };
    const Case cases[] = {
        {"game.k7", WriteMode::Replace, true},
        {"korvex01.mrx", WriteMode::Exclusive, false},
        {longName, WriteMode::Replace, true},
        {longName, WriteMode::Exclusive, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 20) + (c.mode == WriteMode::Exclusive ? " exclusive" : " replace"));
        // Made anew for each case, so names and leftovers do not carry over.
        TempDir dir;
        const std::string target = dir / c.name;
        if (c.existed) Put(target, "old");
        // The neighbour's killed write first, so its temporary is known.
        std::string neighbourTemporary;
        for (const std::string& name : {neighbour, c.name}) {
            // The names from before the write; whatever appears after it is the temporary of the
            // killed child.
            std::vector<std::string> before = Names(dir.path);
            pid_t pid = fork();
            if (pid == 0) {
                FileWriter w;
                if (!WriterOpen(w, (dir / name).c_str(), c.mode)) _exit(1);
                WriterWrite(w, "half", 4);
                raise(SIGKILL);
            }
            int status = 0;
            waitpid(pid, &status, 0);
            ASSERT_TRUE(WIFSIGNALED(status)) << "the write could not start";
            for (const std::string& n : Names(dir.path)) {
                if (std::find(before.begin(), before.end(), n) != before.end()) continue;
                // A file name may have at most 255 bytes on the usual Linux file systems, and the
                // temporary's name has to fit as well.
                EXPECT_LT(n.size(), 255u) << n;
                // Aged at once, so the neighbour's temporary is already old enough to be removed
                // when the second write starts, and must survive that one too.
                Age(dir / n, 120);
                if (name == neighbour) neighbourTemporary = n;
            }
        }
        ASSERT_FALSE(neighbourTemporary.empty());
        ASSERT_EQ(Names(dir.path).size(), c.existed ? 3u : 2u);  // two temporaries, and the old file
        if (c.existed)
            EXPECT_EQ(Get(target), "old");
        else
            EXPECT_EQ(access(target.c_str(), F_OK), -1) << "a partial file took the name";

        WriteOutcome out = WriteWholeFile(target.c_str(), "new", 3, c.mode);
        ASSERT_TRUE(out.ok && out.atomic) << OutcomeText(out);
        EXPECT_EQ(Get(target), "new");
        // The target's own temporary is gone, while the neighbour's, just as old, is kept.
        std::vector<std::string> expected = {c.name, neighbourTemporary};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Names(dir.path), expected) << "the killed write's temporary is still there";
    }
}

TEST(AtomicWrite, AFullDiskKeepsTheOldFileByteForByte) {
    if (getuid() != 0) GTEST_SKIP() << "a full disk needs root to mount a small tmpfs";
    TempDir dir;
    std::string mountPoint = dir / "small";
    mkdir(mountPoint.c_str(), 0755);
    pid_t pid = fork();
    // The child leaves through _exit, so its copy of TempDir does not remove the directory under
    // the parent.
    if (pid == 0) _exit(FullDiskChecks(mountPoint));
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // A container may refuse namespaces or mounts even to root; that is a skip, not a failure.
    if (WEXITSTATUS(status) >= 90) GTEST_SKIP() << "cannot mount a tmpfs here (" << WEXITSTATUS(status) << ")";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed check " << WEXITSTATUS(status);
}

// Killed at several moments of a 24 MB write, the file is always either the
// old one or the new one, whole.
TEST(AtomicWrite, AKilledWriteLeavesTheOldOrTheNewFileWhole) {
    TempDir dir;
    const size_t size = 24u << 20;
    std::string path = dir / "disk.sd";
    // The old file is all 'o' and the new one all 'n', at the same size, so a single foreign byte
    // betrays a mixture. It is written once: after some round has completed a write, later rounds
    // start from 'n'.
    Put(path, std::string(size, 'o'));
    int sawOld = 0, sawNew = 0;
    for (int delayUs : {0, 2000, 8000, 30000, 100000, 400000}) {
        pid_t pid = fork();
        if (pid == 0) {
            std::string fresh(size, 'n');
            // Writes without end, so the longer delays strike during some write however fast the
            // disk is. With a delay of 0 the child may die before its first.
            for (;;) WriteWholeFile(path.c_str(), fresh.data(), fresh.size());
        }
        usleep(static_cast<useconds_t>(delayUs));
        kill(pid, SIGKILL);
        // Waits until the child is really gone, so that nothing is still writing when the file is
        // read.
        waitpid(pid, nullptr, 0);
        std::string now = Get(path);
        // Also guards the next line, which reads the first byte and needs a file that is not
        // empty.
        ASSERT_EQ(now.size(), size) << "after " << delayUs << " us";
        char first = now[0];
        EXPECT_TRUE(first == 'o' || first == 'n');
        EXPECT_EQ(now.find_first_not_of(first), std::string::npos) << "mixed file after " << delayUs << " us";
        (first == 'o' ? sawOld : sawNew)++;
    }
    EXPECT_GT(sawOld + sawNew, 0);
}

}  // namespace
