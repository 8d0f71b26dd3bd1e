// F8 on a quick snapshot that cannot be restored as it was saved: a file
// cut in its fixed part or one that is no file is refused with a box, one
// cut inside its state block is restored from its memory with a box that
// says so. Each ends the wait for its own box title.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "core/shell/session.h"
#include "core/shell/snapshot.h"
#include "processes.h"
#include "session.h"
#include "setup.h"

TEST(DesktopQuickRestore, F8OnACutOrUnreadableQuickFileSaysSo) {
    struct Case {
        const char* what;
        long long keep;  // bytes of the whole snapshot kept; -1: a directory of that name
        const char* title;
    };
    const Case cases[] = {
        {"cut in its fixed part", 100, "Snapshot error"},
        {"a directory", -1, "Snapshot error"},
        // The window takes the snapshot's language, the runner's French.
        {"cut inside its state block", 67000, "Sauvegarde restaurée"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DisplaySession s;
        std::string xvfb, openbox, whole, out;
        if (!FindTools(s, xvfb, openbox)) GTEST_SKIP() << kToolsMissing;
        ASSERT_EQ(RunCapture({KORVEX_HEADLESS, "--no-settings", "--frames", "20", "--save-snapshot",
                              s.dir + "/whole.mrx"},
                             30000, out),
                  0)
            << out;
        ASSERT_TRUE(ReadFileBytes(s.dir + "/whole.mrx", whole));
        ASSERT_GT(static_cast<long long>(whole.size()), 67000) << "no state block to cut";
        if (c.keep < 0)
            ASSERT_EQ(mkdir((s.dir + "/korvex01.mrx").c_str(), 0755), 0);
        else
            ASSERT_TRUE(WriteFileBytes(s.dir + "/korvex01.mrx", whole.substr(0, static_cast<size_t>(c.keep))));
        ASSERT_TRUE(WriteSettings(s.dir));
        ASSERT_TRUE(s.StartServer(xvfb)) << "Xvfb did not report a display";
        ASSERT_TRUE(s.StartWindowManager(openbox)) << "openbox did not take the screen";
        ASSERT_TRUE(s.StartEmulator());
        std::string main = s.WaitForWindow("VG5000");
        ASSERT_FALSE(main.empty()) << "no korvex window within 20 s";
        PressKeys(s, main, {"F8"});
        EXPECT_FALSE(s.WaitForWindow(c.title, 15000).empty()) << "no box titled " << c.title;
        EXPECT_EQ(SignalAndWait(s, SIGTERM), 0);
    }
}

// F8 after a CSAVE to a writable tape, the quick snapshot made without a
// tape: the tape is written back before the machine goes back, so quitting
// then (SIGTERM) leaves the CSAVE in mine.k7; a tape changed on disk since
// it was read is asked about first, and the question closed by the signal
// puts the changes beside it.
TEST(DesktopQuickRestore, F8WritesTheTapeBackFirst) {
    enum Change { kNone, kReplaced, kInPlace };
    struct Case {
        const char* what;
        Change change;
    };
    const Case cases[] = {
        {"the tape's file as read", kNone},
        {"the tape's file changed by another program", kReplaced},
        // Same size, its modification time put back: only the change time tells.
        {"the tape's file edited in place", kInPlace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DisplaySession s;
        std::string xvfb, openbox, out;
        if (!FindTools(s, xvfb, openbox)) GTEST_SKIP() << kToolsMissing;
        ASSERT_EQ(RunCapture({KORVEX_HEADLESS, "--no-settings", "--frames", "20", "--save-snapshot",
                              s.dir + "/korvex01.mrx"},
                             30000, out),
                  0)
            << out;
        const std::string tape = s.dir + "/mine.k7";
        std::string main, refBytes,
            problem = CsaveIntoWritableTape(s, xvfb, openbox, main, refBytes, std::string(600, 'T'));
        ASSERT_TRUE(problem.empty()) << problem;
        std::string theirs = "OTHER PROGRAM";
        if (c.change == kInPlace) {
            struct stat st;
            ASSERT_EQ(stat(tape.c_str(), &st), 0);
            theirs = std::string(600, 'T');
            theirs[300] = 'U';
            ASSERT_TRUE(WriteFileBytes(tape, theirs));
            struct timespec times[2] = {st.st_atim, st.st_mtim};
            ASSERT_EQ(utimensat(AT_FDCWD, tape.c_str(), times, 0), 0);
        } else if (c.change == kReplaced) {
            ASSERT_TRUE(WriteFileBytes(tape, theirs));
        }
        const bool changedOnDisk = c.change != kNone;
        PressKeys(s, main, {"F8"});
        if (changedOnDisk) {
            ASSERT_FALSE(s.WaitForWindow("Warning", 15000).empty()) << "no question about the changed file";
        } else {
            // The restore shows the snapshot's French texts: its language.
            ASSERT_FALSE(s.WaitForWindow("Émulateur", 15000).empty()) << "F8 restored nothing";
        }
        EXPECT_EQ(SignalAndWait(s, SIGTERM), 0);
        std::string mine, beside;
        ASSERT_TRUE(ReadFileBytes(tape, mine));
        if (changedOnDisk) {
            EXPECT_EQ(mine, theirs);
            ASSERT_TRUE(ReadFileBytes(s.dir + "/mine-korvex.k7", beside)) << "no mine-korvex.k7 beside the tape";
            EXPECT_EQ(beside, refBytes);
        } else {
            EXPECT_EQ(mine, refBytes) << "the CSAVE was lost by the restore";
        }
    }
}

namespace {
// Which of the pictures the window shows at the CSAVE's end; a warning box
// (a write-protected tape) covers part of it and is closed first.
int WaitForCsaveEnd(const DisplaySession& s, const std::string& main, const std::vector<const Picture*>& ends) {
    for (long long deadline = NowMs() + 30000; NowMs() < deadline;) {
        std::vector<std::string> boxes = s.Windows("KORVEX - ");
        if (!boxes.empty()) PressKeys(s, boxes.front(), {"Return"});
        int shown = s.WaitForOneOf(main, ends, 1000);
        if (shown >= 0) return shown;
    }
    return -1;
}
}  // namespace

// A snapshot naming a file of the user's as its writable tape: opening it
// never makes that file the tape's. A hard reset then a CSAVE leave it alone,
// korvex.ini does not remember it as a writable tape, and a CSAVE at the
// next start leaves it alone too.
TEST(DesktopQuickRestore, ASnapshotsTapePathIsNeverWrittenNorRememberedAsWritable) {
    struct Case {
        const char* what;
        bool loaded;  // the stored tape in the deck
    };
    const Case cases[] = {{"its tape in the deck", true}, {"no tape in the deck", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DisplaySession s;
        std::string xvfb, openbox, out, snapshot, text;
        if (!FindTools(s, xvfb, openbox)) GTEST_SKIP() << kToolsMissing;
        // The CSAVE's end as it shows: refused (a write-protected tape or
        // none) or done; either leaves the file alone.
        Picture prompt, refused, saved;
        ASSERT_TRUE(WriteFileBytes(s.dir + "/ro.k7", ""));
        ASSERT_TRUE(WriteFileBytes(s.dir + "/rw.k7", ""));
        ASSERT_TRUE(HeadlessPicture(s.dir, {"--frames", "150"}, "prompt.bmp", prompt, text));
        ASSERT_TRUE(HeadlessPicture(s.dir, {"--tape", s.dir + "/ro.k7", "--type", "CSAVE\\r", "--settle", "50"},
                                    "refused.bmp", refused, text));
        ASSERT_NE(text.find("?IO ERROR"), std::string::npos) << text;
        ASSERT_TRUE(HeadlessPicture(s.dir, {"--tape", s.dir + "/rw.k7", "--tape-writable", "--type", "CSAVE\\r",
                                            "--settle", "50"},
                                    "saved.bmp", saved, text));
        ASSERT_EQ(text.find("?IO ERROR"), std::string::npos) << text;
        const std::vector<const Picture*> csaveEnds = {&refused, &saved};
        const std::vector<const char*> csave = {"C", "S", "A", "V", "E", "RET"};

        ASSERT_TRUE(WriteFileBytes(s.dir + "/any.k7", ""));
        ASSERT_TRUE(WriteFileBytes(s.dir + "/notes.txt", "my notes"));
        ASSERT_EQ(RunCapture({KORVEX_HEADLESS, "--no-settings", "--tape", s.dir + "/any.k7", "--tape-writable",
                              "--frames", "10", "--save-snapshot", s.dir + "/s.mrx"},
                             30000, out),
                  0)
            << out;
        ASSERT_TRUE(ReadFileBytes(s.dir + "/s.mrx", snapshot));
        ASSERT_GT(snapshot.size(), static_cast<size_t>(kSnapTapePath + kPathSize));
        const std::string notes = s.dir + "/notes.txt";
        ASSERT_LT(notes.size(), static_cast<size_t>(kPathSize));
        snapshot.replace(kSnapTapePath, kPathSize, notes + std::string(kPathSize - notes.size(), '\0'));
        snapshot[kSnapTapeWriteProtect] = 0;
        snapshot[kSnapTapeLoaded] = c.loaded ? 1 : 0;
        ASSERT_TRUE(WriteFileBytes(s.dir + "/s.mrx", snapshot));
        ASSERT_TRUE(WriteSettings(s.dir));

        ASSERT_TRUE(s.StartServer(xvfb)) << "Xvfb did not report a display";
        ASSERT_TRUE(s.StartWindowManager(openbox)) << "openbox did not take the screen";
        ASSERT_TRUE(s.StartEmulator({"s.mrx"}));
        std::string main = s.WaitForWindow("VG5000");
        ASSERT_FALSE(main.empty()) << "no korvex window within 20 s";
        std::string box = s.WaitForWindow("Sauvegarde restaur", 20000);
        ASSERT_FALSE(box.empty()) << "the snapshot was not restored";
        PressKeys(s, box, {"Return"});
        PressKeys(s, main, kHardResetKeys);
        box = s.WaitForWindow("Confirmation", 15000);
        ASSERT_FALSE(box.empty()) << "the hard reset asked nothing";
        PressKeys(s, box, {"Return"});
        ScaledMatch match;
        ASSERT_TRUE(s.WaitForPicture(main, prompt, 30000, match)) << "no prompt after the hard reset";
        ASSERT_TRUE(TypeVgKeys(s, main, csave));
        EXPECT_GE(WaitForCsaveEnd(s, main, csaveEnds), 0) << "the CSAVE never ended";
        EXPECT_EQ(SignalAndWait(s, SIGTERM), 0);
        std::string after;
        ASSERT_TRUE(ReadFileBytes(notes, after));
        EXPECT_EQ(after, "my notes") << "the snapshot's file was written at the CSAVE after a hard reset";
        Session settingsSession;
        Vg5000* machine = settingsSession.machine.get();
        SettingsRead(settingsSession, (s.dir + "/korvex.ini").c_str());
        EXPECT_TRUE(machine->config.tapeWriteProtect) << "korvex.ini remembers the snapshot's tape as writable";

        // The next start, with the settings as they were left.
        ASSERT_TRUE(s.StartEmulator());
        main = s.WaitForWindow("VG5000");
        ASSERT_FALSE(main.empty()) << "no korvex window at the next start";
        ASSERT_TRUE(s.WaitForPicture(main, prompt, 30000, match)) << "no prompt at the next start";
        ASSERT_TRUE(TypeVgKeys(s, main, csave));
        EXPECT_GE(WaitForCsaveEnd(s, main, csaveEnds), 0) << "the CSAVE never ended at the next start";
        EXPECT_EQ(SignalAndWait(s, SIGTERM), 0);
        ASSERT_TRUE(ReadFileBytes(notes, after));
        EXPECT_EQ(after, "my notes") << "the snapshot's file was written at the next start's CSAVE";
    }
}

namespace {
// s.mrx, a snapshot taken with a tape holding a CSAVE not yet saved, its
// path field naming notes (a file of the user's, "my notes"); the window
// started on it and its restore box closed. Empty, or what went wrong.
std::string StartOnSnapshotWithUnsavedTape(DisplaySession& s, const std::string& xvfb, const std::string& openbox,
                                           const std::string& notes, std::string& main) {
    std::string out, snapshot;
    if (!WriteFileBytes(s.dir + "/any.k7", "")) return "cannot write any.k7";
    if (RunCapture({KORVEX_HEADLESS, "--no-settings", "--tape", s.dir + "/any.k7", "--tape-writable", "--type",
                    "10 REM 1\\rCSAVE \"SNAP\"\\r", "--settle", "10", "--save-snapshot", s.dir + "/s.mrx"},
                   30000, out) != 0)
        return "the runner gave no snapshot: " + out;
    if (!ReadFileBytes(s.dir + "/s.mrx", snapshot) || snapshot.size() <= static_cast<size_t>(kSnapTapePath + kPathSize))
        return "the snapshot is too short";
    snapshot.replace(kSnapTapePath, kPathSize, notes + std::string(kPathSize - notes.size(), '\0'));
    if (!WriteFileBytes(s.dir + "/s.mrx", snapshot) || !WriteFileBytes(notes, "my notes") || !WriteSettings(s.dir))
        return "cannot write the test's files";
    if (!s.StartServer(xvfb)) return "Xvfb did not report a display";
    if (!s.StartWindowManager(openbox)) return "openbox did not take the screen";
    if (!s.StartEmulator({"s.mrx"})) return "korvex did not start";
    main = s.WaitForWindow("VG5000");
    if (main.empty()) return "no korvex window within 20 s";
    std::string box = s.WaitForWindow("Sauvegarde restaur", 20000);
    if (box.empty()) return "the snapshot was not restored";
    PressKeys(s, box, {"Return"});
    return std::string();
}

const std::vector<std::string> kExitKeys = {"F10", "Up", "Return"};  // File, its last entry (Exit)
}  // namespace

// A snapshot taken with a tape holding changes not yet saved, its path field
// naming a file of the user's in another directory: quitting asks where the
// changes go, the name proposed; a signal closes the dialog and they go to a
// new file of that name in the files folder, never in the directory the
// snapshot names, the file named left as it was.
TEST(DesktopQuickRestore, ASnapshotsUnsavedTapeIsAskedForAndGoesBesideItsNameOnASignal) {
    DisplaySession s;
    std::string xvfb, openbox, main;
    if (!FindTools(s, xvfb, openbox)) GTEST_SKIP() << kToolsMissing;
    ASSERT_EQ(mkdir((s.dir + "/elsewhere").c_str(), 0700), 0);
    const std::string notes = s.dir + "/elsewhere/notes.txt";
    const std::string problem = StartOnSnapshotWithUnsavedTape(s, xvfb, openbox, notes, main);
    ASSERT_TRUE(problem.empty()) << problem;
    PressKeys(s, main, kExitKeys);
    ASSERT_FALSE(s.WaitForWindow("Enregistrer", 15000).empty()) << "quitting asked nowhere to save the tape";
    EXPECT_EQ(SignalAndWait(s, SIGTERM), 0);
    std::string after, beside;
    ASSERT_TRUE(ReadFileBytes(notes, after));
    EXPECT_EQ(after, "my notes");
    EXPECT_FALSE(ReadFileBytes(s.dir + "/elsewhere/notes-korvex.txt", beside))
        << "written into the directory the snapshot names";
    ASSERT_TRUE(ReadFileBytes(s.dir + "/notes-korvex.txt", beside)) << "the tape's changes were lost";
    EXPECT_NE(beside.find("SNAP"), std::string::npos);
}

// The same tape, the window closed (File > Exit, or the window manager's
// close) and the Save dialog cancelled: the window asks whether to lose the
// changes. No keeps the window and the changes (the next Exit asks again
// and the file then chosen gets the CSAVE); Yes quits writing nothing.
TEST(DesktopQuickRestore, QuittingAfterASaveCancelledAsksBeforeLosingTheTapesChanges) {
    struct Case {
        const char* what;
        std::vector<std::string> quitKeys;
        bool keep;  // No, then saved; else Yes
    };
    const Case cases[] = {
        {"Exit, No, then saved", kExitKeys, true},
        {"Exit, Yes", kExitKeys, false},
        {"close box, No, then saved", {"alt+F4"}, true},
        {"close box, Yes", {"alt+F4"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool keep = c.keep;
        DisplaySession s;
        std::string xvfb, openbox, main;
        if (!FindTools(s, xvfb, openbox)) GTEST_SKIP() << kToolsMissing;
        const std::string notes = s.dir + "/notes.txt";
        const std::string problem = StartOnSnapshotWithUnsavedTape(s, xvfb, openbox, notes, main);
        ASSERT_TRUE(problem.empty()) << problem;
        PressKeys(s, main, c.quitKeys);
        std::string dialog = s.WaitForWindow("Enregistrer", 15000);
        ASSERT_FALSE(dialog.empty()) << "quitting asked nowhere to save the tape";
        PressKeys(s, dialog, {"Escape"});
        std::string question = s.WaitForWindow("Confirmation", 15000);
        ASSERT_FALSE(question.empty()) << "the changes were dropped unasked";
        PressKeys(s, question, {keep ? "Escape" : "Return"});  // No, Yes (the default)
        if (keep) {
            ASSERT_EQ(waitpid(s.emulator, nullptr, WNOHANG), 0) << "korvex ended after No";
            PressKeys(s, main, kExitKeys);
            dialog = s.WaitForWindow("Enregistrer", 15000);
            ASSERT_FALSE(dialog.empty()) << "the window or the changes did not stay";
            PressKeys(s, dialog, {"ctrl+a"});
            s.Tool({s.xdotool, "type", "--delay", "20", s.dir + "/kept.k7"}, 20000);
            PressKeys(s, dialog, {"Return"});
        }
        EXPECT_EQ(WaitChild(s.emulator, 20000), 0) << "korvex did not quit";
        s.emulator = -1;
        std::string after, kept;
        ASSERT_TRUE(ReadFileBytes(notes, after));
        EXPECT_EQ(after, "my notes");
        EXPECT_FALSE(ReadFileBytes(s.dir + "/notes-korvex.txt", after)) << "Yes wrote the changes beside";
        EXPECT_EQ(ReadFileBytes(s.dir + "/kept.k7", kept), keep);
        if (keep) {
            EXPECT_NE(kept.find("SNAP"), std::string::npos) << "the kept changes were not saved";
        }
    }
}
