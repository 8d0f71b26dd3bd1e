/*
 * Pins the settings file byte for byte: a 32-byte header with two-byte numbers, high byte first,
 * then the tape, SD and keyboard text paths, each closed by a 0. Most tests build bytes with
 * ValidHeader and WithPaths, write them to a temporary korvex.ini and check what SettingsRead puts
 * into the session and the machine; others start from the session and check what SettingsWrite
 * produces. A foreign or unreadable file counts as a first start, while one bad field costs only
 * that field. The last tests cover where the file is looked for and how a window size becomes zoom
 * percents.
 */
#include "core/shell/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/keyboard/key_map.h"
#include "core/machine/machine.h"
#include "tests/shell/temp_dir.h"
#include "tests/support/machine_record.h"

namespace {

// A valid file: version 5, every field off its default, three paths.
std::vector<uint8_t> ValidHeader() {
    // Bytes not set below stay 0. That includes the rewind seconds at 12 and 13, where 0 is out of
    // range, so this header leaves the rewind setting at its default.
    std::vector<uint8_t> h(32, 0);
    // The version comes first; a file with 4 here is refused as a whole.
    h[0] = 5;
    h[1] = 1;                    // English
    h[2] = 2;                    // korvex.rom
    h[3] = 2;                    // 16K + 32K
    // High byte first: 0x4E * 256 + 0x20 = 19968 + 32 = 20000.
    h[4] = 0x4E, h[5] = 0x20;    // 20000 kHz
    // 0x02 + 0x08. Bit 0 is clear, which turns write protection off, so that flag differs from its
    // default as well.
    h[6] = 0x0A;                 // audible, SD interface
    h[7] = 0x00, h[8] = 0x96;    // 150 %
    h[9] = 0x01, h[10] = 0x2C;   // 300 %
    h[11] = 7;
    h[16] = 0x12, h[17] = 0x34;  // breakpoint
    h[18] = 0xAB, h[19] = 0xCD;  // memory address
    h[20] = 0x80, h[21] = 0x00;  // load address
    h[22] = 0x5A;                // fill byte
    return h;
}

// Takes the header by value, so the caller's copy stays 32 bytes long and can be used again.
std::vector<uint8_t> WithPaths(std::vector<uint8_t> bytes, const std::string& a, const std::string& b,
                               const std::string& c) {
    for (const std::string* s : {&a, &b, &c}) {
        bytes.insert(bytes.end(), s->begin(), s->end());
        // The 0 is added for an empty path too. Without it the next path would move up into its
        // place.
        bytes.push_back(0);
    }
    return bytes;
}

class SettingsFile : public MachineTest {
protected:
    void SetUp() override {
        // Switched off by hand, as SettingsDefaults does not touch it, and before the memory is
        // mapped.
        m.config.sdInterface = false;
        MachineMapMemory(m);
        SettingsDefaults(session);
    }
    TempDir dir;
    // Built from dir, so dir has to be declared above it: members are initialized in the order of
    // their declaration.
    std::string path = dir.File("korvex.ini");
};

TEST_F(SettingsFile, DefaultsAreTheFirstStartValues) {
    m.config.sdInterface = true;  // not a default: left alone
    MachineMapMemory(m);
    session.settings.volume = 0;
    SettingsDefaults(session);
    EXPECT_EQ(session.settings.language, kFrench);
    EXPECT_EQ(m.config.romChoice, 1);
    EXPECT_EQ(m.config.ramExtension, 0);
    EXPECT_EQ(m.config.cpuKHz, 4000);
    EXPECT_TRUE(m.config.tapeWriteProtect);
    EXPECT_TRUE(m.config.tapeAudible);
    EXPECT_FALSE(m.config.tapeActualSpeed);
    EXPECT_TRUE(m.config.sdInterface);
    EXPECT_EQ(session.settings.zoomWidthPercent, 200);
    EXPECT_EQ(session.settings.zoomHeightPercent, 200);
    EXPECT_EQ(session.settings.volume, 4);
    EXPECT_EQ(session.settings.rewindSeconds, 600);
    EXPECT_EQ(session.debugger.loadAddress, 0x4000);
    EXPECT_EQ(session.debugger.fillByte, 0xFF);
    EXPECT_EQ(session.debugger.breakpoint, 0);
    EXPECT_EQ(session.media.tapePath, "");
}

TEST_F(SettingsFile, FilesThatAreNotOursAreAFirstStartWithTheDefaults) {
    std::vector<uint8_t> version4 = WithPaths(ValidHeader(), "a.k7", "", "");
    // Everything but the version is valid, so English or the tape path would show if the file were
    // read after all.
    version4[0] = 4;
    std::vector<uint8_t> shortFile = ValidHeader();
    // One byte short of a full header.
    shortFile.resize(31);
    struct Case {
        const char* name;
        bool create;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"missing", false, {}},
        {"empty", true, {}},
        {"31 bytes", true, shortFile},
        {"version 4", true, version4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file of the case before has to go, or "missing" would not be missing. A failed
        // remove is fine, since the first case has nothing to delete.
        std::remove(path.c_str());
        if (c.create) WriteBytes(path, c.bytes);
        SettingsDefaults(session);
        EXPECT_EQ(SettingsRead(session, path.c_str()), kSettingsFirstStart);
        EXPECT_EQ(session.settings.language, kFrench);
        EXPECT_EQ(m.config.romChoice, 1);
        EXPECT_EQ(m.config.cpuKHz, 4000);
        EXPECT_EQ(session.settings.zoomWidthPercent, 200);
        EXPECT_EQ(session.media.tapePath, "");
    }
}

TEST_F(SettingsFile, ExactlyThirtyTwoBytesLoadTheHeaderAndThreeEmptyPaths) {
    // Old paths in memory show that a path absent from the file is set to empty, not left as it
    // was.
    session.media.tapePath = "old";
    session.media.sdPath = "old";
    session.media.keyboardTextPath = "old";
    WriteBytes(path, ValidHeader());
    ASSERT_EQ(SettingsRead(session, path.c_str()), kSettingsLoaded);
    EXPECT_EQ(session.settings.language, kEnglish);
    EXPECT_EQ(m.config.romChoice, 2);
    EXPECT_EQ(m.config.ramExtension, 2);
    EXPECT_EQ(m.config.cpuKHz, 20000);
    EXPECT_FALSE(m.config.tapeWriteProtect);
    EXPECT_TRUE(m.config.tapeAudible);
    EXPECT_FALSE(m.config.tapeActualSpeed);
    EXPECT_TRUE(m.config.sdInterface);
    EXPECT_EQ(session.settings.zoomWidthPercent, 150);
    EXPECT_EQ(session.settings.zoomHeightPercent, 300);
    EXPECT_EQ(session.settings.volume, 7);
    EXPECT_EQ(session.debugger.breakpoint, 0x1234);
    EXPECT_EQ(session.debugger.memoryAddress, 0xABCD);
    EXPECT_EQ(session.debugger.loadAddress, 0x8000);
    EXPECT_EQ(session.debugger.fillByte, 0x5A);
    EXPECT_EQ(session.media.tapePath, "");
    EXPECT_EQ(session.media.sdPath, "");
    EXPECT_EQ(session.media.keyboardTextPath, "");
}

TEST_F(SettingsFile, OutOfRangeFieldsKeepTheirDefaultsAndTheRestLoads) {
    struct Case {
        const char* name;
        // The place of the field's first byte in the header; it also picks the field to check in
        // the switch below.
        int offset;
        std::vector<uint8_t> value;
        bool accepted;
    };
    // Values sit on both sides of each limit: 0x018F is 399 and 0x0190 is 400, 0x9C40 is 40000,
    // 0x03E7 is 999, 0x0E10 is 3600. Refused values are not clamped to the nearest limit; the
    // default is kept.
    const Case cases[] = {
        {"language 2", 1, {2}, false},
        {"language 1", 1, {1}, true},
        {"rom 3", 2, {3}, false},
        {"ram 3", 3, {3}, false},
        {"frequency 399", 4, {0x01, 0x8F}, false},
        {"frequency 400", 4, {0x01, 0x90}, true},
        {"frequency 40000", 4, {0x9C, 0x40}, true},
        {"frequency 40001", 4, {0x9C, 0x41}, false},
        {"zoom width 0", 7, {0, 0}, false},
        {"zoom width 1", 7, {0, 1}, true},
        {"zoom width 999", 7, {0x03, 0xE7}, true},
        {"zoom width 1000", 7, {0x03, 0xE8}, false},
        {"zoom height 0", 9, {0, 0}, false},
        {"volume 9", 11, {9}, true},
        {"volume 10", 11, {10}, false},
        {"rewind 0 (a file of before the setting)", 12, {0, 0}, false},
        {"rewind 9", 12, {0, 9}, false},
        {"rewind 10", 12, {0, 10}, true},
        {"rewind 3600", 12, {0x0E, 0x10}, true},
        {"rewind 3601", 12, {0x0E, 0x11}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = ValidHeader();
        // Only the bytes under test are replaced, so a failure points to that field alone.
        for (size_t k = 0; k < c.value.size(); ++k) bytes[c.offset + k] = c.value[k];
        WriteBytes(path, WithPaths(bytes, "t.k7", "s.sd", "k.txt"));
        SettingsDefaults(session);
        ASSERT_EQ(SettingsRead(session, path.c_str()), kSettingsLoaded);
        // Puts the two bytes together as the reader should: {0x01, 0x90} gives 256 + 144 = 400.
        int stored = c.value.size() == 2 ? c.value[0] << 8 | c.value[1] : c.value[0];
        // fallback is the default expected when the value is refused.
        int field = 0, fallback = 0;
        switch (c.offset) {
            case 1: field = session.settings.language, fallback = 0; break;
            case 2: field = m.config.romChoice, fallback = 1; break;
            case 3: field = m.config.ramExtension, fallback = 0; break;
            case 4: field = m.config.cpuKHz, fallback = 4000; break;
            case 7: field = session.settings.zoomWidthPercent, fallback = 200; break;
            case 9: field = session.settings.zoomHeightPercent, fallback = 200; break;
            case 11: field = session.settings.volume, fallback = 4; break;
            case 12: field = session.settings.rewindSeconds, fallback = 600; break;
        }
        EXPECT_EQ(field, c.accepted ? stored : fallback);
        // The other fields still load.
        if (c.offset != 11) {
            // Left out when the volume itself is the field under test, since then it is not 7. The
            // same goes for the frequency below.
            EXPECT_EQ(session.settings.volume, 7);
        }
        if (c.offset != 4) {
            EXPECT_EQ(m.config.cpuKHz, 20000);
        }
        EXPECT_EQ(session.debugger.memoryAddress, 0xABCD);
        EXPECT_EQ(session.media.keyboardTextPath, "k.txt");
    }
}

TEST_F(SettingsFile, FlagsAreTakenFromTheirOwnBits) {
    struct Case {
        uint8_t flags;
        bool protect, audible, actual, sd, byCharacter, smooth, askColdStart;
    };
    // One bit per flag, and then a mix. 0x40 works the other way round: set, it switches the cold
    // start question off, so a zero byte means asking. 0xF5 is 0x80 + 0x40 + 0x20 + 0x10 + 0x04 +
    // 0x01, which leaves only the sound and the SD interface off among the plain flags.
    const Case cases[] = {{0x00, false, false, false, false, false, false, true},
                          {0x01, true, false, false, false, false, false, true},
                          {0x02, false, true, false, false, false, false, true},
                          {0x04, false, false, true, false, false, false, true},
                          {0x08, false, false, false, true, false, false, true},
                          {0x10, false, false, false, false, true, false, true},
                          {0x20, false, false, false, false, false, true, true},
                          {0x40, false, false, false, false, false, false, false},
                          {0xF5, true, false, true, false, true, true, false},
                          {0x80, false, false, false, false, false, false, true}};
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = ValidHeader();
        bytes[6] = c.flags;
        WriteBytes(path, bytes);
        ASSERT_EQ(SettingsRead(session, path.c_str()), kSettingsLoaded);
        // The cast prints the flags as a number; a uint8_t would come out as a character.
        EXPECT_EQ(m.config.tapeWriteProtect, c.protect) << int(c.flags);
        EXPECT_EQ(m.config.tapeAudible, c.audible) << int(c.flags);
        EXPECT_EQ(m.config.tapeActualSpeed, c.actual) << int(c.flags);
        EXPECT_EQ(m.config.sdInterface, c.sd) << int(c.flags);
        EXPECT_EQ(session.settings.typeByCharacter, c.byCharacter) << int(c.flags);
        EXPECT_EQ(session.settings.smoothScaling, c.smooth) << int(c.flags);
        EXPECT_EQ(session.settings.confirmColdStart, c.askColdStart) << int(c.flags);
        // Written back the same.
        ASSERT_TRUE(SettingsWrite(session, path.c_str()));
        std::vector<uint8_t> written = ReadBytes(path);
        ASSERT_GT(written.size(), 6u);
        // Bit 7 has no meaning to the reader and is written as 0: 0xF5 comes back as 0x75 and 0x80
        // as 0.
        EXPECT_EQ(written[6], c.flags & 0x7F) << int(c.flags);
    }
}

// A path is read up to its 0 byte or the end of the file. One longer than
// the 259 bytes the file holds was not written by us: it is not used (never
// cut into another file's name), the rest skipped, and that is said.
TEST_F(SettingsFile, PathsEndAtZeroOrEndOfFileAndALongerOneIsNotUsed) {
    const std::string long300(300, 'p');
    struct Case {
        const char* name;
        std::vector<uint8_t> tail;
        std::string tape, sd, text;
        bool said;
    };
    std::vector<uint8_t> unterminated(long300.begin(), long300.end());
    std::vector<uint8_t> longThenShort(long300.begin(), long300.end());
    // Skipping has to stop right after the long path's 0. Then "b" is read as the SD path and not
    // as a piece of the tape path.
    longThenShort.insert(longThenShort.end(), {0, 'b', 0});
    // The longest path that is still used, and without a report.
    const std::string long259(259, 'q');
    std::vector<uint8_t> whole259(long259.begin(), long259.end());
    whole259.insert(whole259.end(), {0, 'b', 0});
    std::vector<uint8_t> missingThird = {'a', 0, 'b', 0};
    // The end of the file closes a path as well as a 0 does, so "cd" is complete.
    std::vector<uint8_t> cutLast = {'a', 0, 'b', 0, 'c', 'd'};
    const Case cases[] = {
        {"300 characters without terminator", unterminated, "", "", "", true},
        {"300 characters then a short path", longThenShort, "", "b", "", true},
        {"259 characters then a short path", whole259, long259, "b", "", false},
        {"third path missing", missingThird, "a", "b", "", false},
        {"last path without terminator", cutLast, "a", "b", "cd", false},
    };
    // Static, so that the lambda needs no capture and can be stored as a plain function pointer.
    static std::vector<std::string> said;
    host.files.read = [](void*, const std::string& text) { said.push_back(text); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        said.clear();
        std::vector<uint8_t> bytes = ValidHeader();
        bytes.insert(bytes.end(), c.tail.begin(), c.tail.end());
        WriteBytes(path, bytes);
        // The third path is empty or "cd" in each case, so a leftover "old" would show.
        session.media.keyboardTextPath = "old";
        ASSERT_EQ(SettingsRead(session, path.c_str()), kSettingsLoaded);
        EXPECT_EQ(session.media.tapePath, c.tape);
        EXPECT_EQ(session.media.sdPath, c.sd);
        EXPECT_EQ(session.media.keyboardTextPath, c.text);
        // One report for one long path, and silence for the short ones.
        ASSERT_EQ(said.size(), c.said ? 1u : 0u);
        if (c.said) { EXPECT_NE(said[0].find("longer than 259 bytes"), std::string::npos) << said[0]; }
    }
    // Unhooked, so that a later read does not report into this test's list.
    host.files.read = nullptr;
}

// A path of any length in memory; one that does not fit the file's 259
// bytes is stored empty, never cut, and the write says so.
TEST_F(SettingsFile, APathThatDoesNotFitIsStoredEmptyAndSaid) {
    // 200 + 1 + 100 + 3 = 304 bytes, with a slash inside: cutting it at 259 would name a different
    // file in the same directory.
    session.media.tapePath = std::string(200, 'a') + "/" + std::string(100, 'b') + ".k7";
    session.media.sdPath = "carte.sd";
    // One byte more than fits.
    session.media.keyboardTextPath = std::string(260, 't');
    WriteOutcome outcome;
    // The write still counts as a success. The paths left out are named in the outcome's reason,
    // so a caller has to look there even after true.
    ASSERT_TRUE(SettingsWrite(session, path.c_str(), &outcome));
    EXPECT_NE(outcome.reason.find("the tape " + session.media.tapePath.string() + " is longer than 259 bytes"),
              std::string::npos)
        << outcome.reason;
    EXPECT_NE(outcome.reason.find("the text file"), std::string::npos) << outcome.reason;
    std::vector<uint8_t> bytes = ReadBytes(path);
    ASSERT_GE(bytes.size(), static_cast<size_t>(kSettingsHeaderSize));
    // A lone 0 for the tape, "carte.sd" with its 0, and a lone 0 for the text file: the SD path
    // keeps its place between two empty ones.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + kSettingsHeaderSize, bytes.end()),
              (std::vector<uint8_t>{0, 'c', 'a', 'r', 't', 'e', '.', 's', 'd', 0, 0}));
    ASSERT_EQ(SettingsRead(session, path.c_str()), kSettingsLoaded);
    EXPECT_EQ(session.media.tapePath, "");
    EXPECT_EQ(session.media.sdPath, "carte.sd");
}

