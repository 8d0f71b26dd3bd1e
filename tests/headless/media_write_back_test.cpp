// End-to-end tests of what the runner does with the files behind its media:
// a changed tape or disk goes back to its file at every way out (the end, a
// rewind check, a signal), never over a file another program changed meanwhile
// or one a snapshot names, and never while another run holds it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The BASIC lines typed, then LPRINT 1: the printer file appearing says the
// machine got that far.
std::string Typed(const std::string& lines) { return "--type '" + lines + "LPRINT 1\\r' "; }
const char* const kDisk = "--sd-interface --ram 48 --sd r.sd --sd-writable ";

// Every test gets its own scratch directory. Start() launches a runner and returns at once, Wait()
// turns its end into one number, and Run() does both for tests that need nothing to happen in
// between.
class HeadlessWriteBack : public ::testing::Test {
protected:
    // Must stay declared before dir: members are initialized in declaration order, and dir copies
    // its path.
    TempDir scratch;
    const fs::path dir = scratch.path;

    // The runner started in dir (or where), its output in dir's NAME.out and
    // NAME.err.
    std::string limits;  // shell commands run before the runner, as `ulimit -f N; `

    // Does not wait, so each pid returned has to go to Wait() once. Runs that overlap need
    // different names, or they would write over each other's output. where changes only the start
    // directory; the output files stay in dir.
    pid_t Start(const std::string& arguments, const std::string& name = "run", const fs::path& where = {}) {
        const fs::path at = where.empty() ? dir : where;
        // exec makes the runner replace the shell, so the pid returned is the runner's own:
        // signals reach it directly, and it is the pid to expect in a lock message. The limits
        // come before it because the runner inherits them from the shell. The paths stand in
        // single quotes and so must not contain one.
        std::string command = "cd '" + at.string() + "' && " + limits + "exec '" HEADLESS_BINARY "' --no-settings " +
                              arguments +
                              " > '" + (dir / (name + ".out")).string() + "' 2> '" + (dir / (name + ".err")).string() +
                              "' < /dev/null";
        pid_t pid = fork();
        if (pid == 0) {
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            // Reached only if the shell could not be started. _exit skips the exit handlers and
            // buffered output the child copied from the test process.
            _exit(127);
        }
        return pid;
    }
    // Its exit status, or 128 + the signal that ended it.
    static int Wait(pid_t pid) {
        int raw = 0;
        // -1 is a status that no test here expects, so a failed wait shows up as a mismatch.
        if (waitpid(pid, &raw, 0) != pid) return -1;
        // A runner killed by SIGTERM (15) and one that exits with 143 by itself give the same
        // result here, 128 + 15 = 143.
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    }
    // Each call replaces run.out and run.err, so read them before the next one.
    int Run(const std::string& arguments, const fs::path& where = {}) { return Wait(Start(arguments, "run", where)); }
    std::string Err(const std::string& name = "run") { return ReadFile(dir / (name + ".err")); }

    // Waits for the machine's sign of life: a file that is not empty.
    static bool AppearsNotEmpty(const fs::path& file) {
        // The steady clock keeps the limit at two minutes even if the system time is changed.
        const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < cap) {
            std::error_code error;
            // For a missing file file_size returns the largest value of its type, which is also
            // above 0; the check of error is what keeps that from counting as a sign of life.
            if (fs::file_size(file, error) > 0 && !error) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // Starts a runner of its own under the name "run", so a later Err() tells of the listing and
    // no longer of the run before it. It uses EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    std::string List(const std::string& disk) {
        EXPECT_EQ(Run("--sd-list " + disk), 0);
        return ReadFile(dir / "run.out");
    }
    // A failed ASSERT leaves this function only, not the test that called it.
    void NewDisk(const std::string& name) { ASSERT_EQ(Run("--sd-new " + name), 0) << Err(); }
};

}  // namespace

