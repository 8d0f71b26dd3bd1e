// SD card: the synthesised volume and the image file (load, write-back,
// status). The SPI side is the machine's (core/machine/sd_spi.cpp).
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

// media.sd: the image file as loaded (links resolved then) and how it
// stood when read or last written.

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

static void Notify(const HostInterface& host) {
    HostRefreshStatusBar(host);
    if (host.storage.updateMenuState) host.storage.updateMenuState(host.context);
}

static void ReleaseImage(Vg5000& m) {
    std::free(m.sdCard.sdImage);
    m.sdCard.sdImage = nullptr;
    m.sdCard.sdSize = 0;
}

static std::string LoadImage(Vg5000& m, Media& media, const HostInterface& host, bool interactive) {
    SdWriteBack(m, media, host);
    if (!interactive && m.sdCard.sdModified && m.sdCard.sdImage) {
        // Written sectors that could not be saved: re-reading the file would
        // lose them, so the cold start only resets the card.
        SdResetCard(m);
        Notify(host);
        return std::string();
    }
    if (interactive) {
        if (!host.storage.askSdFile || !host.storage.askSdFile(host.context, settings.sdPath)) return std::string();
        settings.sdPath[kPathSize - 1] = 0;
        // A new empty image, never a truncated existing one.
        struct stat st;
        if (stat(settings.sdPath, &st) != 0 && errno == ENOENT) {
            int fd = open(settings.sdPath, O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC, 0666);
            if (fd >= 0) close(fd);
        }
    }
    constexpr int64_t kMaxImage = 0x7FFFFFFF - kSdVolumeBytes;
    std::string error;
    ReadableFile f = {-1, 0};
    if (settings.sdPath[0])
        f = OpenForReading(settings.sdPath, kMaxImage, error);
    else
        error = "no file name";
    if (f.fd < 0) {
        ReleaseImage(m);
        settings.sdPath[0] = 0;
        media.sd.file.clear();
        Notify(host);
        return error;
    }
    ReleaseImage(m);
    uint8_t* image = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(f.size) + kSdVolumeBytes));
    if (!image) {
        CloseFile(f.fd);
        error = "not enough memory";
        if (host.storage.messageBox)
            host.storage.messageBox(host.context, "Défaut d'allocation mémoire pour la carte SD", "Erreur");
        return error;  // path kept: an empty card until unloaded
    }
    bool read = ReadExactly(f.fd, image + kSdVolumeBytes, static_cast<size_t>(f.size), error);
    CloseFile(f.fd);
    if (!read) {
        std::free(image);
        settings.sdPath[0] = 0;
        media.sd.file.clear();
        Notify(host);
        return error;
    }
    // The file as chosen, links followed now and never again: one replaced
    // by a link during the run is not followed.
    media.sd.file = ResolveLinks(settings.sdPath);
    media.sd.identity = StampFile(media.sd.file.c_str());
    SdBuildVolume(image);
    m.sdCard.sdImage = image;
    m.sdCard.changes += 1;
    m.sdCard.sdSize = kSdVolumeBytes + static_cast<int32_t>(f.size);
    SdResetCard(m);
    m.sdCard.sdModified = false;
    Notify(host);
    return std::string();
}

// The slot holds a card while a file is named for it.
static void SayInserted(Vg5000& m) { m.sdCard.inserted = settings.sdPath[0] != 0; }

std::string SdLoad(Vg5000& m, Media& media, const HostInterface& host, bool interactive) {
    std::string error = LoadImage(m, media, host, interactive);
    SayInserted(m);
    return error;
}

void SdUnload(Vg5000& m, Media& media, const HostInterface& host) {
    if (m.sdCard.sdSize > 0) SdWriteBack(m, media, host);
    ReleaseImage(m);
    settings.sdPath[0] = 0;
    m.sdCard.sdAddress = 0;
    Notify(host);
    SayInserted(m);
}

static WriteBackResult WriteBack(Vg5000& m, Media& media, const HostInterface& host) {
    SdCard& c = m.sdCard;
    WriteBackResult result;
    if (!settings.sdPath[0] || !c.sdModified || !c.sdImage || c.sdSize < kSdVolumeBytes) return result;
    result.kind = WriteBackKind::Kept;
    Medium& sd = media.sd;
    if (sd.file.empty()) return result;
    // Changed or replaced (by a link too) since it was read: never over it
    // unless the user says so.
    WriteBackPlan plan = PlanWriteBack(host, sd.file, sd.identity);
    if (!plan.write) {
        if (plan.discard) {
            c.sdModified = false;
            result.kind = WriteBackKind::Nothing;
        }
        return result;
    }
    size_t n = static_cast<size_t>(c.sdSize - kSdVolumeBytes);
    WriteOutcome outcome = WriteWholeFile(plan.target.c_str(), c.sdImage + kSdVolumeBytes, n, plan.mode);
    if (outcome.ok && outcome.atomic && !plan.note.empty()) outcome.reason = plan.note;
    ReportOutcome(host.files, outcome);
    result.target = outcome.target.empty() ? plan.target : outcome.target;
    if (!outcome.ok) {
        result.kind = WriteBackKind::Failed;
        return result;
    }
    result.kind = plan.note.empty() ? WriteBackKind::Written : WriteBackKind::Beside;
    c.sdModified = false;
    if (plan.adopt) {
        sd.file = plan.target;
        std::snprintf(settings.sdPath, kPathSize, "%s", plan.target.c_str());
    }
    if (plan.note.empty()) sd.identity = StampFile(sd.file.c_str());
    return result;
}

WriteBackResult SdWriteBack(Vg5000& m, Media& media, const HostInterface& host) {
    WriteBackResult result = WriteBack(m, media, host);
    SayInserted(m);
    return result;
}

std::string SdStatusText(Vg5000& m) {
    if (!settings.sdPath[0]) return std::string();
    char head[32];
    std::snprintf(head, sizeof head, "%04d/%04d ", m.sdCard.sdAddress / 1024, m.sdCard.sdSize / 1024);
    return std::string(head) + PathFileName(settings.sdPath);
}
