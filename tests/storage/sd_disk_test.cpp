// Host side of the disk layout: new images, the catalogue reader on any
// bytes, the listing and the size argument.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/storage/sd_disk.h"
#include "tests/support/temp_dir.h"

namespace {

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A catalogue sector with the signature, the size and entries.
struct CatalogueBuilder {
    // Starts as zeros, so a slot that is never filled has a first byte of zero and counts as free.
    std::vector<uint8_t> bytes = std::vector<uint8_t>(512, 0);
    // The signature takes bytes 0 to 7 and the sector count bytes 8 and 9, low byte first. A count
    // of 0 means that the size is not known.
    explicit CatalogueBuilder(uint16_t sectors) {
        std::memcpy(bytes.data(), kSdDiskMagic, 8);
        bytes[8] = static_cast<uint8_t>(sectors);
        bytes[9] = static_cast<uint8_t>(sectors >> 8);
    }
    // Slot 0 starts at byte 16, after the header, and slot 30 at byte 496, the last place in the
    // sector. The name must supply eight bytes: memcpy copies past a zero inside it. Numbers are
    // stored low byte first.
    void Entry(int slot, const char* name8, uint8_t type, uint16_t start, uint16_t length, uint16_t load) {
        uint8_t* e = bytes.data() + 16 * (slot + 1);
        std::memcpy(e, name8, 8);
        e[8] = type;
        e[10] = static_cast<uint8_t>(start);
        e[11] = static_cast<uint8_t>(start >> 8);
        e[12] = static_cast<uint8_t>(length);
        e[13] = static_cast<uint8_t>(length >> 8);
        e[14] = static_cast<uint8_t>(load);
        e[15] = static_cast<uint8_t>(load >> 8);
    }
};

TEST(SdDisk, NewImageIsAnEmptyDiskOfItsSize) {
    TempDir temp;
    std::string path = temp.path + "/new.sd";
    std::string error;
    ASSERT_TRUE(SdDiskCreate(path.c_str(), 10000, error)) << error;  // rounded up to 20 sectors
    std::string bytes = ReadFile(path);
    ASSERT_EQ(bytes.size(), 20u * 512);
    EXPECT_EQ(std::memcmp(bytes.data(), kSdDiskMagic, 8), 0);
    EXPECT_EQ(static_cast<uint8_t>(bytes[8]), 20);
    EXPECT_EQ(bytes[9], 0);
    // Beyond the 10 header bytes the whole image must be zero, which makes each entry free.
    EXPECT_EQ(bytes.find_first_not_of('\0', 10), std::string::npos);

    SdDiskCatalogue c;
    SdDiskParse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), c);
    EXPECT_TRUE(c.formatted);
    EXPECT_EQ(c.diskSectors, 20u);
    EXPECT_EQ(c.fileCount, 0);
    // The catalogue takes one sector itself, so 19 of the 20 are free.
    EXPECT_EQ(SdDiskListing(c), "0 files, 19 of 20 sectors free\n");
}

TEST(SdDisk, CreateNeverReplacesAFileAndReportsBadPaths) {
    TempDir temp;
    std::string path = temp.path + "/kept.sd";
    { std::ofstream(path) << "precious"; }
    std::string error;
    EXPECT_FALSE(SdDiskCreate(path.c_str(), 4096, error));
    EXPECT_EQ(error, "the file exists already");
    EXPECT_EQ(ReadFile(path), "precious");
    // Cleared so that the message of the first failure cannot pass for that of the second.
    error.clear();
    EXPECT_FALSE(SdDiskCreate((temp.path + "/no/such/dir.sd").c_str(), 4096, error));
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
    // 512 bytes would hold the catalogue and no data, so the size is refused.
    EXPECT_FALSE(SdDiskCreate((temp.path + "/tiny.sd").c_str(), 512, error));
}

TEST(SdDisk, SizeArguments) {
    // Sizes round up to whole sectors: 1000 gives 2 sectors and 1025 gives 3. The largest, 32767K,
    // is 65,534 sectors and fits the 16-bit count of the catalogue, while 33M would need 67,584.
    const std::pair<const char*, uint32_t> good[] = {
        {"1024", 1024}, {"1000", 1024}, {"1025", 1536}, {"64K", 65536}, {"64k", 65536}, {"1M", 1048576}, {"32767K", 32767u * 1024},
    };
    for (const auto& [text, bytes] : good) {
        uint32_t got = 0;
        EXPECT_TRUE(SdDiskParseSize(text, got)) << text;
        EXPECT_EQ(got, bytes) << text;
    }
    for (const char* text : {"", "K", "512", "64KB", "-5", "1G", "33M", "99999999999999", "1.5M", " 64K"}) {
        // The 7 shows that a refused text leaves the caller's value alone.
        uint32_t got = 7;
        EXPECT_FALSE(SdDiskParseSize(text, got)) << text;
        EXPECT_EQ(got, 7u) << text;
    }
}