TEST_F(HeadlessWriteBack, RewindCheckLeavesTheTapeItsFile) {
    // Going back and replaying keeps the tape's file: the CSAVE reaches it
    // as it does without the check.
    const std::string typed = "--type '10 PRINT 1\\rCSAVE \"RW\"\\r' --seconds 5 ";
    WriteFile(dir / "plain.k7", "");
    ASSERT_EQ(Run(typed + "--tape plain.k7 --tape-writable"), 0) << Err();
    const std::string saved = ReadFile(dir / "plain.k7");
    // Without this, two tapes that both stayed empty would pass as equal below.
    ASSERT_FALSE(saved.empty());

    WriteFile(dir / "rw.k7", "");
    ASSERT_EQ(Run(typed + "--tape rw.k7 --tape-writable --rewind-check 2"), 0) << Err();
    EXPECT_EQ(ReadFile(dir / "rw.k7"), saved);
    EXPECT_EQ(Err(), "");
}

// A first run saves and stays alive while a second one asks for the same medium. The second must
// be refused before its machine starts, and only the first run's save may be on the medium
// afterwards.
TEST_F(HeadlessWriteBack, AWritableMediumIsNeverSharedByTwoRuns) {
    NewDisk("r.sd");
    WriteFile(dir / "t.k7", "");
    struct Case {
        const char* medium;
        const char* option;
        const char* save;
    };
    // option is the text expected at the start of the refusal, which names the medium without its
    // writable switch.
    const Case cases[] = {
        {kDisk, "--sd r.sd", "DSAVE \"FIRST\"\\r"},
        {"--tape t.k7 --tape-writable ", "--tape t.k7", "CSAVE \"FIRST\"\\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        // The file of the case before would otherwise end the wait below at once, before this run
        // had saved.
        fs::remove(dir / "first.txt");
        // The first run holds the medium until it is told to stop.
        pid_t first = Start(std::string(c.medium) + Typed(std::string("10 REM 1\\r") + c.save) +
                                "--printer first.txt --realtime --seconds 600",
                            "first");
        // The LPRINT is typed after the save, so output here means that the save command has been
        // gone through and the run is holding the medium.
        ASSERT_TRUE(AppearsNotEmpty(dir / "first.txt"));
        // Both saves are typed so that the same line serves the disk case and the tape case.
        int second = Run(std::string(c.medium) + Typed("10 REM 2\\rDSAVE \"SECOND\"\\rCSAVE \"SECOND\"\\r") +
                         "--printer second.txt --settle 10");
        EXPECT_EQ(second, 2);
        EXPECT_NE(Err().find(std::string(c.option) + ": locked by process " + std::to_string(first)),
                  std::string::npos)
            << Err();
        EXPECT_FALSE(fs::exists(dir / "second.txt"));  // refused before it ran
        // With --realtime --seconds 600 the first run would otherwise go on for ten minutes.
        kill(first, SIGTERM);
        EXPECT_EQ(Wait(first), 143) << Err("first");
    }
    const std::string disk = List("r.sd");
    EXPECT_NE(disk.find("FIRST"), std::string::npos) << disk;
    EXPECT_EQ(disk.find("SECOND"), std::string::npos) << disk;
    EXPECT_NE(ReadFile(dir / "t.k7").find("FIRST"), std::string::npos);
    // Released at the end: the next run has it.
    EXPECT_EQ(Run(std::string(kDisk) + "--frames 1"), 0) << Err();
}

// The order in which the two runs reach the disk is left to chance, hence ten trials, each with a
// new disk.
TEST_F(HeadlessWriteBack, TwoRunsStartedTogetherNeverLoseASave) {
    // Whichever order they take: a run that ends with 0 has its file on the
    // disk, the other one waited for nothing and was refused with status 2.
    for (int trial = 0; trial < 10; ++trial) {
        SCOPED_TRACE(trial);
        for (const char* file : {"r.sd", "FIRST.txt", "SECOND.txt"}) fs::remove(dir / file);
        NewDisk("r.sd");
        const char* const names[] = {"FIRST", "SECOND"};
        pid_t runs[2];
        // Both are started before either is waited for. Each run's name also names its output
        // files, so the two error texts stay apart.
        for (int k = 0; k < 2; ++k)
            runs[k] = Start(std::string(kDisk) + Typed(std::string("10 REM 1\\rDSAVE \"") + names[k] + "\"\\r") +
                                "--printer " + names[k] + ".txt --settle 5",
                            names[k]);
        // Both runs have ended before List() opens the disk, so the listing does not compete with
        // them for it.
        int statuses[2] = {Wait(runs[0]), Wait(runs[1])};
        const std::string disk = List("r.sd");
        // Both may end with 0, when one is done before the other asks for the disk. The loop then
        // looks for both names.
        EXPECT_TRUE(statuses[0] == 0 || statuses[1] == 0) << disk;
        for (int k = 0; k < 2; ++k) {
            if (statuses[k] == 0) {
                // The LPRINT follows the DSAVE, so an empty file means the typing was cut off, and
                // a missing name would not prove a lost save.
                ASSERT_FALSE(ReadFile(dir / (std::string(names[k]) + ".txt")).empty()) << "the DSAVE never ended";
                EXPECT_NE(disk.find(names[k]), std::string::npos) << names[k] << " was lost:\n" << disk;
            } else {
                EXPECT_EQ(statuses[k], 2) << Err(names[k]);
                EXPECT_NE(Err(names[k]).find(": locked by"), std::string::npos) << Err(names[k]);
                EXPECT_EQ(disk.find(names[k]), std::string::npos) << disk;
            }
        }
    }
}

TEST_F(HeadlessWriteBack, ASignalEndsTheRunAsItsEndWould) {
    struct Case {
        int signal;
        int status;
    };
    // 128 plus the signal's number: SIGTERM is 15 and gives 143, SIGINT is 2 and gives 130.
    for (const Case& c : {Case{SIGTERM, 143}, Case{SIGINT, 130}}) {
        SCOPED_TRACE(c.signal);
        // Leftovers of the first signal's run would satisfy the checks of the second.
        for (const char* file : {"r.sd", "p.txt", "shot.bmp", "ram.bin", "a.wav"}) fs::remove(dir / file);
        NewDisk("r.sd");
        pid_t runner = Start(std::string(kDisk) + Typed("10 REM KEPT\\rDSAVE \"KEPT\"\\r") +
                             "--printer p.txt --realtime --seconds 600 --screenshot shot.bmp --dump-ram ram.bin "
                             "--audio a.wav");
        ASSERT_TRUE(AppearsNotEmpty(dir / "p.txt"));
        kill(runner, c.signal);
        EXPECT_EQ(Wait(runner), c.status) << Err();
        EXPECT_NE(List("r.sd").find("KEPT"), std::string::npos);
        // kDisk asks for 48 KB: 48 * 1024 = 49152.
        EXPECT_EQ(ReadFile(dir / "ram.bin").size(), 49152u);
        EXPECT_EQ(ReadFile(dir / "shot.bmp").substr(0, 2), "BM");
        // The WAV's header counts the samples written.
        const std::string wav = ReadFile(dir / "a.wav");
        // The header takes 44 bytes. This guards the reads of bytes 40 to 43 and keeps the
        // subtraction below from wrapping.
        ASSERT_GT(wav.size(), 44u);
        // A little-endian size: bytes 00 02 00 00 give 2 << 8 = 512. The uint8_t casts keep bytes
        // from 80h up from turning negative, and the last byte is widened first because shifting
        // it by 24 could overflow an int.
        const uint32_t data = static_cast<uint8_t>(wav[40]) | static_cast<uint8_t>(wav[41]) << 8 |
                              static_cast<uint8_t>(wav[42]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(wav[43])) << 24;
        EXPECT_EQ(data, wav.size() - 44);
    }
}

TEST_F(HeadlessWriteBack, AFileChangedDuringTheRunIsLeftAndTheChangesGoBeside) {
    // The run is stopped while the file is changed, then let go to its end.
    struct Case {
        const char* name;
        const char* medium;
        const char* typed;
        const char* beside;
        bool inPlace;  // same size, its mtime put back: only the ctime tells
        const char* until;  // a stop condition besides the settle
        int status;         // 4 replaces only a plain end
    };
    // The last case ends on a text that does not appear, which gives status 1. That status must
    // survive although the changes go to another file there too.
    const Case cases[] = {
        {"r.sd", kDisk, "10 REM 1\\rDSAVE \"MINE\"\\r", "r-korvex.sd", true, "", 4},
        {"r.sd", kDisk, "10 REM 1\\rDSAVE \"MINE\"\\r", "r-korvex.sd", false, "", 4},
        {"t.k7", "--tape t.k7 --tape-writable ", "10 REM 1\\rCSAVE \"MINE\"\\r", "t-korvex.k7", true, "", 4},
        {"t.k7", "--tape t.k7 --tape-writable ", "10 REM 1\\rCSAVE \"MINE\"\\r", "t-korvex.k7", false,
         " --until-text NEVERSHOWN", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.inPlace ? " edited in place" : " replaced") + c.until);
        for (const char* file : {"r.sd", "t.k7", "p.txt", "r-korvex.sd", "t-korvex.k7"}) fs::remove(dir / file);
        NewDisk("r.sd");
        // Filled so that there is a byte to change further down; an empty tape would make the
        // remainder there a division by zero.
        WriteFile(dir / "t.k7", std::string(600, 'T'));
        const fs::path file = dir / c.name;
        const std::string before = ReadFile(file);
        pid_t runner =
            Start(std::string(c.medium) + Typed(c.typed) + "--printer p.txt --realtime --settle 150" + c.until);
        // The save has to be made before the stop, so that the run already has changes to write
        // when it finds the file altered.
        ASSERT_TRUE(AppearsNotEmpty(dir / "p.txt"));
        // SIGSTOP cannot be caught or ignored, so the runner gets no chance to clean up or write
        // while the file changes under it.
        kill(runner, SIGSTOP);
        std::string theirs = before;
        // The remainder keeps the index inside short files: 700 % 600 = 100 for the tape. XOR with
        // a nonzero value is sure to change the byte, here 'T' (54h) to 01h, and the size stays
        // the same.
        theirs[700 % before.size()] ^= 0x55;
        if (c.inPlace) {
            struct stat st;
            ASSERT_EQ(stat(file.c_str(), &st), 0);
            WriteFile(file, theirs);
            // Puts back the access and modification times from before the write. The change time
            // cannot be set this way and moves on, which leaves it as the only trace in the file's
            // times.
            struct timespec times[2] = {st.st_atim, st.st_mtim};
            ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        } else {
            WriteFile(dir / "new", theirs);
            // The name now leads to a different file with its own inode, as after an editor that
            // saves by replacing.
            fs::rename(dir / "new", file);
        }
        kill(runner, SIGCONT);
        EXPECT_EQ(Wait(runner), c.status) << Err();
        EXPECT_EQ(ReadFile(file), theirs);
        const std::string mine = ReadFile(dir / c.beside);
        EXPECT_NE(mine.find("MINE"), std::string::npos);
        // The message about status 4 must appear exactly when that status is given, so the last
        // case must not mention it.
        EXPECT_EQ(Err().find("exit status 4") != std::string::npos, c.status == 4) << Err();
        EXPECT_NE(Err().find(c.beside), std::string::npos) << Err();
    }
}

