// SD card: bit-level SPI receiver, command decoder and responses, image file.
//
// A bit is shifted in at each rising clock edge; it is the data bit written
// together with the previous rising edge (the DOS's routine relies on this
// one-edge delay). Bytes are framed from the first 0 bit seen while idle.
#include "core/storage/sd_card.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/files/files.h"
#include "core/machine/machine.h"
#include "core/storage/storage_hooks.h"

std::string sdLoadError;

// The image file as loaded (links resolved then) and how it stood when read
// or last written.
static std::string sdFile;
static FileStamp sdFileStamp;

// Card registers sent by CMD9 and CMD10.
static const uint8_t kCsd[16] = {0x00, 0x26, 0x00, 0x32, 0x5F, 0x59, 0x83, 0xC0,
                                 0xFE, 0xFA, 0x4F, 0xFF, 0x92, 0x40, 0x40, 0xB5};
static const uint8_t kCid[16] = {0x03, 0x53, 0x44, 0x53, 0x55, 0x31, 0x32, 0x38,
                                 0x80, 0x00, 0xD4, 0x1D, 0x75, 0x00, 0x7A, 0x17};
// CMD58 by bytes still to come: R1 0, then OCR 80 FF 80 00.
static const uint8_t kCmd58[6] = {0xFF, 0x00, 0x80, 0xFF, 0x80, 0x00};

// Response length of each command after the six command bytes.
static int32_t ResponseLength(int n) {
    switch (n) {
        case 0: case 12: case 41: case 55: case 24: return 2;
        case 8: case 58: return 6;
        case 9: case 10: return 21;
        case 17: case 18: return 517;
        default: return 1;
    }
}

void SdBuildVolume(uint8_t out[kSdVolumeBytes]) {
    std::memset(out, 0, kSdVolumeBytes);
    // Sector 0: boot sector, one sector per cluster, no allocation table
    // sectors, 16 root entries; the invalid partition entry keeps it from
    // being read as a partition table.
    std::memcpy(out, "SECTEUR BOOT", 12);
    out[13] = 0x01;
    out[14] = 0x01;
    out[16] = 0x02;
    out[17] = 0x10;
    out[446] = 0xFF;
    out[510] = 0x55;
    out[511] = 0xAA;
    // Sector 1: the directory. DISK.SEL at cluster 2, DISKA.SD at cluster 6.
    std::memcpy(out + 512, "DISK    SEL", 11);
    out[512 + 26] = 2;
    std::memcpy(out + 544, "DISKA   SD ", 11);
    out[544 + 26] = 6;
    // Sectors 2-4: DISK.SEL, the start sector of each selectable disk.
    char* sel = reinterpret_cast<char*>(out + 1024);
    std::memcpy(sel, "VG5000\r\n00000006\r\n", 18);
    for (int line = 0; line < 9; ++line) std::memcpy(sel + 18 + 10 * line, "00000000\r\n", 10);
}

static void ResetCardState() {
    SdCard& c = vg.sdCard;
    c.sdAddress = 0;
    c.clockLevel = 0;
    c.mosiLatch = 1;
    c.shiftIn = 0xFF;
    c.bitCount = 0;
    c.waitingForCommand = true;
    std::memset(c.command, 0, sizeof c.command);
    c.commandIndex = 0;
    c.outByte = 0xFF;
    c.responseCount = 0;
    c.writePhase = kSdWriteNone;
}

static uint8_t DataByte() {
    SdCard& c = vg.sdCard;
    if (c.sdAddress >= c.sdSize) return 0xFF;
    return c.sdImage[c.sdAddress++];
}

// The byte to send with k response bytes still to come after it.
static uint8_t ResponseByte(int n, int32_t k) {
    SdCard& c = vg.sdCard;
    switch (n) {
        case 0: return k == 1 ? 0x01 : 0xFF;
        case 12: case 55: case 24: return k == 1 ? 0x00 : 0xFF;
        case 41: return k == 1 ? (c.sdSize > 0 ? 0x00 : 0x01) : 0xFF;
        case 8: return k >= 1 ? 0x00 : 0xFF;
        case 58: return kCmd58[k];
        case 9:
        case 10: {
            const uint8_t* reg = n == 9 ? kCsd : kCid;
            if (k == 20) return 0x00;
            if (k == 19) return 0xFE;
            if (k >= 3) return reg[18 - k];
            if (k == 2) return n == 9 ? 0xEB : 0x56;
            if (k == 1) return n == 9 ? 0x37 : 0xA3;
            return 0xFF;
        }
        case 17:
        case 18:
            if (k == 516) return 0x00;
            if (k == 515) return 0xFE;
            if (k >= 3) return DataByte();
            if (k == 1 && n == 18) c.responseCount = 516;  // next block, no new R1
            return 0xFF;
        default: return 0xFF;
    }
}

