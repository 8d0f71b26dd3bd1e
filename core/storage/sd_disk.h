// Disk A of the VY5040 (the .sd image) as our DOS lays it out, for the host
// tools: create an empty image, read and list its catalogue.
//
// Sectors of 512 bytes, counted from the start of the image:
//   sector 0   the catalogue
//     bytes 0-7    "KVXDISK" and the layout version 01h
//     bytes 8-9    number of sectors of the disk (little-endian), 0 = not known
//     bytes 10-15  zero
//     31 entries of 16 bytes from byte 16:
//       0-7   name, padded with spaces; a first byte 00h or FFh is a free entry
//       8     type: 1 BASIC program, 2 binary
//       9     zero
//       10-11 first sector of the data
//       12-13 length in bytes
//       14-15 load address
//   sector 1-  the files' data, each file in consecutive sectors
// A catalogue without the signature is an empty disk: a new all-zero image,
// or an empty file, is one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int kSdDiskSectorBytes = 512;
constexpr int kSdDiskEntries = 31;
constexpr int kSdDiskEntryBytes = 16;
constexpr uint8_t kSdDiskTypeBasic = 1;
constexpr uint8_t kSdDiskTypeBinary = 2;
// "KVXDISK" and the layout version.
constexpr char kSdDiskMagic[9] = "KVXDISK\x01";
// Sizes --sd-new accepts: the catalogue and one data sector at least, and no
// more sectors than the catalogue can count.
constexpr uint32_t kSdDiskMinBytes = 2 * kSdDiskSectorBytes;
constexpr uint32_t kSdDiskMaxBytes = 65535u * kSdDiskSectorBytes;
constexpr uint32_t kSdDiskDefaultBytes = 256 * 1024;

struct SdDiskEntry {
    char name[9];  // without the padding, zero-terminated
    uint8_t type;
    uint16_t start;
    uint16_t length;
    uint16_t loadAddress;
    uint32_t sectors;  // taken by the data
    bool pastEnd;      // some of its data lie past the end of the image
};

struct SdDiskCatalogue {
    bool formatted;         // the signature is there
    uint32_t diskSectors;   // from the catalogue, 0 = not known
    uint32_t imageSectors;  // whole sectors in the image
    int fileCount;
    SdDiskEntry files[kSdDiskEntries];
};

// Reads the catalogue from the first bytes of an image of imageSize bytes
// (bytes past the end count as FFh, as the card sends them).
void SdDiskParse(const uint8_t* bytes, size_t imageSize, SdDiskCatalogue& out);

// Size of an --sd-new argument: bytes, or with a K or M suffix (1024s).
// Rounded up to whole sectors; false outside kSdDiskMinBytes-kSdDiskMaxBytes.
bool SdDiskParseSize(const std::string& text, uint32_t& bytes);

// Writes a new empty disk of the given size (whole sectors) at path; an
// existing file is never replaced. false with a reason on failure.
bool SdDiskCreate(const char* path, uint32_t bytes, std::string& error);

// The catalogue as text, one line per file and a closing line.
std::string SdDiskListing(const SdDiskCatalogue& catalogue);

// Reads path and lists it; false with a reason when it cannot be read.
bool SdDiskList(const char* path, std::string& text, std::string& error);
