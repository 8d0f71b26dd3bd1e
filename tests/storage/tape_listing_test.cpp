// The tape window's program list, found from the ROM's block layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/storage/tape_listing.h"

namespace {

// A block as the ROM writes it: header sync, type, name, header fields,
// data sync, data, trailer.
std::vector<uint8_t> Block(uint8_t type, const std::string& name, size_t dataBytes = 20) {
    std::vector<uint8_t> b(10, 0xD3);
    b.push_back(type);
    for (size_t k = 0; k < 6; ++k) b.push_back(k < name.size() ? static_cast<uint8_t>(name[k]) : 0);
    b.push_back(0);
    for (int k = 0; k < 14; ++k) b.push_back(static_cast<uint8_t>(0x30 + k));
    b.insert(b.end(), 10, 0xD6);
    b.insert(b.end(), dataBytes, 0x41);
    b.insert(b.end(), 10, 0x00);
    return b;
}

std::vector<uint8_t> Prefix(std::vector<uint8_t> bytes, size_t n) {
    bytes.resize(n);
    return bytes;
}

std::vector<std::string> List(const std::vector<uint8_t>& tape) {
    return TapeListing(tape.data(), static_cast<int32_t>(tape.size()));
}

TEST(TapeListing, HeadersAreFoundWhereverTheyStart) {
    std::vector<uint8_t> tape(1000, 0x55);
    std::vector<uint8_t> game = Block(0x20, "GAME");
    tape.insert(tape.end(), game.begin(), game.end());
    std::vector<uint8_t> data = Block(0x80, "ABCDEF");
    tape.insert(tape.end(), data.begin(), data.end());
    std::vector<std::string> want = {"0002 : GAME\t20", "0002 : ABCDEF\t80"};
    EXPECT_EQ(List(tape), want);
}

TEST(TapeListing, PatternRules) {
    struct Case {
        std::vector<uint8_t> tape;
        std::vector<std::string> want;
        const char* what;
    } cases[] = {
        {Block(0x01, "X"), {"0000 : X\t01"}, "a minimal block"},
        {Block(0xAB, ""), {"0000 : \tab"}, "empty name, lower-case hex type"},
        {Prefix(Block(0x20, "CUT"), 41), {},
         "data sync byte 41 beyond the end"},
        {Prefix(Block(0x20, "EDGE"), 42), {"0000 : EDGE\t20"},
         "tape ends right after byte 41"},
        {std::vector<uint8_t>(32, 0xD3), {}, "32 bytes or fewer list nothing"},
    };
    for (const Case& c : cases) EXPECT_EQ(List(c.tape), c.want) << c.what;
}

TEST(TapeListing, EveryBrokenMarkerRejectsTheHeader) {
    // Offsets that must hold their pattern byte: the sync run, the 0 at 17,
    // the data sync at 32 and at 41.
    for (int offset : {0, 5, 9, 17, 32, 41}) {
        std::vector<uint8_t> tape = Block(0x20, "P");
        tape[offset] ^= 0x01;
        EXPECT_TRUE(List(tape).empty()) << offset;
    }
    // Bytes not looked at may hold anything.
    for (int offset : {10, 18, 31, 33, 40}) {
        std::vector<uint8_t> tape = Block(0x20, "P");
        tape[offset] ^= 0x01;
        EXPECT_EQ(List(tape).size(), 1u) << offset;
    }
}

TEST(TapeListing, ALongSyncRunMatchesAtEachOffset) {
    // Eleven D3 bytes: only the start whose byte 17 is 0 lists.
    std::vector<uint8_t> tape(1, 0xD3);
    std::vector<uint8_t> b = Block(0x20, "RUN");
    tape.insert(tape.end(), b.begin(), b.end());
    EXPECT_EQ(List(tape), std::vector<std::string>{"0000 : RUN\t20"});
}

TEST(TapeListing, NullOrEmptyTape) {
    EXPECT_TRUE(TapeListing(nullptr, 100).empty());
    EXPECT_TRUE(TapeListing(nullptr, 0).empty());
    uint8_t one = 0xD3;
    EXPECT_TRUE(TapeListing(&one, -4).empty());
}

}  // namespace
