// Tape deck files: load, unload, flush and its guard, seek, status text,
// and the cold start reload.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/storage/tape_fixture.h"
#include "core/shell/cold_start.h"

namespace {

using TapeDeckFiles = TapeTest;

TEST_F(TapeDeckFiles, LoadReadsTheWholeFileAndRewinds) {
    std::vector<uint8_t> bytes(5000);
    // The pattern differs from byte to byte and repeats only every 256 bytes, so a block read
    // twice, dropped or shifted by less than that shows up in the comparison.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i ^ 0x5A);
    Load(bytes);
    ASSERT_TRUE(m.tapeDeck.loaded);
    EXPECT_EQ(Contents(), bytes);
    // A file load leaves 4096 spare bytes behind the tape's own, here 9096 in total; a restore
    // leaves only 256.
    EXPECT_EQ(m.tapeDeck.capacity, 5000 + 4096);
    EXPECT_EQ(m.tapeDeck.position, 0);
    EXPECT_FALSE(m.tapeDeck.modified);
    // A minimum, not an exact count: Load calls TapeUnload as well as TapeReload while the
    // counting hook is installed.
    EXPECT_GE(tapeRecorder.listingRefreshes, 1);
}

TEST_F(TapeDeckFiles, AColdStartsLoadOfAMissingFileIsSilent) {
    session.media.tapePath = dir.File("gone.k7");
    // The reason comes back as the system's text for ENOENT. With no warning posted, this return
    // value is the only report of the failure, and the path is dropped from the session.
    EXPECT_EQ(TapeReload(m, session.media, host), "No such file or directory");
    EXPECT_FALSE(m.tapeDeck.loaded);
    EXPECT_EQ(session.media.tapePath, "");
    EXPECT_TRUE(tapeRecorder.warnings.empty());
    EXPECT_FALSE(TempDir::Exists(dir.File("gone.k7")));
}

// The file the front end chose: loaded write-protected at normal speed, a
// missing one made as a blank tape only when asked, a path that cannot be
// a tape refused with its reason and nothing made.
TEST_F(TapeDeckFiles, TheLoadCommandTakesTheFileChosen) {
    // A directory under a tape's name: the path exists but cannot be read as a tape. Its row
    // expects fileAfter to be true because the refused load leaves the directory in place.
    ASSERT_EQ(mkdir(dir.File("folder.k7").c_str(), 0700), 0);
    TempDir::Write(dir.File("chosen.k7"), {1, 2, 3});
    struct Case {
        const char* name;
        bool create;
        bool loaded;
        int32_t length;
        bool fileAfter;
    } cases[] = {
        {"chosen.k7", false, true, 3, true},
        {"new.k7", true, true, 0, true},
        {"absent.k7", false, false, 0, false},
        {"no/such/dir/x.k7", true, false, 0, false},
        {"folder.k7", true, false, 0, true},
    };
    // The cases share one machine and their order matters. absent.k7 is tried while new.k7 is
    // still in the deck, so its row also shows that a failed load leaves the deck empty and both
    // session paths cleared.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both settings start opposite to what is expected below, so the load itself has to change
        // them, and it does so even when it fails.
        m.config.tapeWriteProtect = false;
        m.config.tapeActualSpeed = true;
        const std::string path = dir.File(c.name);
        const std::string error = TapeLoadFile(m, session.media, host, path, c.create);
        EXPECT_EQ(m.tapeDeck.loaded, c.loaded);
        EXPECT_EQ(error.empty(), c.loaded) << error;
        EXPECT_EQ(m.tapeDeck.length, c.length);
        EXPECT_EQ(session.media.tapePath, c.loaded ? path : std::string());
        EXPECT_EQ(session.media.tape.file, c.loaded ? path : std::string());
        EXPECT_TRUE(m.config.tapeWriteProtect);
        EXPECT_FALSE(m.config.tapeActualSpeed);
        EXPECT_EQ(std::filesystem::exists(path), c.fileAfter);
    }
    EXPECT_TRUE(tapeRecorder.warnings.empty()) << "the front end says it, not the deck";
}

// A new tape replaces the one in the deck only after its changes reached
// its file, so they never go to the new one.
TEST_F(TapeDeckFiles, LoadingAnotherFileWritesTheTapeInTheDeckBackFirst) {
    std::string path = Load({1, 2, 3});
    // Load leaves the tape writable and rewound, so the write trap replaces byte 0. Only the
    // buffer changes here; the file still holds 1, 2, 3 until something flushes it.
    Write(0x44);
    const std::string other = dir.File("other.k7");
    TempDir::Write(other, {9});
    // No flush is called in between: the load has to write 0x44 back to the first path before it
    // takes the new one.
    TapeLoadFile(m, session.media, host, other, false);
    EXPECT_EQ(TempDir::Read(path), (std::vector<uint8_t>{0x44, 2, 3}));
    EXPECT_EQ(TempDir::Read(other), std::vector<uint8_t>{9});
    EXPECT_EQ(Contents(), std::vector<uint8_t>{9});
    EXPECT_FALSE(m.tapeDeck.modified);
}