static void NextResponseByte() {
    SdCard& c = vg.sdCard;
    c.responseCount -= 1;
    int32_t k = c.responseCount;
    int n = c.command[0] - 0x40;
    c.outByte = ResponseByte(n, k);
    if (c.responseCount == 0) {
        if (n == 24)
            c.writePhase = kSdWriteToken;  // the data block follows
        else
            c.waitingForCommand = true;
    }
}

static void CommandComplete() {
    SdCard& c = vg.sdCard;
    c.outByte = 0xFF;
    c.commandIndex = 0;
    int n = c.command[0] - 0x40;
    c.responseCount = ResponseLength(n);
    if (n == 17 || n == 18 || n == 24) {
        c.sdAddress = static_cast<int32_t>((c.command[1] & 0x7F) << 24 | c.command[2] << 16 |
                                           c.command[3] << 8 | c.command[4]);
    }
}

static void StoreCommandByte() {
    SdCard& c = vg.sdCard;
    c.command[c.commandIndex++] = c.shiftIn;
    if (c.commandIndex == 6) CommandComplete();
}

// Block write after CMD24: start token, 512 bytes, two CRC bytes (not
// checked), then the data-response token 0x05 ("accepted") and at once 0xFF
// (not busy). 0xFF bytes before the token are the gap a host may leave.
static bool WritePhaseByte() {
    SdCard& c = vg.sdCard;
    switch (c.writePhase) {
        case kSdWriteToken:
            if (c.shiftIn == 0xFE) {
                c.writePhase = kSdWriteData;
                c.responseCount = kSdSectorBytes + 2;
                return true;
            }
            if (c.shiftIn == 0xFF) return true;
            c.writePhase = kSdWriteNone;  // no data block: take the byte as a command byte
            return false;
        case kSdWriteData:
            c.responseCount -= 1;
            if (c.responseCount >= 2) {
                if (c.sdAddress < c.sdSize) c.sdImage[c.sdAddress++] = c.shiftIn;
            } else if (c.responseCount == 0) {
                if (c.sdSize > 0) c.sdModified = true;
                c.outByte = 0x05;
                c.writePhase = kSdWriteResponse;
            }
            return true;
        case kSdWriteResponse:
            c.outByte = 0xFF;
            c.writePhase = kSdWriteNone;
            c.waitingForCommand = true;
            return true;
        case kSdWriteNone: break;
    }
    return false;
}

static void ByteComplete() {
    SdCard& c = vg.sdCard;
    c.bitCount = 0;
    if (c.shiftIn == 0x4C && c.command[0] == 0x52) {
        // CMD12 during a multiple-block read: the stream stops at once and the
        // next five bytes complete the stop command, which then answers.
        c.command[0] = 0x4C;
        c.commandIndex = 1;
        c.responseCount = 0;
        c.outByte = 0xFF;
        return;
    }
    if (c.writePhase != kSdWriteNone && WritePhaseByte()) return;
    if (c.responseCount > 0) {
        NextResponseByte();
        return;
    }
    StoreCommandByte();
}

static void ClockEdge(uint8_t bit) {
    SdCard& c = vg.sdCard;
    c.shiftIn = static_cast<uint8_t>(c.shiftIn << 1 | bit);
    if (c.waitingForCommand) {
        if (bit == 0) {
            c.waitingForCommand = false;
            c.commandIndex = 0;
            c.bitCount = 1;
            return;
        }
        c.outByte = 0xFF;
    }
    c.bitCount += 1;
    if (c.bitCount <= 7) return;
    ByteComplete();
}

void SdPortWrite(uint8_t value) {
    SdCard& c = vg.sdCard;
    uint8_t clock = (value >> 1) & 1;
    if (clock && !c.clockLevel) {
        ClockEdge(c.mosiLatch);
        c.mosiLatch = value >> 7;
    }
    c.clockLevel = clock;
}

uint8_t SdPortRead(uint8_t latch) {
    if (!settings.sdPath[0]) return latch;
    const SdCard& c = vg.sdCard;
    return static_cast<uint8_t>((latch & 0xFE) | ((c.outByte >> (7 - c.bitCount)) & 1));
}

