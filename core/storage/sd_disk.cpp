// Host side of the DOS's disk layout: catalogue reader, listing, new images.
#include "core/storage/sd_disk.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

// Little-endian: bytes 00h 02h give 512.
static uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Rounds up: 0 bytes take no sector, 512 take one and 513 take two.
static uint32_t SectorsFor(uint32_t length) {
    return (length + kSdDiskSectorBytes - 1) / kSdDiskSectorBytes;
}

// Reads at most one sector from bytes, and less when imageSize is smaller, so the caller must
// supply that many. Without the signature the result has no files and only imageSectors is set.
void SdDiskParse(const uint8_t* bytes, size_t imageSize, SdDiskCatalogue& out) {
    std::memset(&out, 0, sizeof out);
    uint8_t sector[kSdDiskSectorBytes];
    // Filling with FFh first makes the entries beyond a short image look free.
    std::memset(sector, 0xFF, sizeof sector);
    size_t have = imageSize < sizeof sector ? imageSize : sizeof sector;
    if (have) std::memcpy(sector, bytes, have);
    out.imageSectors = static_cast<uint32_t>(imageSize / kSdDiskSectorBytes);
    out.formatted = std::memcmp(sector, kSdDiskMagic, 8) == 0;
    if (!out.formatted) return;
    out.diskSectors = Word(sector + 8);
    for (int i = 0; i < kSdDiskEntries; ++i) {
        // Slot 0 is the header, hence i + 1: entry 0 lies at byte 16 and entry 30 at byte 496,
        // ending exactly with the sector.
        const uint8_t* e = sector + kSdDiskEntryBytes * (i + 1);
        if (e[0] == 0x00 || e[0] == 0xFF) continue;
        // Used entries are packed together, so an index in files is not the slot number on the
        // disk.
        SdDiskEntry& f = out.files[out.fileCount++];
        int n = 8;
        while (n > 0 && e[n - 1] == ' ') --n;
        for (int k = 0; k < n; ++k) {
            // Only printable ASCII reaches the listing.
            f.name[k] = e[k] >= 0x20 && e[k] < 0x7F ? static_cast<char>(e[k]) : '?';
        }
        f.name[n] = 0;
        f.type = e[8];
        f.start = Word(e + 10);
        f.length = Word(e + 12);
        f.loadAddress = Word(e + 14);
        f.sectors = SectorsFor(f.length);
        uint64_t endByte = static_cast<uint64_t>(f.start) * kSdDiskSectorBytes + f.length;
        // Sector 0 is the catalogue, so a file with data cannot start there. Otherwise the end
        // decides: start 2 and length 600 end at byte 1624, which is past an image of 1536 bytes.
        // An empty file is never flagged.
        f.pastEnd = f.length > 0 && (f.start == 0 || endByte > imageSize);
    }
}

bool SdDiskParseSize(const std::string& text, uint32_t& bytes) {
    // Twelve characters at most keep the value, even times 1024 * 1024, well within 64 bits.
    if (text.empty() || text.size() > 12) return false;
    uint64_t value = 0;
    size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
    if (i == 0) return false;
    if (i < text.size()) {
        char unit = text[i++];
        if (unit == 'k' || unit == 'K')
            value *= 1024;
        else if (unit == 'm' || unit == 'M')
            value *= 1024 * 1024;
        else
            return false;
        if (i != text.size()) return false;
    }
    // Rounding comes before the range check: 513 becomes 1024 and passes, 1 becomes 512 and is
    // refused. 32M makes 65536 sectors, one more than the catalogue can count.
    value = (value + kSdDiskSectorBytes - 1) / kSdDiskSectorBytes * kSdDiskSectorBytes;
    if (value < kSdDiskMinBytes || value > kSdDiskMaxBytes) return false;
    bytes = static_cast<uint32_t>(value);
    return true;
}