TEST_F(TapeDeckFiles, UnloadWritesOnlyAModifiedTape) {
    struct Case {
        bool write;
        std::vector<uint8_t> fileAfter;
    } cases[] = {
        {false, {1, 2, 3}},     // untouched: nothing is written
        {true, {0x10, 2, 3}},   // modified: the buffer replaces the file
    };
    for (const Case& c : cases) {
        // Load writes the file afresh and clears the modified flag first, so the second case
        // starts from 1, 2, 3 again and owes nothing to the first.
        std::string path = Load({1, 2, 3});
        if (c.write) Write(0x10);
        TapeUnload(m, session.media, host);
        EXPECT_EQ(TempDir::Read(path), c.fileAfter) << c.write;
        EXPECT_FALSE(m.tapeDeck.loaded);
        EXPECT_EQ(m.tapeDeck.length, 0);
        EXPECT_EQ(m.tapeDeck.position, 0);
        // Load left protection off, so this shows that the unload turns it back on.
        EXPECT_TRUE(m.config.tapeWriteProtect);
        EXPECT_EQ(session.media.tapePath, "");
    }
}

// The file the user named is written back whatever its name, and through a
// symbolic link to the link's target, the link staying a link.
TEST_F(TapeDeckFiles, FlushWritesTheFileTheUserChose) {
    const char* names[] = {"a.k7", "game.tap", "noextension", "link.k7"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        std::string path = dir.File(name);
        std::string real = dir.File(std::string("real-") + name);
        bool link = std::string(name) == "link.k7";
        // If the flush of the previous name failed, its change would still be pending, and the
        // unload would write it out in the middle of this case. Clearing the flag drops it.
        m.tapeDeck.modified = false;
        TapeUnload(m, session.media, host);
        TempDir::Write(link ? real : path, {7, 7, 7});
        if (link) { ASSERT_EQ(symlink(real.c_str(), path.c_str()), 0); }
        // The path is set by hand instead of through Load, which would write the bytes to the name
        // itself and leave no room to put a link there first.
        session.media.tapePath = path;
        TapeReload(m, session.media, host);
        ASSERT_TRUE(m.tapeDeck.loaded);
        m.config.tapeWriteProtect = false;
        Write(0x42);
        TapeFlush(m, session.media, host);
        EXPECT_FALSE(m.tapeDeck.modified);
        EXPECT_TRUE(tapeRecorder.warnings.empty());
        EXPECT_EQ(TempDir::Read(link ? real : path), (std::vector<uint8_t>{0x42, 7, 7}));
        struct stat st;
        // lstat looks at the name itself and does not follow it, so a flush that replaced the link
        // with a regular file would fail here even with the right bytes.
        EXPECT_EQ(lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode), link);
    }
}

// Another program changed the tape file: unasked, it is left alone and the
// tape goes beside it, each time under a new name.
TEST_F(TapeDeckFiles, AFileChangedOnDiskIsNeverOverwritten) {
    std::string path = Load({1, 2, 3, 4, 5, 6}, "game.k7");
    TempDir::Write(path, std::vector<uint8_t>(100, 0xFF));
    // The first copy takes the name without a number, so this file gets in the way only at the
    // second flush, which has to skip 2 and use 3.
    TempDir::Write(dir.File("game-korvex2.k7"), {5});  // some name already taken
    Write(9);
    TapeFlush(m, session.media, host, WriteBackAnswer{WriteBackChoice::Beside, {}});
    EXPECT_EQ(TempDir::Read(path), std::vector<uint8_t>(100, 0xFF));
    EXPECT_EQ(TempDir::Read(dir.File("game-korvex.k7")), (std::vector<uint8_t>{9, 2, 3, 4, 5, 6}));
    EXPECT_FALSE(m.tapeDeck.modified);
    // The flush did not move the tape: the first write left it at position 1, so 8 lands on the
    // second byte and the copy begins 9, 8, 3. The earlier copy has not become the tape's file
    // either, as this flush again picks a new name.
    Write(8);
    TapeFlush(m, session.media, host, WriteBackAnswer{WriteBackChoice::Beside, {}});
    EXPECT_EQ(TempDir::Read(dir.File("game-korvex2.k7")), std::vector<uint8_t>{5});
    EXPECT_EQ(TempDir::Read(dir.File("game-korvex3.k7")), (std::vector<uint8_t>{9, 8, 3, 4, 5, 6}));
    EXPECT_EQ(TempDir::Read(path), std::vector<uint8_t>(100, 0xFF));
}