// Free entries are skipped without ending the search, so slots 0, 2 and 30 become files 0, 1 and
// 2. HELLO's 1,300 bytes need 3 sectors, DATA 1 and LAST none; with the catalogue that leaves 100
// - 1 - 3 - 1 = 95.
TEST(SdDisk, CatalogueEntriesAndListing) {
    CatalogueBuilder b(100);
    b.Entry(0, "HELLO   ", kSdDiskTypeBasic, 1, 1300, 0x4B10);
    b.Entry(1, "\0OLD    ", 2, 4, 10, 0);  // free: first byte zero
    b.Entry(2, "DATA    ", kSdDiskTypeBinary, 4, 512, 0x8000);
    // The literal is split because a hex escape takes as many hex digits as follow, and the E of
    // ERASED is one.
    b.Entry(3, "\xFF" "ERASED ", 2, 5, 10, 0);  // free: first byte FFh
    b.Entry(30, "LAST\x01   ", 9, 5, 0, 0);     // the last entry; odd bytes shown as '?'
    std::vector<uint8_t> image = b.bytes;
    image.resize(100 * 512);
    SdDiskCatalogue c;
    SdDiskParse(image.data(), image.size(), c);
    ASSERT_EQ(c.fileCount, 3);
    EXPECT_STREQ(c.files[0].name, "HELLO");
    EXPECT_EQ(c.files[0].sectors, 3u);
    EXPECT_EQ(c.files[1].sectors, 1u);
    EXPECT_STREQ(c.files[2].name, "LAST?");
    EXPECT_EQ(c.files[2].sectors, 0u);
    EXPECT_EQ(SdDiskListing(c),
              "NAME      TYPE  LENGTH  LOAD  SECTOR\n"
              "HELLO     BAS     1300  4B10       1\n"
              "DATA      BIN      512  8000       4\n"
              "LAST?     ?          0  0000       5\n"
              "3 files, 95 of 100 sectors free\n");
}

TEST(SdDisk, DamagedAndForeignImages) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* listing;
    };
    // CUT needs 4 sectors from sector 3 of an image that has 4, so it runs past the end. Both
    // damaged entries are still listed. The sectors they claim, with the catalogue, come to 6, and
    // the free count stops at 0 instead of going negative.
    CatalogueBuilder past(0);  // size not known: the image's own
    past.Entry(0, "CUT     ", 2, 3, 2000, 0);
    past.Entry(1, "ZERO    ", 2, 0, 10, 0);  // data over the catalogue
    std::vector<uint8_t> pastImage = past.bytes;
    pastImage.resize(4 * 512);
    // Only the signature is present. It is recognised, so the disk is not called empty, but there
    // is not one whole sector to count as free.
    std::vector<uint8_t> truncated(kSdDiskMagic, kSdDiskMagic + 8);  // shorter than a sector
    std::vector<uint8_t> foreign(2048, 0x41);
    const Case cases[] = {
        {"empty file", {}, "0 files (an empty disk)\n"},
        {"zero image", std::vector<uint8_t>(4096, 0), "0 files, 7 of 8 sectors free (an empty disk)\n"},
        {"foreign bytes", foreign, "0 files, 3 of 4 sectors free (an empty disk)\n"},
        {"short catalogue", truncated, "0 files\n"},  // the rest reads FFh: free entries
        {"past the end", pastImage,
         "NAME      TYPE  LENGTH  LOAD  SECTOR\n"
         "CUT       BIN     2000  0000       3  past the end of the image\n"
         "ZERO      BIN       10  0000       0  past the end of the image\n"
         "2 files, 0 of 4 sectors free\n"},
    };
    for (const Case& c : cases) {
        SdDiskCatalogue cat;
        SdDiskParse(c.bytes.data(), c.bytes.size(), cat);
        EXPECT_EQ(SdDiskListing(cat), c.listing) << c.what;
    }
}

// A missing path and a directory fail with different messages, so the user can tell them apart. An
// image just made by SdDiskCreate must be readable: 8,192 bytes are 16 sectors, one of them the
// catalogue.
TEST(SdDisk, ListReadsOnlyRegularFiles) {
    TempDir temp;
    std::string text, error;
    EXPECT_FALSE(SdDiskList((temp.path + "/missing.sd").c_str(), text, error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
    EXPECT_FALSE(SdDiskList(temp.path.c_str(), text, error));
    EXPECT_EQ(error, "not a regular file");
    std::string path = temp.path + "/d.sd";
    ASSERT_TRUE(SdDiskCreate(path.c_str(), 8192, error)) << error;
    ASSERT_TRUE(SdDiskList(path.c_str(), text, error)) << error;
    EXPECT_EQ(text, "0 files, 15 of 16 sectors free\n");
}

}  // namespace
