// korvex.key: reading over the defaults, writing only a changed map, deleting.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/keyboard/key_map.h"
#include "core/machine/machine.h"
#include "core/shell/cold_start.h"
#include "core/settings/settings.h"
#include "tests/support/machine_record.h"
#include "tests/support/temp_dir.h"

namespace {

// Each value becomes four bytes, low byte first, whatever the byte order of the host: 0x140 gives
// 40 01 00 00.
std::vector<uint8_t> Le32(std::initializer_list<uint32_t> values) {
    std::vector<uint8_t> out;
    for (uint32_t v : values)
        for (int b = 0; b < 4; ++b) out.push_back(static_cast<uint8_t>(v >> (8 * b)));
    return out;
}

class KeyMapFile : public MachineTest {
protected:
    TempDir dir;
    void SetUp() override { dir.Enter(); }
    // Entries below first are not checked, so a caller passes the number of entries its file
    // replaced; 0 checks the whole map.
    void ExpectDefaultsFrom(int first) {
        for (int i = first; i < kKeyCount; ++i) EXPECT_EQ(session.keyMap.pcKey[i], keyTable[i].defaultPcKey) << i;
    }
};

TEST_F(KeyMapFile, MissingFileGivesDefaultsAndReleasesEverything) {
    // A cleared latch bit means a key is down, so this presses everything. Entry 5 then gets a
    // stale value that the load must overwrite even though there is no file.
    std::memset(m.portLatch, 0, sizeof m.portLatch);
    session.keyMap.pcKey[5] = 0x123;
    LoadKeyMap(m, session.keyMap, session.media.keyMapFile, host.files);
    ExpectDefaultsFrom(0);
    for (int p : {7, 8, 0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87}) EXPECT_EQ(m.portLatch[p], 0xFF) << p;
    // The ports next to the released ones keep their zeros: the load may lift 7, 8 and 80h to 87h,
    // but must not fill the whole latch array.
    EXPECT_EQ(m.portLatch[9], 0);
    EXPECT_EQ(m.portLatch[0x88], 0);
}

// The cases share one map, so each load has to start again from the defaults. Otherwise the 5-byte
// case would change only the low byte of the 0x140 left by the case before it and give 0x144
// instead of 0x044.
TEST_F(KeyMapFile, FileIsReadOverTheDefaultsBytewise) {
    struct Case {
        std::vector<uint8_t> bytes;
        std::vector<int32_t> leading;  // expected session.keyMap.pcKey[0..]
        const char* what;
    } cases[] = {
        {{}, {}, "empty file"},
        {Le32({0x03F, 0x140}), {0x03F, 0x140}, "8 bytes replace entries 0 and 1"},
        {{0x3F, 0, 0, 0, 0x44}, {0x03F, 0x044}, "5 bytes: entry 1 gets only its low byte"},
        {Le32({0xFFFFFFFFu}), {-1}, "signed little-endian"},
        {Le32({0x01020304u}), {0x01020304}, "byte order"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir::Write(kKeyMapFile, c.bytes);
        LoadKeyMap(m, session.keyMap, session.media.keyMapFile, host.files);
        for (size_t i = 0; i < c.leading.size(); ++i) EXPECT_EQ(session.keyMap.pcKey[i], c.leading[i]) << i;
        ExpectDefaultsFrom(static_cast<int>(c.leading.size()));
    }
}

// The file holds 85 entries, 340 bytes, and the map 75. Entry 74 must come out as 0x14A, and the
// 40 bytes left over must neither fail the load nor disturb what was read.
TEST_F(KeyMapFile, OnlyTheFirst300BytesAreRead) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < kKeyCount + 10; ++i) {
        std::vector<uint8_t> one = Le32({static_cast<uint32_t>(0x100 + i)});
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    TempDir::Write(kKeyMapFile, bytes);
    LoadKeyMap(m, session.keyMap, session.media.keyMapFile, host.files);
    for (int i = 0; i < kKeyCount; ++i) EXPECT_EQ(session.keyMap.pcKey[i], 0x100 + i);
}

TEST_F(KeyMapFile, DefaultMapIsNotWrittenAndAChangedOneRoundTrips) {
    KeyMapSetDefaults(session.keyMap);
    EXPECT_FALSE(KeyMapWrite(session.keyMap, session.media.keyMapFile, host.files));
    EXPECT_FALSE(TempDir::Exists(kKeyMapFile));

    session.keyMap.pcKey[11] = 0x03F;  // DELTA on F5
    session.keyMap.pcKey[68] = 0x11D;
    ASSERT_TRUE(KeyMapWrite(session.keyMap, session.media.keyMapFile, host.files));
    std::vector<uint8_t> bytes = TempDir::Read(kKeyMapFile);
    ASSERT_EQ(bytes.size(), 300u);
    // An entry starts at four times its index: 11 is at byte 44 and 68 at byte 272, where 0x11D is
    // stored as 1D 01.
    EXPECT_EQ(bytes[44], 0x3F);
    EXPECT_EQ(bytes[45], 0x00);
    EXPECT_EQ(bytes[272], 0x1D);
    EXPECT_EQ(bytes[273], 0x01);

    // Back to the defaults first, so that the changed values seen after the load can only have
    // come from the file.
    KeyMapSetDefaults(session.keyMap);
    LoadKeyMap(m, session.keyMap, session.media.keyMapFile, host.files);
    EXPECT_EQ(session.keyMap.pcKey[11], 0x03F);
    EXPECT_EQ(session.keyMap.pcKey[68], 0x11D);
    EXPECT_EQ(session.keyMap.pcKey[10], keyTable[10].defaultPcKey);

    KeyMapDelete(session.media.keyMapFile);
    EXPECT_FALSE(TempDir::Exists(kKeyMapFile));
    // The map in memory still holds the changes here; deleting the file takes effect with the next
    // load.
    LoadKeyMap(m, session.keyMap, session.media.keyMapFile, host.files);
    ExpectDefaultsFrom(0);
}

TEST_F(KeyMapFile, ColdStartLoadsTheKeyMap) {
    TempDir::Write(kKeyMapFile, Le32({0x03B}));
    m.config.romChoice = 0;
    m.config.cpuKHz = 4000;
    session.media.tapePath.clear();
    session.media.sdPath.clear();
    // Row 3 starts with all its keys down, to show that a cold start also releases the keyboard.
    m.portLatch[0x83] = 0x00;
    ColdStart(session);
    EXPECT_EQ(session.keyMap.pcKey[0], 0x03B);
    EXPECT_EQ(m.portLatch[0x83], 0xFF);
}

}  // namespace
