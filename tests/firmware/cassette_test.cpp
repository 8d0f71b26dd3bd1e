// Cassette blocks written and read through the emulator's tape traps.
#include "core/storage/tape_listing.h"
#include "tests/firmware/headless_run.h"

namespace {

// The block our ROM writes for a name, type, start address and data, built
// from the format's rule.
std::string ExpectedBlock(const std::string& name, uint8_t type, int start, const std::string& data) {
    // Ten D3 bytes, a 22-byte header, ten D6 bytes, the data, ten zeros and one FF make up the
    // block. The header starts at offset 10: type at 10, name at 11 to 17, start at 18, length at
    // 20, data sum at 22, seven zeros from 24 and the check byte at 31. The data therefore begin
    // at offset 42, and BadBlocks picks the bytes it damages by these offsets.
    std::string header(1, static_cast<char>(type));
    std::string padded = name.substr(0, 6);
    // A short name is filled up with zeros, so DEMO becomes four letters and three zeros and the
    // later fields keep their offsets.
    padded.resize(7, '\0');  // six characters, then the 0 that ends the name
    header += padded;
    unsigned sum = 0;
    for (unsigned char c : data) sum += c;
    // The three words go low byte first. For the data 11 22 33 44 55 (hex) the sum is FF, stored
    // as FF 00; a larger sum keeps only its low 16 bits.
    const int fields[] = {start & 0xFF, start >> 8, static_cast<int>(data.size() & 0xFF),
                          static_cast<int>(data.size() >> 8), static_cast<int>(sum & 0xFF),
                          static_cast<int>(sum >> 8 & 0xFF)};
    for (int f : fields) header += static_cast<char>(f);
    header += std::string(7, '\0');
    unsigned check = 0;
    for (unsigned char c : header) check += c;
    // The check byte brings the sum of all 22 header bytes to 0 modulo 256, so it has to be added
    // after every other field.
    header += static_cast<char>(-check & 0xFF);
    return std::string(10, '\xD3') + header + std::string(10, '\xD6') + data + std::string(10, '\0') + "\xFF";
}

class Cassette : public FirmwareRun {
protected:
    // Saves the bytes at start under name on a writable blank tape.k7.
    HeadlessResult Save(const std::string& pokes) {
        Write(dir / "tape.k7", "");
        // The argument is the whole typed text, SAVE command included, not only the pokes. Each
        // command ends with a backslash and an r, which --type turns into RET.
        return Run("--tape tape.k7 --tape-writable --type '" + pokes + "' --settle 50");
    }
};

TEST_F(Cassette, SaveWritesTheBlockLayoutAndTheTapeListingFindsIt) {
    HeadlessResult r = Save("POKE 5000 11 22 33 44 55\\rSAVE DEMO 5000 5\\r");
    ASSERT_EQ(r.status, 0) << Screen(r);
    // A lone command is expected to answer in row 5; the POKE typed first moves the answer down by
    // two rows.
    EXPECT_EQ(r.rows[7], "Saved");
    std::string tape = Read(dir / "tape.k7");
    EXPECT_EQ(tape, ExpectedBlock("DEMO", 0x01, 0x5000, "\x11\x22\x33\x44\x55"));
    std::vector<std::string> listing =
        TapeListing(reinterpret_cast<const uint8_t*>(tape.data()), static_cast<int32_t>(tape.size()));
    ASSERT_EQ(listing.size(), 1u);
    EXPECT_EQ(listing[0], "0000 : DEMO\t01");
}

TEST_F(Cassette, ALongNameIsCutToSixCharactersAndAnEmptyBlockIsValid) {
    HeadlessResult r = Save("SAVE LONGNAME 6000 0\\r");
    ASSERT_EQ(r.status, 0) << Screen(r);
    // With no data the sum is 0 and the block is still 53 bytes long: 10 + 22 + 10 + 0 + 10 + 1.
    EXPECT_EQ(Read(dir / "tape.k7"), ExpectedBlock("LONGNA", 0x01, 0x6000, ""));
}

TEST_F(Cassette, AWriteProtectedTapeIsLeftAloneAndTheSaveFails) {
    Write(dir / "tape.k7", "");
    // Without --tape-writable the deck refuses the save, and the file must still be empty
    // afterwards.
    HeadlessResult r = Run("--tape tape.k7 --type 'SAVE DEMO 5000 5\\r' --settle 5");
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(Read(dir / "tape.k7"), "");
    EXPECT_EQ(r.rows[5], "Write protected") << Screen(r);
}

// Loading a tape of two blocks: by name, the next one, or a missing name.
struct LoadCase {
    const char* command;
    const char* message;
    int address;  // where the loaded bytes must be, 0 for none
    const char* bytes;
};

class Loading : public Cassette, public testing::WithParamInterface<LoadCase> {};

TEST_P(Loading, RestoresTheBytesOfTheBlockAskedFor) {
    const LoadCase& c = GetParam();
    // SECOND fills all six characters of the name field. LOAD SECOND also has to get past the
    // whole FIRST block before it finds its own.
    Write(dir / "tape.k7", ExpectedBlock("FIRST", 1, 0x5000, "\x11\x22\x33") +
                               ExpectedBlock("SECOND", 1, 0x5100, "\x44\x55"));
    HeadlessResult r = Run("--tape tape.k7 --type '" + std::string(c.command) +
                           "\\r' --settle 150 --dump-ram ram.bin");
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(r.rows[5], c.message) << Screen(r);
    std::string ram = Read(dir / "ram.bin");
    if (c.address) {
        // The bytes come from a C string, so a case's data cannot contain 00.
        std::string bytes(c.bytes);
        for (size_t k = 0; k < bytes.size(); ++k)
            EXPECT_EQ(RamByte(ram, c.address + static_cast<int>(k)), static_cast<uint8_t>(bytes[k])) << k;
    }
    // Nothing else was loaded.
    int other = c.address == 0x5100 ? 0x5000 : 0x5100;
    // This relies on untouched RAM reading 0 at that address, while both blocks start with a byte
    // other than 0.
    EXPECT_EQ(RamByte(ram, other), 0);
}

INSTANTIATE_TEST_SUITE_P(Names, Loading,
                         testing::Values(LoadCase{"LOAD", "Loaded FIRST 5000 0003", 0x5000, "\x11\x22\x33"},
                                         LoadCase{"LOAD FIRST", "Loaded FIRST 5000 0003", 0x5000, "\x11\x22\x33"},
                                         LoadCase{"LOAD SECOND", "Loaded SECOND 5100 0002", 0x5100, "\x44\x55"},
                                         LoadCase{"LOAD THIRD", "Not found", 0, ""}));

TEST_F(Cassette, SavedBytesComeBackInAFreshMachine) {
    HeadlessResult saved = Save("POKE 7000 DE AD BE EF\\rSAVE BACK 7000 4\\r");
    ASSERT_EQ(saved.status, 0) << Screen(saved);
    // Only tape.k7 links the two runs, so the bytes at 7000 can come from nowhere but the tape.
    HeadlessResult r = Run("--tape tape.k7 --type 'LOAD BACK\\r' --settle 5 --dump-ram ram.bin");
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(r.rows[5], "Loaded BACK 7000 0004");
    std::string ram = Read(dir / "ram.bin");
    // RamWord takes the low byte first: DE at 7000 and AD at 7001 read as ADDE.
    EXPECT_EQ(RamWord(ram, 0x7000), 0xADDE);
    EXPECT_EQ(RamWord(ram, 0x7002), 0xEFBE);
}

// Damaged or unusable blocks are reported, never taken as loaded.
struct BadBlockCase {
    const char* name;
    int offset;  // byte changed in the block, -1 for a start address below 4800h
    const char* message;
};

class BadBlocks : public Cassette, public testing::WithParamInterface<BadBlockCase> {};

TEST_P(BadBlocks, AreReported) {
    const BadBlockCase& c = GetParam();
    std::string block = ExpectedBlock("DEMO", 1, c.offset < 0 ? 0x4400 : 0x5000, "\x11\x22\x33");
    // Flipping bit 0 changes the byte by exactly 1, so a sum over it must change too. Offset 43 is
    // the second data byte, 22 to 23 (hex), which moves the data sum from 66 to 67; offset 20 is
    // the low length byte, 3 to 2, which upsets the header check.
    if (c.offset >= 0) block[c.offset] = static_cast<char>(block[c.offset] ^ 0x01);
    Write(dir / "tape.k7", block);
    HeadlessResult r = Run("--tape tape.k7 --type 'LOAD\\r' --settle 5 --dump-ram ram.bin");
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(r.rows[5], c.message) << Screen(r);
    EXPECT_EQ(r.rows[6], "Ok");
    if (c.offset < 0) {
        EXPECT_EQ(RamByte(Read(dir / "ram.bin"), 0x4400), 0);  // not written
    }
}

// The last argument turns each case's name into the test's name, so names may hold only letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Damage, BadBlocks,
                         testing::Values(BadBlockCase{"DataByte", 43, "Checksum error"},
                                         BadBlockCase{"HeaderLength", 20, "Checksum error"},
                                         BadBlockCase{"OutsideRam", -1, "Out of memory range"}),
                         [](const testing::TestParamInfo<BadBlockCase>& info) { return std::string(info.param.name); });

