/*
 * Saves numbered screenshots and snapshots into a temporary directory and checks which name is
 * picked, what lands on disk and what the user is told. QuickSave takes the lowest free number,
 * hands the path to the writer inside a QuickSaveKind and passes title and text to a box callback.
 * Fake writers and a fake box log to the file-scope vectors written and boxes, which outlive a
 * test, so a test that reads one clears it first. boxSession has to point at the running test's
 * session before a box is shown.
 */
#include "core/shell/quick_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/machine/machine.h"
#include "core/shell/screenshot.h"
#include "tests/shell/temp_dir.h"
#include "tests/support/machine_record.h"

namespace {

// The running test's machine, for the message box, which is not handed one.
const Session* boxSession = nullptr;

class QuickFiles : public MachineTest {
protected:
    // English is set because the expected box texts below are English. The data directory is the
    // test's own, so numbering starts from an empty place.
    void SetUp() override {
        boxSession = &session;
        session.media.dataDirectory = dir.path;
        session.settings.language = kEnglish;
    }
    void TearDown() override { session.settings.language = kFrench; }
    // The single byte 1 doubles as a marker: a test can read it back to prove that a taken file
    // was not rewritten. A failed ASSERT here leaves only Touch, not the calling test.
    void Touch(int n, const char* extension) {
        std::string name;
        ASSERT_TRUE(NumberedName(session.media.dataDirectory, n, extension, name));
        WriteBytes(name, {1});
    }
    // Gives an empty string for a refused number, which then fails the comparison with a real path
    // instead of stopping the test.
    std::string Numbered(int n, const char* extension) {
        std::string name;
        return NumberedName(session.media.dataDirectory, n, extension, name) ? name : "";
    }
    TempDir dir;
};

TEST_F(QuickFiles, NamesHaveTwoDigitsInTheStartDirectory) {
    // The directory is put before the name as it stands, so it has to end in a slash. Numbers run
    // from 1 to 99; 0 and 100 are refused, since they are outside what two digits from 01 can
    // name.
    std::string name;
    ASSERT_TRUE(NumberedName(session.media.dataDirectory, 7, ".mrx", name));
    EXPECT_EQ(name, dir.path + "korvex07.mrx");
    ASSERT_TRUE(NumberedName(session.media.dataDirectory, 99, ".bmp", name));
    EXPECT_EQ(name, dir.path + "korvex99.bmp");
    EXPECT_FALSE(NumberedName(session.media.dataDirectory, 0, ".bmp", name));
    EXPECT_FALSE(NumberedName(session.media.dataDirectory, 100, ".bmp", name));
    // A directory longer than the settings file's path fields: the whole name.
    session.media.dataDirectory = std::string(kPathSize + 40, 'd') + "/";
    ASSERT_TRUE(NumberedName(session.media.dataDirectory, 1, ".bmp", name));
    EXPECT_EQ(name, session.media.dataDirectory + "korvex01.bmp");
}

TEST_F(QuickFiles, NextNameFillsGapsFirst) {
    struct Case {
        std::vector<int> present;
        int next;  // 0: none left
    };
    // With 1 and 3 present the answer is 2, and with 2 and 50 it is 1: the search starts at the
    // bottom, not after the highest number. The last case looks empty but is filled with 99 files
    // in the loop.
    const Case cases[] = {{{}, 1}, {{1, 3}, 2}, {{1, 2, 3}, 4}, {{2, 50}, 1}, {{}, 0}};
    for (const Case& c : cases) {
        // A new directory for each case, or the files of the case before would still hold their
        // numbers.
        TempDir fresh;
        session.media.dataDirectory = fresh.path;
        std::vector<int> present = c.present;
        if (c.next == 0) {
            for (int n = 1; n <= 99; ++n) present.push_back(n);
        }
        for (int n : present) Touch(n, ".bmp");
        Touch(5, ".mrx");  // other extension: no effect
        std::string name;
        EXPECT_EQ(NextNumberedName(session.media.dataDirectory, ".bmp", name), c.next != 0);
        if (c.next != 0) {
            EXPECT_EQ(name, Numbered(c.next, ".bmp"));
        }
    }
}

TEST_F(QuickFiles, HighestExistingNameIsFoundFrom99Down) {
    std::string name;
    EXPECT_FALSE(HighestNumberedName(session.media.dataDirectory, ".mrx", name));
    EXPECT_EQ(name, "");
    // 42 wins over 5, and 77 does not count because it has the other extension.
    Touch(5, ".mrx");
    Touch(42, ".mrx");
    Touch(77, ".bmp");
    ASSERT_TRUE(HighestNumberedName(session.media.dataDirectory, ".mrx", name));
    EXPECT_EQ(name, Numbered(42, ".mrx"));
}

// Fake writers record what they were asked for.
std::vector<std::string> written;
bool pausedWhileWriting = false;
bool WriteOk(Session& s, const FrameBuffer*, const char* path, WriteOutcome*, WriteMode mode) {
    // Sampled inside the writer, since QuickSave has put the old pause state back by the time the
    // test can look.
    pausedWhileWriting = s.pause.paused;
    written.push_back(path);
    // Exclusive creation is what turns a name taken after the search into a failure instead of an
    // overwrite.
    EXPECT_EQ(mode, WriteMode::Exclusive);
    WriteBytes(path, {1, 2, 3});
    return true;
}
// A write that fails half way through, as on a full disk.
bool WriteFails(Session&, const FrameBuffer*, const char* path, WriteOutcome* outcome, WriteMode mode) {
    // The file is really opened and written to, so the name exists for a moment and the test can
    // tell that abandoning it removes it.
    FileWriter w;
    if (!WriterOpen(w, path, mode)) return false;
    WriterWrite(w, "x", 1);
    WriterAbandon(w);
    *outcome = {false, false, path, "cannot write: No space left on device"};
    return false;
}
std::vector<std::string> boxes;
bool pausedWhileBoxOpen = false;
void Show(const char* title, const char* text) {
    pausedWhileBoxOpen = boxSession->pause.paused;
    boxes.push_back(std::string(title) + "|" + text);
}

// In order: the extension, the writer, the text for when no number is left, the error title and
// the title after a save.
const QuickSaveKind kShot = {".bmp", WriteOk, kScreenshotMaxText, kScreenshotErrorTitle, kScreenshotSavedTitle};

TEST_F(QuickFiles, QuickSaveWritesTheNextNameAndShowsItsPath) {
    written.clear();
    boxes.clear();
    QuickOutcome o = QuickSave(session, kShot, Show);
    EXPECT_TRUE(o.written);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], Numbered(1, ".bmp"));
    EXPECT_TRUE(pausedWhileWriting);
    EXPECT_TRUE(pausedWhileBoxOpen);
    EXPECT_FALSE(session.pause.paused) << "the previous pause state is back";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "New screenshot saved|" + Numbered(1, ".bmp"));
    // Full screen: no box, the file is still written.
    o = QuickSave(session, kShot, nullptr);
    EXPECT_TRUE(o.written);
    // Number 2, because WriteOk really created 01 in the first save. The path comes back in the
    // outcome even when there is no box to show it.
    EXPECT_EQ(o.text, Numbered(2, ".bmp"));
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(QuickFiles, WithAll99PresentNothingIsWritten) {
    for (int n = 1; n <= 99; ++n) Touch(n, ".bmp");
    written.clear();
    boxes.clear();
    // Paused beforehand, so that a QuickSave which simply ended with the pause off would be
    // caught.
    session.pause.paused = true;
    QuickOutcome o = QuickSave(session, kShot, Show);
    EXPECT_FALSE(o.written);
    EXPECT_TRUE(written.empty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Screenshot error|Maximum screenshot number is 99");
    EXPECT_TRUE(session.pause.paused);
    session.settings.language = kFrench;
    // The texts follow the language at the time of the call, and the outcome carries title and
    // text without a box too.
    o = QuickSave(session, {".bmp", WriteOk, kSnapshotMaxText, kSnapshotErrorTitle, kSnapshotSavedTitle}, nullptr);
    EXPECT_STREQ(o.title, "Erreur de sauvegarde");
    EXPECT_EQ(o.text, "Le nombre maximum de sauvegardes est 99");
}

TEST_F(QuickFiles, AFailedWriteLeavesNoFileAndSaysSo) {
    boxes.clear();
    QuickOutcome o = QuickSave(session, {".mrx", WriteFails, kSnapshotMaxText, kSnapshotErrorTitle, kSnapshotSavedTitle}, Show);
    EXPECT_FALSE(o.written);
    EXPECT_FALSE(FileExists(Numbered(1, ".mrx")));
    ASSERT_EQ(boxes.size(), 1u);
    // Three lines in the box: the general sentence, the path that was tried, and the writer's
    // reason.
    EXPECT_EQ(boxes[0], "Snapshot error|The file could not be written\n" + Numbered(1, ".mrx") +
                            "\ncannot write: No space left on device");
}

// A place that cannot hold the files (a file where the directory should be,
// a directory that is not there) says why, not that all 99 numbers are taken.
TEST_F(QuickFiles, ADirectoryThatCannotHoldFilesGivesTheRealCause) {
    WriteBytes(dir.File("plain"), {1});
    const struct {
        std::string directory;
        const char* cause;
    } places[] = {
        {dir.File("plain") + "/korvex/", "Not a directory"},
        {dir.File("missing") + "/", "No such file or directory"},
    };
    for (const auto& p : places) {
        SCOPED_TRACE(p.directory);
        session.media.dataDirectory = p.directory;
        boxes.clear();
        QuickOutcome o = QuickSnapshot(session, Show);
        EXPECT_FALSE(o.written);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].find("Maximum"), std::string::npos) << boxes[0];
        EXPECT_NE(boxes[0].find(p.cause), std::string::npos) << boxes[0];
        // The search still offers number 01 in such a place, so the attempt to create it fails and
        // yields the system's own message.
        EXPECT_NE(boxes[0].find(p.directory + "korvex01.mrx"), std::string::npos) << boxes[0];
    }
}