TEST_F(SettingsFile, WriteProducesTheLayoutByteForByte) {
    session.settings.language = kEnglish;
    m.config.romChoice = 0;
    m.config.ramExtension = 1;
    m.config.cpuKHz = 4000;
    m.config.tapeWriteProtect = true;
    m.config.tapeAudible = false;
    m.config.tapeActualSpeed = true;
    m.config.sdInterface = true;
    MachineMapMemory(m);
    session.settings.typeByCharacter = true;
    session.settings.smoothScaling = false;
    session.settings.zoomWidthPercent = 999;
    session.settings.zoomHeightPercent = 1;
    session.settings.volume = 9;
    session.settings.rewindSeconds = 1200;
    session.debugger.breakpoint = 0xFEDC;
    session.debugger.memoryAddress = 0x0102;
    session.debugger.loadAddress = 0xC000;
    // 0 is a real value here, unlike the default 0xFF, and has to be written as such.
    session.debugger.fillByte = 0x00;
    session.media.tapePath = "/home/u/jeu.k7";
    session.media.sdPath = "";
    session.media.keyboardTextPath = "liste.txt";
    ASSERT_TRUE(SettingsWrite(session, path.c_str()));

    // The two-byte numbers are 0x0FA0 = 4000, 0x03E7 = 999, 0x0001 = 1 and 0x04B0 = 1200. The
    // flags are 0x10 typing by character + 0x08 SD + 0x04 actual speed + 0x01 write protection =
    // 0x1D. Bytes that hold no field are written as 0.
    std::vector<uint8_t> expected = {5,    1, 0, 1, 0x0F, 0xA0, 0x1D, 0x03, 0xE7, 0x00, 0x01, 9, 0x04, 0xB0, 0, 0,
                                     0xFE, 0xDC, 0x01, 0x02, 0xC0, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    expected = WithPaths(expected, "/home/u/jeu.k7", "", "liste.txt");
    EXPECT_EQ(ReadBytes(path), expected);
}

TEST_F(SettingsFile, WhatIsWrittenReadsBackTheSame) {
    session.settings.language = kEnglish;
    m.config.cpuKHz = 12345;
    session.settings.zoomWidthPercent = 321;
    session.debugger.fillByte = 0x77;
    session.settings.rewindSeconds = 90;
    std::string longPath(kPathSize - 1, 'x');
    session.media.tapePath = longPath.c_str();
    session.media.sdPath = "carte.sd";
    ASSERT_TRUE(SettingsWrite(session, path.c_str()));
    // The defaults in between wipe the values from memory, so what is found afterwards can only
    // come from the file.
    SettingsDefaults(session);
    ASSERT_EQ(SettingsRead(session, path.c_str()), kSettingsLoaded);
    EXPECT_EQ(session.settings.language, kEnglish);
    EXPECT_EQ(m.config.cpuKHz, 12345);
    EXPECT_EQ(session.settings.zoomWidthPercent, 321);
    EXPECT_EQ(session.debugger.fillByte, 0x77);
    EXPECT_EQ(session.settings.rewindSeconds, 90);
    EXPECT_EQ(session.media.tapePath, longPath);
    EXPECT_EQ(session.media.sdPath, "carte.sd");
    EXPECT_EQ(session.media.keyboardTextPath, "");
}

std::vector<std::string> readReports;
// Matches the report hook's signature; the first argument is not needed here.
void CollectReadReport(void*, const std::string& text) { readReports.push_back(text); }

// The settings file and the key map that are there but cannot be read: each
// reader says why, once, and keeps the defaults; a missing one is silent.
TEST_F(SettingsFile, OwnFilesThatCannotBeReadAreSaidAndTheDefaultsKept) {
    const std::string keyPath = dir.File("korvex.key");
    SetKeyMapPath(session.media, keyPath.c_str());
    host.files.read = CollectReadReport;
    // Contents that would show if read: English, and a changed first key.
    std::vector<uint8_t> ini = WithPaths(ValidHeader(), "a.k7", "", "");
    // One byte over the limit behind a valid start, so only the size check can keep English and
    // the tape path out.
    ini.resize(kMaxSettingsFileBytes + 1, 0);
    std::vector<uint8_t> key(kMaxKeyMapFileBytes + 1, 0x7A);
    enum Kind { kMissing, kDirectory, kFifo, kOversized, kUnreadable };
    struct Case {
        const char* name;
        Kind kind;
        const char* reason;  // in the report; null: no report
    };
    const Case cases[] = {
        {"missing", kMissing, nullptr},
        {"directory", kDirectory, "is a directory, not a regular file"},
        {"FIFO", kFifo, "is a FIFO, not a regular file"},
        {"oversized", kOversized, "bytes, more than the 65536 it can hold"},
        {"unreadable", kUnreadable, "Permission denied"},
    };
    // Both readers go through the same cases, so they have to agree on what is reported and what
    // is silent.
    for (bool keyMapFile : {false, true}) {
        const std::string& file = keyMapFile ? keyPath : path;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(keyMapFile ? "korvex.key " : "korvex.ini ") + c.name);
            // Permission bits do not stop root, so this case would read the file and fail for the
            // wrong reason.
            if (c.kind == kUnreadable && geteuid() == 0) continue;  // root reads it anyway
            // Takes away whatever the case before left, be it a directory, a FIFO or a file;
            // creating the next kind would otherwise fail or be skewed.
            std::filesystem::remove_all(file);
            switch (c.kind) {
                case kMissing: break;
                case kDirectory: std::filesystem::create_directory(file); break;
                // A plain open for reading would wait here for a writer, so the reader has to look
                // at the kind of file without blocking.
                case kFifo: ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); break;
                case kOversized: WriteBytes(file, keyMapFile ? key : ini); break;
                case kUnreadable:
                    // 300 bytes are well under the size limit, which leaves the permission as the
                    // only reason to refuse. They start like the oversized file, so the content
                    // would show if it were read.
                    WriteBytes(file, std::vector<uint8_t>(keyMapFile ? key.begin() : ini.begin(),
                                                          (keyMapFile ? key.begin() : ini.begin()) + 300));
                    chmod(file.c_str(), 0);
                    break;
            }
            readReports.clear();
            SettingsDefaults(session);
            if (keyMapFile) {
                LoadKeyMap(m, session.keyMap, session.media.keyMapFile, host.files);
                // A key map file full of 0x7A would have changed the first key; the table's own
                // key shows that nothing was taken from it.
                EXPECT_EQ(session.keyMap.pcKey[0], keyTable[0].defaultPcKey);
            } else {
                EXPECT_EQ(SettingsRead(session, path.c_str()), kSettingsFirstStart);
                EXPECT_EQ(session.settings.language, kFrench);
                EXPECT_EQ(session.media.tapePath, "");
            }
            // A missing file is an ordinary first start, so there is nothing to tell the user.
            if (!c.reason) {
                EXPECT_TRUE(readReports.empty());
                continue;
            }
            ASSERT_EQ(readReports.size(), 1u);
            // rfind with position 0 matches only at the start, so the report has to begin with the
            // file's full name.
            EXPECT_EQ(readReports[0].rfind("could not read " + file + ": ", 0), 0u) << readReports[0];
            EXPECT_NE(readReports[0].find(c.reason), std::string::npos) << readReports[0];
            EXPECT_NE(readReports[0].find("the defaults are used"), std::string::npos) << readReports[0];
        }
        std::filesystem::remove_all(file);
    }
    host.files.read = nullptr;
    SetKeyMapPath(session.media, nullptr);
}

