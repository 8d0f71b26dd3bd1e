// Memory blocks: CSAVE "NAME",start,length and CLOAD "NAME"[,address] on
// tape (type 01h), DSAVE and DLOAD the same on the VY5040 (binary files),
// with the RAM compared byte for byte after the round trip.
#include "core/storage/tape_listing.h"
#include "tests/firmware/basic_run.h"

namespace {

constexpr int kStart = 30000;  // 7530h, inside 16 KB of RAM
constexpr int kOther = 31000;  // where the block is loaded the second time
constexpr int kLength = 16;

// POKEs the block's bytes (13 * i + 7) at 30000.
const char kFill[] = "FOR I=0 TO 15:POKE 30000+I,13*I+7:NEXT\n";

class Blocks : public BasicRun {
protected:
    // The block at `at` in the dump, and the bytes either side of it zero.
    void ExpectBlock(const std::string& ram, int at) {
        for (int i = 0; i < kLength; ++i) EXPECT_EQ(RamByte(ram, at + i), 13 * i + 7) << at << "+" << i;
        EXPECT_EQ(RamByte(ram, at - 1), 0) << "before " << at;
        EXPECT_EQ(RamByte(ram, at + kLength), 0) << "after " << at;
    }
    static bool Shows(const std::vector<std::string>& rows, const std::string& row) {
        for (const std::string& r : rows)
            if (r == row) return true;
        return false;
    }
};

TEST_F(Blocks, TapeRoundTripToItsOwnAddressAndToAnother) {
    Write(dir / "tape.k7", "");
    HeadlessResult saved =
        TypeFile(std::string(kFill) + "CSAVE \"BLK\",30000,16\n", "--tape tape.k7 --tape-writable");
    ASSERT_EQ(saved.status, 0) << Screen(saved);
    std::string tape = Read(dir / "tape.k7");
    std::vector<std::string> listing =
        TapeListing(reinterpret_cast<const uint8_t*>(tape.data()), static_cast<int32_t>(tape.size()));
    ASSERT_EQ(listing.size(), 1u);
    EXPECT_EQ(listing[0], "0000 : BLK\t01");

    // The tape plays on: each load is a machine of its own.
    HeadlessResult own = TypeFile("CLOAD \"BLK\":PRINT \"ON\"\n", "--tape tape.k7 --dump-ram own.bin", 120);
    ASSERT_EQ(own.status, 0) << Screen(own);
    EXPECT_EQ(After(own, "CLOAD \"BLK\":PRINT \"ON\""), std::vector<std::string>{"ON"}) << Screen(own);
    std::string ram = Read(dir / "own.bin");
    ASSERT_EQ(ram.size(), 0xC000u);
    ExpectBlock(ram, kStart);

    HeadlessResult other = TypeFile("CLOAD \"BLK\",31000\n", "--tape tape.k7 --dump-ram other.bin", 120);
    ASSERT_EQ(other.status, 0) << Screen(other);
    EXPECT_EQ(After(other, "CLOAD \"BLK\",31000"), std::vector<std::string>{}) << Screen(other);
    ram = Read(dir / "other.bin");
    ASSERT_EQ(ram.size(), 0xC000u);
    ExpectBlock(ram, kOther);
    EXPECT_EQ(RamByte(ram, kStart), 0) << "loaded only where asked";
}

// Outside RAM (below 4800h, or over the stack at the top of 16 KB): an FC
// error, nothing loaded, the program kept.
TEST_F(Blocks, TapeBlockOutsideRamIsRefused) {
    Write(dir / "tape.k7", "");
    ASSERT_EQ(TypeFile(std::string(kFill) + "CSAVE \"BLK\",30000,16\n", "--tape tape.k7 --tape-writable").status, 0);
    HeadlessResult r = TypeFile("10 REM KEPT\nCLOAD \"BLK\",16000\nCLOAD \"BLK\",32760\nLIST\n",
                                "--tape tape.k7 --dump-ram ram.bin", 120);
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(After(r, "CLOAD \"BLK\",16000"), std::vector<std::string>{"?FC ERROR"}) << Screen(r);
    EXPECT_EQ(After(r, "CLOAD \"BLK\",32760"), std::vector<std::string>{"?FC ERROR"}) << Screen(r);
    EXPECT_EQ(After(r, "LIST"), std::vector<std::string>{"10 REM KEPT"}) << Screen(r);
    EXPECT_EQ(RamByte(Read(dir / "ram.bin"), kStart), 0) << "nothing loaded";
}

class DiskBlocks : public Blocks {
protected:
    HeadlessResult Disk(const std::string& typed, int settle = 60) {
        return TypeFile(typed, "--sd-interface --ram 48 --sd disk.sd --sd-writable --dump-ram ram.bin", settle);
    }
    void SetUp() override {
        Blocks::SetUp();
        ASSERT_EQ(Run("--sd-new disk.sd 64K", false).status, 0);
    }
};

TEST_F(DiskBlocks, RoundTripToItsOwnAddressAndToAnother) {
    HeadlessResult saved = Disk(std::string(kFill) + "DSAVE \"BLK\",30000,16\nDIR\n");
    ASSERT_EQ(saved.status, 0) << Screen(saved);
    std::vector<std::string> listed = After(saved, "DIR");
    ASSERT_FALSE(listed.empty()) << Screen(saved);
    EXPECT_EQ(listed[0], "BLK       BIN    16") << Screen(saved);

    HeadlessResult loaded = Disk("DLOAD \"BLK\":PRINT \"ON\"\nDLOAD \"BLK\",31000\n");
    ASSERT_EQ(loaded.status, 0) << Screen(loaded);
    EXPECT_EQ(After(loaded, "DLOAD \"BLK\":PRINT \"ON\""), std::vector<std::string>{"ON"}) << Screen(loaded);
    std::string ram = Read(dir / "ram.bin");
    ASSERT_EQ(ram.size(), 0xC000u);
    ExpectBlock(ram, kStart);
    ExpectBlock(ram, kOther);
}

TEST_F(DiskBlocks, OutsideRamOrAProgramWithAnAddressIsRefused) {
    HeadlessResult r = Disk(std::string(kFill) +
                            "DSAVE \"BLK\",30000,16\n10 REM KEPT\nDSAVE \"PRG\"\nFOR I=0 TO 15:POKE 30000+I,0:NEXT\n"
                            "DLOAD \"BLK\",16000\nDLOAD \"BLK\",65530\nDLOAD \"PRG\",30000\nLIST\n",
                            120);
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(After(r, "DLOAD \"BLK\",16000"), std::vector<std::string>{"?FC ERROR"}) << Screen(r);
    EXPECT_EQ(After(r, "DLOAD \"BLK\",65530"), std::vector<std::string>{"?FC ERROR"}) << Screen(r);
    EXPECT_EQ(After(r, "DLOAD \"PRG\",30000"), std::vector<std::string>{"?TM ERROR"}) << Screen(r);
    EXPECT_EQ(After(r, "LIST"), std::vector<std::string>{"10 REM KEPT"}) << Screen(r);
    EXPECT_EQ(RamByte(Read(dir / "ram.bin"), kStart), 0) << "nothing loaded";
}

}  // namespace