// A write-back asked for without an answer writes nothing over a file
// another program changed: it says so, and the answer the front end got
// from the user decides.
TEST_F(TapeDeckFiles, TheUserDecidesAboutAFileChangedOnDisk) {
    struct Case {
        WriteBackChoice choice;
        std::vector<uint8_t> fileAfter;
        bool modifiedAfter;
        bool savedAs;
        bool beside;
        WriteBackKind kind;
    } cases[] = {
        {WriteBackChoice::Overwrite, {9, 2, 3}, false, false, false, WriteBackKind::Written},
        {WriteBackChoice::SaveAs, {0xEE}, false, true, false, WriteBackKind::Written},
        {WriteBackChoice::Beside, {0xEE}, false, false, true, WriteBackKind::Beside},
        {WriteBackChoice::Discard, {0xEE}, false, false, false, WriteBackKind::Nothing},
        {WriteBackChoice::Keep, {0xEE}, true, false, false, WriteBackKind::Kept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.choice));
        std::string path = Load({1, 2, 3}, "game.k7");
        std::string other = dir.File("other.k7");
        // The directory is shared by all cases. A copy left by SaveAs or Beside would make later
        // checks see an old file, or push Beside on to another name. Removing a file that is not
        // there is no error.
        std::filesystem::remove(other);
        std::filesystem::remove(dir.File("game-korvex.k7"));
        TempDir::Write(path, {0xEE});  // another program wrote it
        Write(9);
        // Without an answer the flush only reports Changed and names the file. The buffer and its
        // modified flag stay as they were, so the second call still has the change to act on.
        WriteBackResult asked = TapeFlush(m, session.media, host);
        EXPECT_EQ(asked.kind, WriteBackKind::Changed);
        EXPECT_EQ(asked.file, path);
        EXPECT_EQ(TempDir::Read(path), std::vector<uint8_t>{0xEE}) << "written before the answer";
        EXPECT_TRUE(m.tapeDeck.modified);
        WriteBackResult done = TapeFlush(m, session.media, host, WriteBackAnswer{c.choice, other});
        EXPECT_EQ(done.kind, c.kind);
        EXPECT_EQ(TempDir::Read(path), c.fileAfter);
        // Discard and Keep both leave the disk alone and differ only here: Discard clears the flag
        // and so gives the change up, Keep leaves it set for a later flush.
        EXPECT_EQ(m.tapeDeck.modified, c.modifiedAfter);
        EXPECT_EQ(TempDir::Exists(dir.File("game-korvex.k7")), c.beside);
        if (c.savedAs) {
            EXPECT_EQ(TempDir::Read(other), (std::vector<uint8_t>{9, 2, 3}));
            EXPECT_EQ(session.media.tapePath.string(), other) << "the tape's file from now on";
            EXPECT_EQ(session.media.tape.file, other);
        }
        m.tapeDeck.modified = false;
    }
}

TEST_F(TapeDeckFiles, SeekClampsToTheTape) {
    struct Case {
        int32_t target;
        int32_t want;
    } cases[] = {{-5, 0}, {0, 0}, {700, 700}, {1000, 1000}, {1000 + 512, 1000}, {-2147483647, 0}};
    Load(std::vector<uint8_t>(1000, 0));
    for (const Case& c : cases) {
        // A position equal to the length is valid and means the end of the tape, so 1000 stays and
        // 1512 comes back to 1000. Negative targets stop at 0, even close to the lowest int32_t.
        TapeSeek(m, host, c.target);
        EXPECT_EQ(m.tapeDeck.position, c.want) << c.target;
    }
    // Seeking leaves the overrun state.
    TapeSeek(m, host, 1000);
    // Reading at the end steps one past the length, to 1001, which a seek never produces. The seek
    // below asks for 1513 and lands on 1000.
    Read();
    ASSERT_EQ(m.tapeDeck.position, 1001);
    TapeSeek(m, host, m.tapeDeck.position + 512);
    EXPECT_EQ(m.tapeDeck.position, 1000);
}

TEST_F(TapeDeckFiles, StatusTextShowsCounterLengthProtectionAndName) {
    EXPECT_EQ(TapeStatusText(m, session.media), "");
    Load(std::vector<uint8_t>(2600, 0), "games.k7");
    // Counter and length are whole units of 512 bytes, rounded down: 1100 gives 2 and 2600 gives
    // 5, while 511 further down still gives 0.
    TapeSeek(m, host, 1100);
    m.config.tapeWriteProtect = true;
    EXPECT_EQ(TapeStatusText(m, session.media), "0002/0005 (R) games.k7");
    m.config.tapeWriteProtect = false;
    TapeSeek(m, host, 511);
    EXPECT_EQ(TapeStatusText(m, session.media), "0000/0005 (W) games.k7");
}