TEST_F(SettingsFile, AFileThatCannotBeCreatedIsReported) {
    // The parent directories do not exist, and writing does not create them: it returns false.
    EXPECT_FALSE(SettingsWrite(session, dir.File("no/such/dir/korvex.ini").c_str()));
}

TEST_F(SettingsFile, InitReadsTheSettingsFileOfThePlaces) {
    FilePlaces places = WindowPlaces({dir.path, dir.File("home"), "", ""});
    // The paths expected below are the ones under the home directory, so the test stops here if
    // the places come out portable.
    ASSERT_FALSE(places.portable);
    EXPECT_EQ(SettingsInit(session, places), kSettingsFirstStart);
    EXPECT_EQ(session.media.dataDirectory, dir.File("home/.local/share/korvex/"));
    // SettingsInit also works out what follows from the settings: the top of RAM, the lowest
    // writable address and the line period. A first start gets them from the defaults.
    EXPECT_EQ(m.ramTop, 0x7FFF);
    EXPECT_EQ(m.writeFloor, 0x4000);
    EXPECT_EQ(m.linePeriod, 4000 * 20 / 31);

    // Read from the configuration directory, never from the start directory.
    std::vector<uint8_t> bytes = ValidHeader();
    // RAM choice 1 instead of the header's 2, so the top of RAM should move from 0x7FFF to 0xBFFF.
    bytes[3] = 1;
    std::filesystem::create_directories(dir.File("home/.config/korvex"));
    WriteBytes(dir.File("home/.config/korvex/korvex.ini"), bytes);
    EXPECT_EQ(SettingsInit(session, places), kSettingsLoaded);
    EXPECT_EQ(m.ramTop, 0xBFFF);
    // The period follows the clock from the file: 400000 / 31 = 12903 in whole numbers.
    EXPECT_EQ(m.linePeriod, 20000 * 20 / 31);
    EXPECT_EQ(SettingsFilePath(session), dir.File("home/.config/korvex/korvex.ini"));

    // Puts the places back to the current directory, away from the temporary home. The header's
    // flag byte had switched the SD interface on, so that is undone and the memory mapped again.
    UsePlaces(session, CurrentDirectoryPlaces());
    m.config.sdInterface = false;
    MachineMapMemory(m);
}

