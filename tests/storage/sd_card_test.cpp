// SD card: the synthesised volume, and every command answered as seen by a
// host that drives port 0xF0 bit by bit.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/machine/machine.h"
#include "core/shell/cold_start.h"
#include "core/storage/sd_card.h"
#include "core/storage/storage_hooks.h"
#include "tests/support/machine_record.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The host side of SPI: for each bit (most significant first) the data bit
// goes out with the clock low, then the clock rises and the card's bit is
// read after the edge.
struct SdHost {
    Vg5000& m;
    uint8_t lowBits = 0;  // bit 0 of every write: what a card-less port echoes

    // Full duplex: every bit sent also brings one back, shifted in from the right so that the
    // first bit read ends up as bit 7. With lowBits 0, sending 0x40 writes 0x80 then 0x82 for its
    // bit 6, and 0x00 then 0x02 for the other bits.
    uint8_t Transfer(uint8_t out) {
        uint8_t in = 0;
        for (int bit = 7; bit >= 0; --bit) {
            uint8_t d = static_cast<uint8_t>(((out >> bit) & 1) << 7 | lowBits);
            PortOut(m, 0xF0, d);
            // Bit 1 is the clock. The data bit stays the same across both writes, and the low
            // write before this one is what makes it a rising edge.
            PortOut(m, 0xF0, d | 0x02);
            in = static_cast<uint8_t>(in << 1 | (PortIn(m, 0xF0) & 1));
        }
        return in;
    }
    Bytes Send(const Bytes& out) {
        Bytes in;
        for (uint8_t b : out) in.push_back(Transfer(b));
        return in;
    }
    // 0xFF holds the data line high, so a waiting card sees no 0 bit and starts no command.
    Bytes Idle(size_t n) { return Send(Bytes(n, 0xFF)); }
    // Sends a command and returns the n bytes read while clocking 0xFF after it.
    Bytes Command(uint8_t index, uint32_t arg, size_t n, uint8_t crc = 0x01) {
        // The first byte is 01 followed by the six-bit index, so command 17 goes out as 0x51; the
        // argument follows, high byte first. What the card sends during these six bytes is
        // dropped.
        Send({static_cast<uint8_t>(0x40 | index), static_cast<uint8_t>(arg >> 24), static_cast<uint8_t>(arg >> 16),
              static_cast<uint8_t>(arg >> 8), static_cast<uint8_t>(arg), crc});
        return Idle(n);
    }
};

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A test pattern whose sectors differ. i * 13 alone repeats every 256 bytes, and i / 256 shifts
// each repeat: byte 0 is 0xA5, byte 256 is 0xA4 and byte 512 is 0xA7. A read from the wrong sector
// therefore shows.
Bytes ImageBytes(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i * 13 + i / 256) ^ 0xA5);
    return b;
}

// Each test starts with no card and a zero latch, so the clock starts low. Tests then load an
// image, drive the card through host, and compare the bytes read, the card's state and the file on
// disk.
class SdCardTest : public MachineTest {
protected:
    TempDir dir;
    SdHost host{m};
    std::string imagePath;
    Bytes image;

    void SetUp() override {
        session.host = HostInterface{};
        session.host.storage = StorageHooks{};
        session.media.sdPath.clear();
        SdUnload(m, session.media, session.host);
        m.portLatch[0xF0] = 0;
    }
    void TearDown() override {
        // SdUnload writes modified sectors back, so the flag is cleared first to leave it nothing
        // to save at the end of a test.
        m.sdCard.sdModified = false;
        SdUnload(m, session.media, session.host);
        session.host.storage = StorageHooks{};
    }
    // Writes a patterned file of n bytes and loads it. The card puts the 3,072-byte volume in
    // front, so file byte 0 is card address 3072, and a 512-byte file gives a size of 3584.
    void LoadImage(size_t n) {
        image = ImageBytes(n);
        imagePath = dir.File("disk.sd");
        TempDir::Write(imagePath, image);
        session.media.sdPath = imagePath;
        SdReload(m, session.media, session.host);
        ASSERT_EQ(m.sdCard.sdSize, static_cast<int32_t>(n) + 3072);
        host.Idle(10);  // the usual power-up clocks
    }
};