TEST_F(HeadlessWriteBack, ASnapshotsTapeIsNeverWrittenToTheFileItNames) {
    // A snapshot taken with a changed tape; its path field then names
    // another file of the user's.
    WriteFile(dir / "any.k7", "");
    ASSERT_EQ(Run("--tape any.k7 --tape-writable --type '10 REM 1\\rCSAVE \"SNAP\"\\r' --settle 10 "
                  "--save-snapshot s.mrx"),
              0)
        << Err();
    std::string snapshot = ReadFile(dir / "s.mrx");
    const std::string notes = (dir / "notes.txt").string();
    // The path field is the 260 bytes from 65829, up to 66089. A shorter snapshot would make the
    // replacements below fail or change its length.
    ASSERT_GT(snapshot.size(), 65829u + 260u);
    // Clears the whole field first, so that no end of the old path is left behind the new one.
    // Both replacements keep the length, so what follows stays at its offset; for that the new
    // path has to be shorter than 260 bytes.
    snapshot.replace(65829, 260, std::string(260, '\0'));
    snapshot.replace(65829, notes.size(), notes);
    fs::create_directory(dir / "snaps");
    // Kept in a folder of its own to tell "beside the snapshot" from "in the start directory".
    WriteFile(dir / "snaps" / "s.mrx", snapshot);
    WriteFile(dir / "notes.txt", "MY NOTES");

    // Without a writable tape of the user's, it goes beside the snapshot
    // under the name it had.
    ASSERT_EQ(Run("--load-snapshot snaps/s.mrx --frames 5"), 0) << Err();
    EXPECT_EQ(ReadFile(dir / "notes.txt"), "MY NOTES");
    EXPECT_NE(ReadFile(dir / "snaps" / "notes-korvex.txt").find("SNAP"), std::string::npos);
    EXPECT_NE(Err().find("written to snaps/notes-korvex.txt"), std::string::npos) << Err();
    // With one, there.
    fs::remove(dir / "snaps" / "notes-korvex.txt");
    WriteFile(dir / "mine.k7", "");
    ASSERT_EQ(Run("--tape mine.k7 --tape-writable --load-snapshot snaps/s.mrx --frames 5"), 0) << Err();
    EXPECT_EQ(ReadFile(dir / "notes.txt"), "MY NOTES");
    // The changed tape from the snapshot replaces the empty one given on the command line, and the
    // user's file receives it.
    EXPECT_NE(ReadFile(dir / "mine.k7").find("SNAP"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "snaps" / "notes-korvex.txt"));
}