// Names taken by files the quick commands cannot read, by a dangling link
// or a FIFO keep their number and their contents; nothing is written
// through the link and nothing blocks.
TEST_F(QuickFiles, NumberingStepsOverEveryTakenName) {
    Touch(1, ".bmp");
    chmod(Numbered(1, ".bmp").c_str(), 0);  // unreadable
    Touch(2, ".bmp");
    chmod(Numbered(2, ".bmp").c_str(), 0200);  // write-only
    TempDir outside;
    // The link's target does not exist, so a test that follows links would call the name free, and
    // a plain create would make the file in the other directory.
    ASSERT_EQ(symlink(outside.File("escaped.bmp").c_str(), Numbered(3, ".bmp").c_str()), 0);
    // Opening a FIFO for writing waits for a reader, so trying this name with a plain open would
    // hang the test.
    ASSERT_EQ(mkfifo(Numbered(4, ".bmp").c_str(), 0644), 0);
    boxes.clear();
    QuickOutcome o = QuickScreenshot(session, screen, Show);
    EXPECT_TRUE(o.written);
    EXPECT_EQ(o.text, Numbered(5, ".bmp"));
    EXPECT_EQ(ReadBytes(Numbered(5, ".bmp")).size(), static_cast<size_t>(BmpFileSize(3)));
    for (int n : {1, 2}) EXPECT_EQ(ReadBytes(Numbered(n, ".bmp")), std::vector<uint8_t>{1}) << n;
    EXPECT_FALSE(FileExists(outside.File("escaped.bmp")));
    // lstat looks at the link itself; stat would follow it and fail on the missing target.
    struct stat st;
    EXPECT_TRUE(lstat(Numbered(3, ".bmp").c_str(), &st) == 0 && S_ISLNK(st.st_mode));
    EXPECT_TRUE(lstat(Numbered(4, ".bmp").c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
}

// A name taken between the search and the creation is not overwritten: the
// next number is used.
TEST_F(QuickFiles, ANameTakenMeanwhileIsLeftAlone) {
    // Static, so the lambda can use it without a capture and still convert to a plain function
    // pointer.
    static std::string taken;
    taken = Numbered(1, ".mrx");
    auto writeAfterRace = [](Session&, const FrameBuffer*, const char* path, WriteOutcome* outcome, WriteMode mode) {
        // Only the path 01 matches, so the second attempt, on 02, finds its name free and
        // succeeds.
        if (taken == path && !FileExists(path)) WriteBytes(path, {9});  // another program wins the race
        return ReportOutcome(FileReports{}, WriteWholeFile(path, "new", 3, mode), outcome);
    };
    QuickOutcome o = QuickSave(session, {".mrx", writeAfterRace, kSnapshotMaxText, kSnapshotErrorTitle, kSnapshotSavedTitle},
                               nullptr);
    EXPECT_TRUE(o.written);
    EXPECT_EQ(o.text, Numbered(2, ".mrx"));
    EXPECT_EQ(ReadBytes(taken), std::vector<uint8_t>{9});
}

}  // namespace