TEST_F(FirmwareRun, LoadingWithoutATapeGivesUpWithinAFewSeconds) {
    HeadlessResult r = Run("--type 'LOAD\\r' --until-text 'Not found' --seconds 3");
    ASSERT_EQ(r.status, 0) << Screen(r);  // 1: not given up within 3 s
    EXPECT_EQ(r.rows[5], "Not found");
    EXPECT_EQ(r.rows[6], "Ok");
}

TEST_F(FirmwareRun, ControlCStopsTheWaitForATape) {
    // CTRL goes down one frame before C, so that the ROM sees the pair and not a plain C.
    HeadlessResult r = Run("--type 'LOAD\\r' --key CTRL@20 --key C@21 --frames 45");
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(r.rows[5], "Break");  // error 3 of SYS_CLOAD, before the second is over
    EXPECT_EQ(r.rows[6], "Ok");
}

TEST_F(Cassette, ReadingPastTheEndOfTheTapeGivesUp) {
    Write(dir / "tape.k7", std::string(40, '\xD3'));  // sync bytes and nothing after
    HeadlessResult r = Run("--tape tape.k7 --type 'LOAD\\r' --until-text 'Not found' --seconds 3");
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_NE(r.err.find("Rembobinage"), std::string::npos);  // the deck's end-of-tape warning
}