TEST(SettingsZoom, WindowSizeGivesTheNearestPercent) {
    struct Case {
        // The outer window size, then the borders around the picture. The side border counts
        // twice, the top and bottom once each.
        int width, height, side, top, bottom;
        int zoomWidth, zoomHeight;
    };
    // 336 by 270 is the picture at 100 %. For the default window, 680 - 8 = 672 and 600 - 60 =
    // 540, both 200 %. Results are rounded, not cut: 3 * 100 / 336 = 0.89 gives 1, and 337 * 100 /
    // 336 = 100.3 gives 100.
    const Case cases[] = {
        {672 + 8, 540 + 60, 4, 40, 20, 200, 200},   // the default window
        {336, 270, 0, 0, 0, 100, 100},
        {504 + 8, 405 + 60, 4, 40, 20, 150, 150},   // enlarged by hand
        {1000, 700, 4, 40, 20, 295, 237},           // 992*100/336 = 295.2, 640*100/270 = 237.03
        {337 + 8, 271 + 60, 4, 40, 20, 100, 100},   // rounds to the nearest
        {3 + 8, 3 + 60, 4, 40, 20, 1, 1},
    };
    for (const Case& c : cases) {
        ZoomPercents z = ZoomFromWindowSize(c.width, c.height, c.side, c.top, c.bottom);
        EXPECT_EQ(z.width, c.zoomWidth) << c.width;
        EXPECT_EQ(z.height, c.zoomHeight) << c.height;
    }
}

}  // namespace