TEST_F(TapeDeckFiles, ColdStartFlushesRewindsAndKeepsTheFlags) {
    std::string path = Load({1, 2, 3, 4});
    TapeSeek(m, host, 2);
    Write(0x55);
    m.config.tapeActualSpeed = true;
    m.config.romChoice = 0;
    m.config.cpuKHz = 4000;
    session.media.sdPath.clear();
    ColdStart(session);
    // The write at position 2 reached the file during the cold start, before the tape was read
    // again; otherwise the reload would have brought back the old 3.
    EXPECT_EQ(TempDir::Read(path), (std::vector<uint8_t>{1, 2, 0x55, 4}));
    ASSERT_TRUE(m.tapeDeck.loaded);
    EXPECT_EQ(m.tapeDeck.position, 0);
    EXPECT_FALSE(m.tapeDeck.modified);
    // A cold start keeps both settings as they were, unlike TapeLoadFile, which turns protection
    // on and actual speed off.
    EXPECT_FALSE(m.config.tapeWriteProtect);
    EXPECT_TRUE(m.config.tapeActualSpeed);
    EXPECT_EQ(m.bus.trap, &MachineTapeTrap);
}

TEST_F(TapeDeckFiles, ColdStartKeepsChangesThatCouldNotBeWritten) {
    ASSERT_EQ(mkdir(dir.File("sub").c_str(), 0755), 0);
    std::string path = Load({1, 2, 3}, "sub/locked.k7");
    TapeSeek(m, host, 1);
    Write(0x66);
    // The file goes first because rmdir removes only an empty directory. From here on the changed
    // tape exists only in the deck's buffer.
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_EQ(rmdir(dir.File("sub").c_str()), 0);  // its directory is gone: nowhere to write
    // The reload first tries to write the change back. As that fails, it keeps the buffer and its
    // modified flag instead of dropping them, rewinds, and posts one warning.
    TapeReload(m, session.media, host);
    ASSERT_TRUE(m.tapeDeck.loaded);
    EXPECT_EQ(Contents(), (std::vector<uint8_t>{1, 0x66, 3}));
    EXPECT_TRUE(m.tapeDeck.modified);
    EXPECT_EQ(m.tapeDeck.position, 0);
    EXPECT_EQ(tapeRecorder.warnings, std::vector<int>{kWarnTapeWriteError});
    // Once the directory is back the next flush saves them.
    ASSERT_EQ(mkdir(dir.File("sub").c_str(), 0755), 0);
    // No answer is needed although the file is gone: a missing file does not count as changed by
    // another program, so the flush creates it again.
    TapeFlush(m, session.media, host);
    EXPECT_EQ(TempDir::Read(path), (std::vector<uint8_t>{1, 0x66, 3}));
}

TEST_F(TapeDeckFiles, RestoreReplacesTheBufferWithoutTouchingTheFile) {
    std::string path = Load({1, 2, 3});
    const uint8_t stored[5] = {9, 8, 7, 6, 5};
    struct Case {
        int32_t position;
        int32_t wantPosition;
    } cases[] = {{2, 2}, {6, 6}, {7, 6}, {-3, 0}};
    // A restore accepts 0 to 6 for these 5 bytes, one more than a seek does, so a tape saved after
    // reading past its end returns to that state. 7 is cut to 6 and -3 becomes 0.
    for (const Case& c : cases) {
        ASSERT_TRUE(TapeRestore(m, stored, 5, c.position, true, false));
        EXPECT_EQ(Contents(), (std::vector<uint8_t>{9, 8, 7, 6, 5}));
        EXPECT_EQ(m.tapeDeck.capacity, 5 + 256);
        EXPECT_EQ(m.tapeDeck.position, c.wantPosition) << c.position;
    }
    EXPECT_EQ(TempDir::Read(path), (std::vector<uint8_t>{1, 2, 3}));
    // Reads continue from the restored position.
    TapeSeek(m, host, 4);
    // The trap returns the byte in the high half of AF; position 4 holds the last of the stored
    // bytes, 5.
    EXPECT_EQ(Read().af >> 8, 5);
}

TEST_F(TapeDeckFiles, RestoreWithANegativeLengthEmptiesTheDeck) {
    // A tape is loaded first, so the checks below show that the refused restore cleared the deck
    // and did not merely find it empty.
    Load({1});
    uint8_t byte = 0;
    // The pointer is valid and both flags are true, so the negative length alone causes the
    // refusal.
    EXPECT_FALSE(TapeRestore(m, &byte, -1, 0, true, true));
    EXPECT_FALSE(m.tapeDeck.loaded);
    EXPECT_FALSE(m.tapeDeck.modified);
    EXPECT_EQ(m.tapeDeck.length, 0);
    EXPECT_EQ(m.tapeDeck.data, nullptr);
}

}  // namespace