bool SdDiskCreate(const char* path, uint32_t bytes, std::string& error) {
    bytes = static_cast<uint32_t>(SectorsFor(bytes)) * kSdDiskSectorBytes;
    if (bytes < kSdDiskMinBytes || bytes > kSdDiskMaxBytes) {
        error = "size out of range";
        return false;
    }
    FILE* f = std::fopen(path, "wbx");  // never over an existing disk
    if (!f) {
        error = errno == EEXIST ? "the file exists already" : std::string("cannot create: ") + std::strerror(errno);
        return false;
    }
    uint8_t sector[kSdDiskSectorBytes] = {};
    std::memcpy(sector, kSdDiskMagic, 8);
    uint32_t count = bytes / kSdDiskSectorBytes;
    // Low byte first, as Word reads it back: 256 KB is 512 sectors, stored as 00h 02h.
    sector[8] = static_cast<uint8_t>(count);
    sector[9] = static_cast<uint8_t>(count >> 8);
    bool ok = std::fwrite(sector, 1, sizeof sector, f) == sizeof sector;
    std::memset(sector, 0, sizeof sector);
    for (uint32_t n = 1; ok && n < count; ++n) ok = std::fwrite(sector, 1, sizeof sector, f) == sizeof sector;
    // Buffered data may reach the disk only on closing, so a full disk can show up here first.
    if (std::fclose(f) != 0) ok = false;
    if (!ok) {
        // The reason is taken before remove, which may change errno. The partial file is ours to
        // delete, because the exclusive open created it.
        error = std::string("cannot write: ") + std::strerror(errno);
        std::remove(path);
        return false;
    }
    return true;
}

std::string SdDiskListing(const SdDiskCatalogue& c) {
    std::string text;
    char line[96];
    if (c.fileCount > 0) text += "NAME      TYPE  LENGTH  LOAD  SECTOR\n";
    // Starts at 1 so that a formatted disk of 512 sectors holding one file of 600 bytes shows 509
    // free.
    uint32_t used = 1;  // the catalogue
    for (int i = 0; i < c.fileCount; ++i) {
        const SdDiskEntry& f = c.files[i];
        const char* type = f.type == kSdDiskTypeBasic ? "BAS" : f.type == kSdDiskTypeBinary ? "BIN" : "?";
        std::snprintf(line, sizeof line, "%-8s  %-4s  %6u  %04X  %6u%s\n", f.name, type, f.length, f.loadAddress,
                      f.start, f.pastEnd ? "  past the end of the image" : "");
        text += line;
        used += f.sectors;
    }
    std::snprintf(line, sizeof line, "%d file%s", c.fileCount, c.fileCount == 1 ? "" : "s");
    text += line;
    // The card holds no more than the image, whatever the catalogue says.
    uint32_t size = c.diskSectors && c.diskSectors < c.imageSectors ? c.diskSectors : c.imageSectors;
    if (size > 0) {
        // Entries may overlap or run past the end, so used can exceed size; the test keeps the
        // unsigned difference from wrapping.
        std::snprintf(line, sizeof line, ", %u of %u sectors free", size > used ? size - used : 0, size);
        text += line;
    }
    if (!c.formatted) text += " (an empty disk)";
    return text + "\n";
}

bool SdDiskList(const char* path, std::string& text, std::string& error) {
    struct stat st;
    if (stat(path, &st) != 0) {
        error = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    // Checked before opening, since opening a FIFO for reading would block until a writer came.
    if (!S_ISREG(st.st_mode)) {
        error = "not a regular file";
        return false;
    }
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        error = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    uint8_t sector[kSdDiskSectorBytes];
    size_t got = std::fread(sector, 1, sizeof sector, f);
    std::fclose(f);
    size_t size = static_cast<size_t>(st.st_size);
    // The size dates from before the read. If the file has grown since, the bytes read count;
    // after a short read the size drops to what was read, so the parser never copies unread bytes
    // of sector.
    if (size < got) size = got;
    if (got < sizeof sector && size > got) size = got;  // shrank while being read
    SdDiskCatalogue catalogue;
    SdDiskParse(sector, size, catalogue);
    text = SdDiskListing(catalogue);
    return true;
}