TEST(SdVolume, SynthesisedSectorsByteForByte) {
    // Every non-zero byte of the 3,072, by offset; everything else is 0.
    struct Span {
        int offset;
        std::string bytes;
    } spans[] = {
        {0, "SECTEUR BOOT"},
        {13, std::string("\x01\x01", 2)},          // sectors per cluster, reserved sectors (low)
        {16, std::string("\x02\x10", 2)},          // allocation tables, root entries (low)
        {446, "\xFF"},                             // first partition entry invalid
        {510, "\x55\xAA"},
        {512, "DISK    SEL"},
        {512 + 26, "\x02"},                        // start cluster of DISK.SEL
        {544, "DISKA   SD "},
        {544 + 26, "\x06"},                        // start cluster of DISKA.SD
        {1024, "VG5000\r\n00000006\r\n"
               "00000000\r\n00000000\r\n00000000\r\n00000000\r\n00000000\r\n"
               "00000000\r\n00000000\r\n00000000\r\n00000000\r\n"},
    };
    uint8_t want[3072] = {};
    for (const Span& s : spans) std::memcpy(want + s.offset, s.bytes.data(), s.bytes.size());
    // Guards the literal above: 8 bytes for the name line, 10 for the count line and nine lines of
    // 10 make 108.
    ASSERT_EQ(spans[9].bytes.size(), 108u);

    uint8_t got[3072];
    // 0x77 occurs nowhere in want, so a byte that SdBuildVolume leaves unwritten fails the
    // comparison.
    std::memset(got, 0x77, sizeof got);
    SdBuildVolume(got);
    for (int i = 0; i < 3072; ++i) ASSERT_EQ(got[i], want[i]) << "offset " << i;
}

TEST_F(SdCardTest, LoadPlacesTheFileAfterTheVolume) {
    // 1500 is not a multiple of 512: the file is taken at its exact length, without rounding to
    // whole sectors.
    LoadImage(1500);
    uint8_t volume[3072];
    SdBuildVolume(volume);
    EXPECT_EQ(std::memcmp(m.sdCard.sdImage, volume, 3072), 0);
    EXPECT_EQ(std::memcmp(m.sdCard.sdImage + 3072, image.data(), image.size()), 0);
    EXPECT_FALSE(m.sdCard.sdModified);
    EXPECT_EQ(SdStatusText(m, session.media), "0000/0004 disk.sd");
}