TEST_F(HeadlessWriteBack, ASnapshotCutInsideItsStateBlockLoadsAndSaysSo) {
    ASSERT_EQ(Run("--type '10 PRINT 12345\\rRUN\\r' --settle 10 --save-snapshot s.mrx"), 0) << Err();
    const std::string whole = ReadFile(dir / "s.mrx");
    WriteFile(dir / "cut.mrx", whole.substr(0, whole.size() - 10));
    // The whole snapshot is the control: it loads without a word, so the message below comes from
    // the cut.
    ASSERT_EQ(Run("--load-snapshot s.mrx --frames 1 --screen-text"), 0) << Err();
    EXPECT_EQ(Err(), "");
    ASSERT_EQ(Run("--load-snapshot cut.mrx --frames 1 --screen-text"), 0) << Err();
    EXPECT_NE(Err().find("cut.mrx: its state block is cut short"), std::string::npos) << Err();
    EXPECT_NE(ReadFile(dir / "run.out").find("12345"), std::string::npos);  // the screen came back
}

TEST_F(HeadlessWriteBack, AReadOnlyImageStaysAsItWasAndALossIsSaid) {
    NewDisk("r.sd");
    const std::string before = ReadFile(dir / "r.sd");
    // The same machine as kDisk, without --sd-writable.
    const char* const readOnly = "--sd-interface --ram 48 --sd r.sd ";
    struct Case {
        const char* typed;
        bool changed;
    };
    for (const Case& c : {Case{"10 REM 1\\rDSAVE \"LOST\"\\r", true}, Case{"DIR\\r", false}}) {
        SCOPED_TRACE(c.typed);
        ASSERT_EQ(Run(std::string(readOnly) + Typed(c.typed) + "--printer p.txt --settle 20"), 0) << Err();
        EXPECT_EQ(ReadFile(dir / "r.sd"), before);
        // Compares two truths: the warning has to be there after the DSAVE and has to be missing
        // after DIR, which changes nothing on the disk.
        EXPECT_EQ(Err().find("--sd r.sd: the machine's changes are lost at exit") != std::string::npos, c.changed)
            << Err();
        // BASIC prints a space before a positive number, so " 1 " has its digit at index 1. If the
        // typing did not end, find gives npos and the check fails.
        EXPECT_EQ(ReadFile(dir / "p.txt").find("1"), 1u) << "the typing never ended";
        // The printer file is appended to, so the text of this case would pass for that of the
        // next.
        fs::remove(dir / "p.txt");
    }
}