static void Notify() {
    if (frontEnd.refreshStatusBar) frontEnd.refreshStatusBar();
    if (storageHooks.updateMenuState) storageHooks.updateMenuState();
}

static void ReleaseImage() {
    std::free(vg.sdCard.sdImage);
    vg.sdCard.sdImage = nullptr;
    vg.sdCard.sdSize = 0;
}

void SdLoad(bool interactive) {
    SdWriteBack();
    if (!interactive && vg.sdCard.sdModified && vg.sdCard.sdImage) {
        // Written sectors that could not be saved: re-reading the file would
        // lose them, so the cold start only resets the card.
        ResetCardState();
        Notify();
        return;
    }
    if (interactive) {
        if (!storageHooks.askSdFile || !storageHooks.askSdFile(settings.sdPath)) return;
        settings.sdPath[kPathSize - 1] = 0;
        // A new empty image, never a truncated existing one.
        struct stat st;
        if (stat(settings.sdPath, &st) != 0 && errno == ENOENT) {
            int fd = open(settings.sdPath, O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC, 0666);
            if (fd >= 0) close(fd);
        }
    }
    constexpr int64_t kMaxImage = 0x7FFFFFFF - kSdVolumeBytes;
    sdLoadError.clear();
    ReadableFile f = {-1, 0};
    if (settings.sdPath[0])
        f = OpenForReading(settings.sdPath, kMaxImage, sdLoadError);
    else
        sdLoadError = "no file name";
    if (f.fd < 0) {
        ReleaseImage();
        settings.sdPath[0] = 0;
        sdFile.clear();
        Notify();
        return;
    }
    ReleaseImage();
    uint8_t* image = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(f.size) + kSdVolumeBytes));
    if (!image) {
        CloseFile(f.fd);
        sdLoadError = "not enough memory";
        if (storageHooks.messageBox)
            storageHooks.messageBox("Defaut d'allocation mémoire pour la carte SD", "Erreur");
        return;  // path kept: an empty card until unloaded
    }
    bool read = ReadExactly(f.fd, image + kSdVolumeBytes, static_cast<size_t>(f.size), sdLoadError);
    CloseFile(f.fd);
    if (!read) {
        std::free(image);
        settings.sdPath[0] = 0;
        sdFile.clear();
        Notify();
        return;
    }
    // The file as chosen, links followed now and never again: one replaced
    // by a link during the run is not followed.
    sdFile = ResolveLinks(settings.sdPath);
    sdFileStamp = StampFile(sdFile.c_str());
    SdBuildVolume(image);
    vg.sdCard.sdImage = image;
    vg.sdCard.sdSize = kSdVolumeBytes + static_cast<int32_t>(f.size);
    ResetCardState();
    vg.sdCard.sdModified = false;
    Notify();
}

void SdUnload() {
    if (vg.sdCard.sdSize > 0) SdWriteBack();
    ReleaseImage();
    settings.sdPath[0] = 0;
    vg.sdCard.sdAddress = 0;
    Notify();
}

void SdWriteBack() {
    SdCard& c = vg.sdCard;
    if (!settings.sdPath[0] || !c.sdModified || !c.sdImage || c.sdSize < kSdVolumeBytes) return;
    if (sdFile.empty()) return;
    // Changed or replaced (by a link too) since it was read: never over it
    // unless the user says so.
    WriteBackPlan plan = PlanWriteBack(sdFile, sdFileStamp);
    if (!plan.write) {
        if (plan.discard) c.sdModified = false;
        return;
    }
    size_t n = static_cast<size_t>(c.sdSize - kSdVolumeBytes);
    WriteOutcome outcome = WriteWholeFile(plan.target.c_str(), c.sdImage + kSdVolumeBytes, n, plan.mode);
    if (outcome.ok && outcome.atomic && !plan.note.empty()) outcome.reason = plan.note;
    ReportOutcome(outcome);
    if (!outcome.ok) return;
    c.sdModified = false;
    if (plan.adopt) {
        sdFile = plan.target;
        std::snprintf(settings.sdPath, kPathSize, "%s", plan.target.c_str());
    }
    if (plan.note.empty()) sdFileStamp = StampFile(sdFile.c_str());
}

std::string SdStatusText() {
    if (!settings.sdPath[0]) return std::string();
    char head[32];
    std::snprintf(head, sizeof head, "%04d/%04d ", vg.sdCard.sdAddress / 1024, vg.sdCard.sdSize / 1024);
    return std::string(head) + PathFileName(settings.sdPath);
}