TEST_F(SdCardTest, CommandResponsesAsSeenByTheHost) {
    LoadImage(2048);
    // Commands 9 and 10 send these 16-byte registers like a data block: the 0xFE token, the
    // register, then two closing bytes.
    const Bytes csd = {0x00, 0x26, 0x00, 0x32, 0x5F, 0x59, 0x83, 0xC0, 0xFE, 0xFA, 0x4F, 0xFF, 0x92, 0x40, 0x40, 0xB5};
    const Bytes cid = {0x03, 0x53, 0x44, 0x53, 0x55, 0x31, 0x32, 0x38, 0x80, 0x00, 0xD4, 0x1D, 0x75, 0x00, 0x7A, 0x17};
    struct Case {
        uint8_t index;
        uint32_t arg;
        uint8_t crc;
        Bytes want;  // bytes read after the six command bytes, then idle 0xFF
    } cases[] = {
        {0, 0, 0x95, {0xFF, 0x01}},
        {0, 0, 0x00, {0xFF, 0x01}},  // the CRC is not checked
        {8, 0x1AA, 0x87, {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {55, 0, 0x01, {0xFF, 0x00}},
        {41, 0x40000000, 0x01, {0xFF, 0x00}},
        {58, 0, 0x01, {0xFF, 0x00, 0x80, 0xFF, 0x80, 0x00}},
        {9, 0, 0x01, Concat({{0xFF, 0x00, 0xFE}, csd, {0xEB, 0x37}})},
        {10, 0, 0x01, Concat({{0xFF, 0x00, 0xFE}, cid, {0x56, 0xA3}})},
        {12, 0, 0x01, {0xFF, 0x00}},
        {1, 0, 0x01, {0xFF}},   // not understood: one byte
        {59, 0, 0x01, {0xFF}},
    };
    // The cases share one card with no reset between them, so each command must leave it ready for
    // the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.index));
        Bytes want = c.want;
        // The extra bytes prove that the answer ends where expected: command 0 is read for six
        // bytes, 0xFF 0x01 and then four times 0xFF.
        want.insert(want.end(), 4, 0xFF);  // then idle
        EXPECT_EQ(host.Command(c.index, c.arg, want.size(), c.crc), want);
        EXPECT_TRUE(m.sdCard.waitingForCommand);
    }
}

TEST_F(SdCardTest, SingleBlockReadsAndTheHighArgumentBit) {
    LoadImage(4096);
    // 3072 + 512 is 0xE00, so 0x80000E00 must read the same sector: bit 31 of the argument is
    // ignored. Address 0 reads the synthesised volume instead of the file.
    for (uint32_t arg : {3072u + 512u, 0x80000000u | (3072u + 512u), 0u}) {
        SCOPED_TRACE(arg);
        uint32_t address = arg & 0x7FFFFFFF;
        Bytes block(m.sdCard.sdImage + address, m.sdCard.sdImage + address + 512);
        // One idle byte, the answer 0x00 and the 0xFE token come before the data. After it, two
        // 0xFF stand in the CRC's place and two more are idle.
        Bytes want = Concat({{0xFF, 0x00, 0xFE}, block, {0xFF, 0xFF, 0xFF, 0xFF}});
        EXPECT_EQ(host.Command(17, arg, want.size()), want);
        EXPECT_EQ(m.sdCard.sdAddress, static_cast<int32_t>(address + 512));
    }
    // The boot sector through the card: the DOS finds its volume.
    Bytes boot = host.Command(17, 0, 515);
    // Skipping three bytes passes the idle byte, the answer and the token, so boot[3] is byte 0 of
    // the sector.
    EXPECT_EQ(std::string(boot.begin() + 3, boot.begin() + 15), "SECTEUR BOOT");
    EXPECT_EQ(boot[3 + 510], 0x55);
    EXPECT_EQ(boot[3 + 511], 0xAA);
}

TEST_F(SdCardTest, ReadPastTheImageSendsFF) {
    LoadImage(1000);
    int32_t size = m.sdCard.sdSize;
    // The image is 1000 + 3072 = 4072 bytes, so the read starts at 4062: ten bytes come from the
    // file and the other 502 are filled with 0xFF.
    Bytes got = host.Command(17, static_cast<uint32_t>(size - 10), 517);
    Bytes want = Concat({{0xFF, 0x00, 0xFE}, Bytes(image.end() - 10, image.end()), Bytes(502, 0xFF),
                         {0xFF, 0xFF}});
    EXPECT_EQ(got, want);
    // The address stops at the end of the image; the filler bytes do not advance it.
    EXPECT_EQ(m.sdCard.sdAddress, size);
    // The highest address left once bit 31 is masked. Adding 512 to it would not fit in an
    // int32_t, yet the block must still open with its token and then hold nothing but 0xFF.
    EXPECT_EQ(host.Command(17, 0x7FFFFFFF, 3), (Bytes{0xFF, 0x00, 0xFE}));
    EXPECT_EQ(host.Idle(512), Bytes(512, 0xFF));
}

TEST_F(SdCardTest, MultipleBlockReadStreamsUntilTheStopCommand) {
    LoadImage(4096);
    const uint32_t start = 3072;
    // The first block takes 3 + 512 + 2 bytes. The second has no answer byte of its own, just a
    // token, so it takes 1 + 512 + 2, which makes 1032 in all.
    Bytes got = host.Command(18, start, 3 + 512 + 2 + 1 + 512 + 2);
    Bytes want = Concat({{0xFF, 0x00, 0xFE}, Bytes(image.begin(), image.begin() + 512), {0xFF, 0xFF, 0xFE},
                         Bytes(image.begin() + 512, image.begin() + 1024), {0xFF, 0xFF}});
    EXPECT_EQ(got, want);
    // The next block starts; stop it a few bytes in.
    EXPECT_EQ(host.Idle(3), (Bytes{0xFE, image[1024], image[1025]}));
    // 0x4C is 0x40 | 12, the first byte of the stop command. The card is still streaming while it
    // comes in, so the host reads the next data byte at the same time.
    Bytes stop = host.Send({0x4C});
    EXPECT_EQ(stop[0], image[1026]);
    // The stream has stopped: the stop command's arguments complete it and
    // it answers like a lone CMD12.
    host.Send({0x00, 0x00, 0x00, 0x00, 0x61});
    EXPECT_EQ(host.Idle(6), (Bytes{0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));
    int32_t stoppedAt = m.sdCard.sdAddress;
    // 600 bytes is more than a whole block with its token and CRC, so a stream still running would
    // have moved the address.
    host.Idle(600);
    EXPECT_EQ(m.sdCard.sdAddress, stoppedAt);
    // And the card takes commands again.
    EXPECT_EQ(host.Command(0, 0, 2, 0x95), (Bytes{0xFF, 0x01}));
}

TEST_F(SdCardTest, InitialisationSequenceOfAStandardHost) {
    LoadImage(512);
    EXPECT_EQ(host.Command(0, 0, 2, 0x95), (Bytes{0xFF, 0x01}));
    EXPECT_EQ(host.Command(8, 0x1AA, 6, 0x87), (Bytes{0xFF, 0x00, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(host.Command(55, 0, 2), (Bytes{0xFF, 0x00}));
    EXPECT_EQ(host.Command(41, 0x40000000, 2), (Bytes{0xFF, 0x00}));
    EXPECT_EQ(host.Command(58, 0, 6), (Bytes{0xFF, 0x00, 0x80, 0xFF, 0x80, 0x00}));
    Bytes first = host.Command(17, 3072, 515);
    EXPECT_EQ(Bytes(first.begin() + 3, first.end()), image);
}

TEST_F(SdCardTest, BlockWriteRoundTrip) {
    LoadImage(2048);
    Bytes data(512);
    // The values run from 255 down to 0 twice, so 0xFE appears inside the data at bytes 1 and 257.
    // There it must be stored as data and not taken for another start token.
    for (int i = 0; i < 512; ++i) data[i] = static_cast<uint8_t>(255 - i);
    struct Case {
        size_t gap;  // 0xFF bytes the host leaves before the start token
        uint32_t address;
    } cases[] = {{0, 3072 + 512}, {1, 3072 + 1024}, {8, 3072}};
    // The three writes hit file sectors 1, 2 and 0 in that order, each after a different gap
    // before the token.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        EXPECT_EQ(host.Command(24, c.address, 2), (Bytes{0xFF, 0x00}));
        host.Idle(c.gap);
        // Taken just before the block goes out: the difference must be the 512 data bytes, without
        // the token or the two CRC bytes.
        const uint32_t changes = m.sdCard.changes;
        Bytes during = host.Send(Concat({{0xFE}, data, {0x12, 0x34}}));
        EXPECT_EQ(during, Bytes(515, 0xFF));
        EXPECT_EQ(m.sdCard.changes - changes, 512u) << "every byte counted, for the copies kept (rewind)";
        EXPECT_EQ(host.Idle(4), (Bytes{0x05, 0xFF, 0xFF, 0xFF}));  // accepted, not busy
        EXPECT_TRUE(m.sdCard.sdModified);
        Bytes back = host.Command(17, c.address, 517);
        EXPECT_EQ(Bytes(back.begin() + 3, back.end() - 2), data);
    }
    SdWriteBack(m, session.media, session.host);
    EXPECT_FALSE(m.sdCard.sdModified);
    Bytes file = TempDir::Read(imagePath);
    // The volume is not written to the file: 2048 bytes come back, not 5120.
    ASSERT_EQ(file.size(), 2048u);
    // The first three sectors all hold the same data, hence i % 512; the fourth was never written
    // and must match the original.
    for (size_t i = 0; i < 1536; ++i) ASSERT_EQ(file[i], data[i % 512]) << i;
    EXPECT_EQ(Bytes(file.begin() + 1536, file.end()), Bytes(image.begin() + 1536, image.end()));
}

TEST_F(SdCardTest, BlockWriteAtTheEndStoresOnlyInsideTheImage) {
    LoadImage(100);
    int32_t size = m.sdCard.sdSize;
    // The image ends at 3172 and the write starts at 3168, so four bytes fit, at file offsets 96
    // to 99. The other 508 are taken from the host and dropped, and the block is still answered
    // with 0x05.
    host.Command(24, static_cast<uint32_t>(size - 4), 2);
    host.Send(Concat({{0xFE}, Bytes(512, 0x99), {0, 0}}));
    EXPECT_EQ(host.Idle(2), (Bytes{0x05, 0xFF}));
    EXPECT_EQ(m.sdCard.sdAddress, size);
    SdWriteBack(m, session.media, session.host);
    Bytes file = TempDir::Read(imagePath);
    // A write past the end must not lengthen the file.
    ASSERT_EQ(file.size(), 100u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 96), Bytes(image.begin(), image.begin() + 96));
    EXPECT_EQ(Bytes(file.begin() + 96, file.end()), Bytes(4, 0x99));
}

TEST_F(SdCardTest, WriteWithoutADataBlockReturnsToCommands) {
    LoadImage(512);
    EXPECT_EQ(host.Command(24, 3072, 2), (Bytes{0xFF, 0x00}));
    // The host gives up and resets the card instead of sending data.
    EXPECT_EQ(host.Command(0, 0, 2, 0x95), (Bytes{0xFF, 0x01}));
    EXPECT_FALSE(m.sdCard.sdModified);
    EXPECT_EQ(Bytes(m.sdCard.sdImage + 3072, m.sdCard.sdImage + 3072 + 512), image);
}

TEST_F(SdCardTest, WithoutAnImageReadsEchoTheLatch) {
    ASSERT_EQ(session.media.sdPath, "");
    // With no card the whole byte written is read back, bit 0 included, whether the clock bit is
    // set or not.
    for (uint8_t v : {0x00, 0x81, 0x82, 0xFF, 0x5A}) {
        PortOut(m, 0xF0, v);
        EXPECT_EQ(PortIn(m, 0xF0), v);
    }
    // CMD41 is never answered: every bit read is the host's own bit 0,
    // whatever data it sends.
    for (uint8_t low : {0, 1}) {
        host.lowBits = low;
        uint8_t echo = low ? 0xFF : 0x00;
        EXPECT_EQ(host.Command(41, 0, 4), Bytes(4, echo));
        EXPECT_EQ(host.Send({0x00, 0x5A}), Bytes(2, echo));
    }
}

// At a rising edge the card shifts in the bit latched at the previous edge, then latches the data
// bit of the current write. It therefore runs one bit behind the host: the last bit of a byte goes
// in on the first edge of the next byte.
TEST_F(SdCardTest, ClockRuleShiftsTheBitOfThePreviousRisingEdge) {
    LoadImage(512);
    // The idle bytes sent by LoadImage leave a 1 in the latch, which the first edge below shifts
    // in.
    ASSERT_TRUE(m.sdCard.waitingForCommand);
    PortOut(m, 0xF0, 0x80);  // clock low
    PortOut(m, 0xF0, 0x02);  // rising edge with data 0: shifts the latched 1
    EXPECT_TRUE(m.sdCard.waitingForCommand);
    PortOut(m, 0xF0, 0x82);  // clock still high: no edge, nothing shifted
    // Still the 0 from the rising edge, although the last write carried a 1: without an edge the
    // latch does not change.
    EXPECT_EQ(m.sdCard.mosiLatch, 0);
    PortOut(m, 0xF0, 0x80);
    PortOut(m, 0xF0, 0x82);  // this edge shifts the 0 written two writes ago
    // A 0 bit while waiting is the start of a command, and it counts as the command's first bit.
    EXPECT_FALSE(m.sdCard.waitingForCommand);
    EXPECT_EQ(m.sdCard.bitCount, 1);
    EXPECT_EQ(m.sdCard.mosiLatch, 1);
}

TEST_F(SdCardTest, ReadBitsCarryTheLatchAboveBitZero) {
    LoadImage(512);
    // Bits 7 to 1 of a read come from the last write and bit 0 from the card: 0xFE with a card bit
    // of 1 reads 0xFF, and 0x00 reads 0x01. Reading does not clock the card.
    PortOut(m, 0xF0, 0xFE);
    EXPECT_EQ(PortIn(m, 0xF0), 0xFF);  // outByte 0xFF, bit 7 first
    PortOut(m, 0xF0, 0x00);
    EXPECT_EQ(PortIn(m, 0xF0), 0x01);
}

TEST_F(SdCardTest, MissingImageFileOrADirectoryEmptiesThePath) {
    std::string folder = dir.File("folder.sd");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    for (const std::string& path : {dir.File("absent.sd"), folder}) {
        // A good image is loaded first on each pass, so the failed load must also let go of the
        // image it replaces.
        LoadImage(512);
        session.media.sdPath = path;
        SdReload(m, session.media, session.host);
        EXPECT_EQ(session.media.sdPath, "") << path;
        EXPECT_EQ(m.sdCard.sdSize, 0);
        EXPECT_EQ(SdStatusText(m, session.media), "");
        // The port echoes its latch again, as it does without a card.
        EXPECT_EQ(PortIn(m, 0xF0), m.portLatch[0xF0]);
    }
}

TEST_F(SdCardTest, LoadingAnotherImageWritesBackTheFirst) {
    LoadImage(1024);
    host.Command(24, 3072, 2);
    host.Send(Concat({{0xFE}, Bytes(512, 0x3C), {0, 0}}));
    // These clocks shift in the last bit of the block, which the card takes one edge late, and
    // read its answer.
    host.Idle(2);
    std::string second = dir.File("second.sd");
    TempDir::Write(second, Bytes(300, 0x11));
    // The first image has to be saved before its path and memory are replaced, or its written
    // sector would be lost. The final false means that a missing file is not created.
    SdLoadFile(m, session.media, session.host, second, false);
    Bytes first = TempDir::Read(imagePath);
    EXPECT_EQ(Bytes(first.begin(), first.begin() + 512), Bytes(512, 0x3C));
    EXPECT_EQ(session.media.sdPath.string(), second);
    EXPECT_EQ(m.sdCard.sdSize, 3372);
    EXPECT_EQ(m.sdCard.sdImage[3072], 0x11);
}

TEST_F(SdCardTest, TheLoadCommandCreatesAMissingImageOnlyWhenAsked) {
    const std::string absent = dir.File("absent.sd");
    EXPECT_FALSE(SdLoadFile(m, session.media, session.host, absent, false).error.empty());
    EXPECT_FALSE(TempDir::Exists(absent));
    EXPECT_EQ(m.sdCard.sdImage, nullptr);
    const std::string choice = dir.File("fresh.sd");
    EXPECT_EQ(SdLoadFile(m, session.media, session.host, choice, true).error, "");
    EXPECT_TRUE(TempDir::Exists(choice));
    // The new file holds no bytes, so the card is the volume alone, and it still answers commands.
    EXPECT_EQ(m.sdCard.sdSize, 3072);
    EXPECT_EQ(host.Command(41, 0, 2), (Bytes{0xFF, 0x00}));
    EXPECT_EQ(session.media.sdPath.string(), choice);
}

TEST_F(SdCardTest, UnloadWritesBackAndEmpties) {
    LoadImage(512);
    host.Command(24, 3072, 2);
    host.Send(Concat({{0xFE}, Bytes(512, 0x77), {0, 0}}));
    host.Idle(2);
    SdUnload(m, session.media, session.host);
    // The sector is compared in the file, since the image in memory is gone after unloading.
    EXPECT_EQ(TempDir::Read(imagePath), Bytes(512, 0x77));
    EXPECT_EQ(session.media.sdPath, "");
    EXPECT_EQ(m.sdCard.sdSize, 0);
    EXPECT_EQ(m.sdCard.sdAddress, 0);
}

TEST_F(SdCardTest, ColdStartWritesBackReloadsAndResetsTheCard) {
    LoadImage(512);
    host.Command(24, 3072, 2);
    host.Send(Concat({{0xFE}, Bytes(512, 0x42), {0, 0}}));
    host.Idle(2);
    // 0x51 is command 17, followed by one argument byte. Unless the cold start drops this partial
    // command, the next command's bytes would be taken as the rest of it.
    host.Send({0x51, 0x00});  // leave the card in the middle of a command
    m.config.romChoice = 0;
    m.config.cpuKHz = 4000;
    session.media.tapePath.clear();
    // Write-back must come before the reload: the other way round, the old file would replace the
    // written sector in memory.
    ColdStart(session);
    EXPECT_EQ(TempDir::Read(imagePath), Bytes(512, 0x42));
    EXPECT_FALSE(m.sdCard.sdModified);
    EXPECT_TRUE(m.sdCard.waitingForCommand);
    EXPECT_EQ(m.sdCard.commandIndex, 0);
    EXPECT_EQ(m.sdCard.sdImage[3072], 0x42);
    EXPECT_EQ(host.Command(0, 0, 2, 0x95), (Bytes{0xFF, 0x01}));
}

TEST_F(SdCardTest, ColdStartKeepsWrittenSectorsThatCouldNotBeSaved) {
    // The image gets a folder of its own, so that the folder can be removed whole while the test's
    // directory stays.
    std::string sub = dir.File("sub");
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    image = ImageBytes(512);
    imagePath = sub + "/disk.sd";
    TempDir::Write(imagePath, image);
    session.media.sdPath = imagePath;
    SdReload(m, session.media, session.host);
    host.Idle(4);
    host.Command(24, 3072, 2);
    host.Send(Concat({{0xFE}, Bytes(512, 0x5D), {0, 0}}));
    host.Idle(2);
    std::filesystem::remove_all(sub);  // nowhere to write back to
    // The write-back fails, so the reload must keep the image in memory, its path and its modified
    // flag, because memory now holds the one copy of the written sector. The command state is
    // still reset.
    SdReload(m, session.media, session.host);
    EXPECT_EQ(session.media.sdPath.string(), imagePath);
    EXPECT_TRUE(m.sdCard.sdModified);
    EXPECT_EQ(Bytes(m.sdCard.sdImage + 3072, m.sdCard.sdImage + 3584), Bytes(512, 0x5D));
    EXPECT_TRUE(m.sdCard.waitingForCommand);
    EXPECT_EQ(host.Command(0, 0, 2, 0x95), (Bytes{0xFF, 0x01}));
    m.sdCard.sdModified = false;
}

// Written sectors go back to the file the user loaded; a file another
// program changed, or replaced by a symbolic link, is left alone and the
// image goes beside it.
TEST_F(SdCardTest, WriteBackNeverOverwritesAChangedOrRelinkedFile) {
    enum Change { kNone, kRewritten, kLinked };
    for (Change change : {kNone, kRewritten, kLinked}) {
        SCOPED_TRACE(change);
        // A copy left by an earlier pass could otherwise pass for the one this pass should write.
        std::filesystem::remove(dir.File("disk-korvex.sd"));
        LoadImage(1024);
        // The image is changed directly, without a block write, so the flag that SdWriteBack goes
        // by has to be set by hand.
        m.sdCard.sdImage[3072] = 0x77;
        m.sdCard.sdModified = true;
        std::string elsewhere = dir.File("elsewhere.sd");
        TempDir::Write(elsewhere, {1, 2});
        if (change == kRewritten) TempDir::Write(imagePath, {9});
        if (change == kLinked) {
            std::filesystem::remove(imagePath);
            std::filesystem::create_symlink(elsewhere, imagePath);
        }
        // Asked first: changed or replaced, nothing is written until the
        // front end answers; unasked, it goes beside.
        EXPECT_EQ(SdWriteBack(m, session.media, session.host).kind, change == kNone ? WriteBackKind::Written : WriteBackKind::Changed);
        // For kNone the first call has already written the file and cleared the flag. For the
        // other two it wrote nothing, and this answer sends the image to a file beside.
        SdWriteBack(m, session.media, session.host, WriteBackAnswer{WriteBackChoice::Beside, {}});
        EXPECT_FALSE(m.sdCard.sdModified);
        EXPECT_EQ(TempDir::Read(elsewhere), (Bytes{1, 2})) << "a link put in its place is not followed";
        Bytes written = change == kNone ? TempDir::Read(imagePath) : TempDir::Read(dir.File("disk-korvex.sd"));
        ASSERT_EQ(written.size(), 1024u);
        EXPECT_EQ(written[0], 0x77);
        if (change == kRewritten) { EXPECT_EQ(TempDir::Read(imagePath), Bytes{9}); }
        m.sdCard.sdModified = false;
        SdUnload(m, session.media, session.host);
        // Without this, the link left by kLinked would stay at the path that LoadImage writes to.
        std::filesystem::remove(imagePath);
    }
}

// Killed at several moments of a 32 MB write-back, the image file is always
// the old one or the new one, whole.
TEST_F(SdCardTest, AKilledWriteBackLeavesTheOldOrTheNewImageWhole) {
    const size_t size = 32u << 20;
    imagePath = dir.File("big.sd");
    // 'o' marks the old image and 'n' the new one, so a single byte tells which of them it came
    // from.
    TempDir::Write(imagePath, Bytes(size, 'o'));
    session.media.sdPath = imagePath;
    SdReload(m, session.media, session.host);
    ASSERT_EQ(m.sdCard.sdSize, static_cast<int32_t>(size) + 3072);
    for (int delayUs : {0, 3000, 10000, 40000, 150000}) {
        // The child works on its own copy of the machine, so its changes to the image never reach
        // the parent; the two share just the file on disk.
        pid_t pid = fork();
        if (pid == 0) {
            std::memset(m.sdCard.sdImage + 3072, 'n', size);
            for (;;) {
                // A successful write-back clears the flag, so it is set again on each round to
                // keep the child writing until it is killed.
                m.sdCard.sdModified = true;
                SdWriteBack(m, session.media, session.host);
            }
        }
        usleep(static_cast<useconds_t>(delayUs));
        kill(pid, SIGKILL);
        // Waits until the child is really gone, so that the file can no longer change while it is
        // read.
        waitpid(pid, nullptr, 0);
        Bytes now = TempDir::Read(imagePath);
        ASSERT_EQ(now.size(), size) << "after " << delayUs << " us";
        // Either image is accepted, as the kill may come before or after the file is replaced, but
        // every other byte must then match the first.
        uint8_t first = now[0];
        EXPECT_TRUE(first == 'o' || first == 'n');
        EXPECT_EQ(std::count(now.begin(), now.end(), first), static_cast<long>(size))
            << "a mixed image after " << delayUs << " us";
    }
}

}  // namespace