// The tape is given without --tape-writable. One warning is expected for each CSAVE, none for a
// run that saves nothing, and the file stays empty throughout.
TEST_F(HeadlessWriteBack, AWriteProtectedTapeWarnsOncePerSave) {
    WriteFile(dir / "t.k7", "");
    struct Case {
        const char* typed;
        size_t warnings;
    };
    const Case cases[] = {
        {"10 PRINT 1\\rCSAVE \"A\"\\r", 1},
        {"10 PRINT 1\\rCSAVE \"A\"\\rCSAVE \"B\"\\r", 2},
        {"10 PRINT 1\\r", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_EQ(Run(std::string("--tape t.k7 --type '") + c.typed + "' --settle 50"), 0) << Err();
        EXPECT_EQ(Count(Err(), "warning:"), c.warnings) << Err();
        EXPECT_EQ(ReadFile(dir / "t.k7"), "");
    }
}

// Opening a FIFO for writing normally blocks until somebody reads from it, so a runner that opened
// one first and looked afterwards could hang here.
TEST_F(HeadlessWriteBack, NonRegularPrinterFilesAreRefused) {
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    fs::create_directory(dir / "inner");
    ASSERT_EQ(mkfifo((dir / "inner" / "korvex-printer.txt").c_str(), 0600), 0);
    fs::create_directory(dir / "linked");
    // A link is judged by what it leads to: the message expected for it speaks of a character
    // device, not of a link.
    fs::create_symlink("/dev/null", dir / "linked" / "korvex-printer.txt");
    struct Case {
        const char* arguments;
        const char* where;
        const char* said;
    };
    const Case cases[] = {
        {"--printer fifo", "", "--printer fifo: is a FIFO, not a regular file"},
        {"--printer folder", "", "--printer folder: is a directory, not a regular file"},
        {"--printer /dev/zero", "", "--printer /dev/zero: is a character device, not a regular file"},
        {"--printer /dev/null", "", "--printer /dev/null: is a character device, not a regular file"},
        // The default file.
        {"", "inner", "korvex-printer.txt: is a FIFO, not a regular file"},
        {"", "linked", "korvex-printer.txt: is a character device, not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.arguments) + " in '" + c.where + "'");
        const fs::path where = dir / c.where;
        // Only the start directory changes with where; Err() still finds the message in dir.
        EXPECT_EQ(Run(std::string(c.arguments) + " --type 'LPRINT 1\\r' --settle 20", where), 2);
        EXPECT_NE(Err().find(c.said), std::string::npos) << Err();
    }
}

// Both inputs are refused with status 2, a snapshot of 1000 zero bytes and an unknown key. The
// printer file must not have been created by then.
TEST_F(HeadlessWriteBack, ARefusedInputLeavesNoPrinterFile) {
    WriteFile(dir / "cut.mrx", std::string(1000, '\0'));
    for (const char* refused : {"--load-snapshot cut.mrx", "--key NOSUCHKEY"}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(Run(std::string(refused) + " --printer p.txt --frames 1"), 2);
        EXPECT_FALSE(fs::exists(dir / "p.txt"));
    }
}

TEST_F(HeadlessWriteBack, LongPathsAreWholeNeverCut) {
    // A start directory of more than 260 characters.
    fs::path deep = dir / std::string(200, 'd') / std::string(100, 'e');
    fs::create_directories(deep);
    ASSERT_GT(deep.string().size(), 300u);
    WriteFile(deep / "t.k7", "");
    // No --printer is given, so the default file in the long directory is tested too, along with
    // the tape and the snapshot.
    ASSERT_EQ(Run("--type 'LPRINT 1\\r10 REM 1\\rCSAVE \"LONG\"\\r' --settle 50 --tape t.k7 --tape-writable "
                  "--save-snapshot s.mrx",
                  deep),
              0)
        << Err();
    EXPECT_EQ(ReadFile(deep / "korvex-printer.txt"), " 1 \n");
    EXPECT_NE(ReadFile(deep / "t.k7").find("LONG"), std::string::npos);
    // Loading the snapshot again shows that one saved with such a long tape path is still
    // accepted.
    EXPECT_EQ(Run("--load-snapshot s.mrx --frames 1", deep), 0) << Err();
    // Nothing was written beside the directory under a cut name.
    for (const auto& entry : fs::directory_iterator(deep.parent_path()))
        EXPECT_TRUE(entry.is_directory()) << entry.path();
}

TEST_F(HeadlessWriteBack, AWriteKilledMidwayLeavesTheFileWholeAndIsCleanedUpNextTime) {
    // A file size limit kills the run (SIGXFSZ) while it writes the tape
    // back; a name over 200 bytes gets a temporary of another form.
    for (const size_t length : {size_t(8), size_t(240)}) {
        SCOPED_TRACE(length);
        const fs::path tapes = dir / ("tapes" + std::to_string(length));
        fs::create_directory(tapes);
        // With the extension the names take 11 and 243 bytes. Where a file name may have 255
        // bytes, the second leaves only 12 for anything added to it.
        const fs::path tape = tapes / (std::string(length, 't') + ".k7");
        // Well above the limit of 51,200 bytes, so writing the tape back whole is bound to run
        // into it.
        const std::string before(200000, 'T');
        WriteFile(tape, before);
        const std::string run =
            "--tape " + tape.filename().string() + " --tape-writable --type '10 REM 1\\rCSAVE \"KEPT\"\\r' --settle 50";
        // The shell counts this limit in blocks of 512 bytes: 100 * 512 = 51,200.
        limits = "ulimit -f 100; ";  // 51,200 bytes
        ASSERT_EQ(Run(run, tapes), 128 + SIGXFSZ) << Err();
        // Start() puts limits before every later command, so the second run would be killed as
        // well.
        limits.clear();
        EXPECT_EQ(ReadFile(tape), before);
        std::vector<fs::path> left;
        for (const auto& entry : fs::directory_iterator(tapes))
            if (entry.path() != tape) left.push_back(entry.path());
        ASSERT_EQ(left.size(), 1u) << "no temporary of the killed write";
        // Exactly the limit: the write was cut partway, and it went to the temporary and not to
        // the tape.
        EXPECT_EQ(fs::file_size(left[0]), 51200u);
        // Old enough not to be a write still going on.
        fs::last_write_time(left[0], fs::last_write_time(left[0]) - std::chrono::hours(1));

        // The same command without the limit has to save the tape and also remove what the killed
        // run left.
        ASSERT_EQ(Run(run, tapes), 0) << Err();
        EXPECT_NE(ReadFile(tape).find("KEPT"), std::string::npos);
        std::vector<fs::path> now;
        for (const auto& entry : fs::directory_iterator(tapes)) now.push_back(entry.path());
        EXPECT_EQ(now, std::vector<fs::path>{tape}) << "the killed write's temporary was not cleaned";
    }
}