TEST_F(Cassette, SavingWithAudibleOutputDrivesTheSound) {
    Write(dir / "tape.k7", "");
    HeadlessResult quiet = Run("--tape tape.k7 --tape-writable --frames 30 --audio idle.wav");
    HeadlessResult r = Run("--tape tape.k7 --tape-writable --type 'SAVE DEMO 5000 20\\r' --settle 5 --audio save.wav");
    ASSERT_EQ(quiet.status, 0) << Screen(quiet);
    ASSERT_EQ(r.status, 0) << Screen(r);
    std::string idle = Read(dir / "idle.wav");
    std::string save = Read(dir / "save.wav");
    auto changes = [](const std::string& wav) {
        int n = 0;
        // The samples start after the 44-byte WAV header, so the first comparison is between bytes
        // 45 and 44. Header bytes differ among themselves and would spoil the count of 0 expected
        // for silence.
        for (size_t k = 45; k < wav.size(); ++k) n += wav[k] != wav[k - 1];
        return n;
    };
    EXPECT_EQ(changes(idle), 0);
    // The length 20 is hex, hence 32 data bytes. The 85 bytes in all hold 680 bits, well above the
    // limit of 100 changes.
    EXPECT_GT(changes(save), 100);  // the bits of 10 + 22 + 10 + 32 + 10 + 1 bytes
}

}  // namespace
