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

// What the core does unasked: never over another program's changes.
static WriteBackAnswer Unasked() { return WriteBackAnswer{WriteBackChoice::Beside, {}}; }

// The card takes media.sdPath's image; the written sectors of the one in
// it were written back (or given up) by the caller.
static MediumLoad ReadImage(Vg5000& m, Media& media, const HostInterface& host) {
    constexpr int64_t kMaxImage = 0x7FFFFFFF - kSdVolumeBytes;
    MediumLoad load;
    ReadableFile f = {-1, 0};
    const std::filesystem::path& path = media.sdPath;
    if (!path.empty())
        f = OpenForReading(path.c_str(), kMaxImage, load.error);
    else
        load.error = "no file name";
    if (f.fd < 0) {
        ReleaseImage(m);
        media.sdPath.clear();
        media.sd.file.clear();
        media.sd.name.clear();
        Notify(host);
        return load;
    }
    ReleaseImage(m);
    uint8_t* image = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(f.size) + kSdVolumeBytes));
    if (!image) {
        CloseFile(f.fd);
        load.error = "not enough memory";
        load.outOfMemory = true;
        return load;  // path kept: an empty card until unloaded
    }
    bool read = ReadExactly(f.fd, image + kSdVolumeBytes, static_cast<size_t>(f.size), load.error);
    CloseFile(f.fd);
    if (!read) {
        std::free(image);
        media.sdPath.clear();
        media.sd.file.clear();
        media.sd.name.clear();
        Notify(host);
        return load;
    }
    // The file as chosen, links followed now and never again: one replaced
    // by a link during the run is not followed.
    media.sd.file = ResolveLinks(path.c_str());
    media.sd.name = path;
    media.sd.identity = StampFile(media.sd.file.c_str());
    SdBuildVolume(image);
    m.sdCard.sdImage = image;
    m.sdCard.changes += 1;
    m.sdCard.sdSize = kSdVolumeBytes + static_cast<int32_t>(f.size);
    SdResetCard(m);
    m.sdCard.sdModified = false;
    Notify(host);
    return load;
}

// The slot holds a card while a file is named for it.
static void SayInserted(Vg5000& m, const Media& media) { m.sdCard.inserted = !media.sdPath.empty(); }

MediumLoad SdReload(Vg5000& m, Media& media, const HostInterface& host) {
    SdWriteBack(m, media, host, Unasked());
    MediumLoad load;
    if (m.sdCard.sdModified && m.sdCard.sdImage) {
        // Written sectors that could not be saved: re-reading the file would
        // lose them, so the cold start only resets the card.
        SdResetCard(m);
        Notify(host);
    } else {
        load = ReadImage(m, media, host);
    }
    SayInserted(m, media);
    return load;
}

MediumLoad SdLoadFile(Vg5000& m, Media& media, const HostInterface& host, std::filesystem::path path, bool create) {
    SdUnload(m, media, host);
    media.sdPath = path;
    if (create && !path.empty()) {
        // A new empty image, never a truncated existing one.
        struct stat st;
        if (stat(path.c_str(), &st) != 0 && errno == ENOENT) {
            int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC, 0666);
            if (fd >= 0) close(fd);
        }
    }
    MediumLoad load = ReadImage(m, media, host);
    SayInserted(m, media);
    return load;
}

void SdUnload(Vg5000& m, Media& media, const HostInterface& host) {
    if (m.sdCard.sdSize > 0) SdWriteBack(m, media, host, Unasked());
    ReleaseImage(m);
    media.sdPath.clear();
    media.sd.file.clear();
    media.sd.name.clear();
    m.sdCard.sdAddress = 0;
    Notify(host);
    SayInserted(m, media);
}

static WriteBackResult WriteBack(Vg5000& m, Media& media, const HostInterface& host, const WriteBackAnswer& answer) {
    SdCard& c = m.sdCard;
    WriteBackResult result;
    if (media.sdPath.empty() || !c.sdModified || !c.sdImage || c.sdSize < kSdVolumeBytes) return result;
    result.kind = WriteBackKind::Kept;
    Medium& sd = media.sd;
    if (sd.file.empty()) {
        // No file of its own (opened read-only): written only where the user says.
        if (answer.choice == WriteBackChoice::Ask || answer.choice == WriteBackChoice::Overwrite) {
            result.kind = WriteBackKind::NoFile;
            result.file = media.sdPath;
            return result;
        }
        if (answer.choice == WriteBackChoice::Discard) {
            c.sdModified = false;
            result.kind = WriteBackKind::Nothing;
            return result;
        }
        if (answer.choice != WriteBackChoice::SaveAs || answer.path.empty()) return result;
    }
    // Changed or replaced (by a link too) since it was read: never over it
    // unless the user says so.
    WriteBackPlan plan = PlanWriteBack(sd.file, sd.identity, answer);
    if (!plan.write) {
        if (plan.discard) {
            c.sdModified = false;
            result.kind = WriteBackKind::Nothing;
        } else if (plan.ask) {
            result.kind = WriteBackKind::Changed;
            result.file = sd.file;
        }
        return result;
    }
    size_t n = static_cast<size_t>(c.sdSize - kSdVolumeBytes);
    WriteOutcome outcome = WriteWholeFile(plan.target.c_str(), c.sdImage + kSdVolumeBytes, n, plan.mode);
    if (outcome.ok && outcome.atomic && !plan.note.empty()) outcome.reason = plan.note;
    ReportOutcome(host.files, outcome);
    result.target = outcome.target.empty() ? plan.target : std::filesystem::path(outcome.target);
    if (!outcome.ok) {
        result.kind = WriteBackKind::Failed;
        return result;
    }
    result.kind = plan.note.empty() ? WriteBackKind::Written : WriteBackKind::Beside;
    c.sdModified = false;
    if (plan.adopt) {
        sd.file = plan.target;
        sd.name = answer.path;
        media.sdPath = answer.path;
    }
    if (plan.note.empty()) sd.identity = StampFile(sd.file.c_str());
    return result;
}

WriteBackResult SdWriteBack(Vg5000& m, Media& media, const HostInterface& host, const WriteBackAnswer& answer) {
    WriteBackResult result = WriteBack(m, media, host, answer);
    SayInserted(m, media);
    return result;
}

std::string SdStatusText(Vg5000& m, const Media& media) {
    if (media.sdPath.empty()) return std::string();
    char head[32];
    std::snprintf(head, sizeof head, "%04d/%04d ", m.sdCard.sdAddress / 1024, m.sdCard.sdSize / 1024);
    return std::string(head) + PathFileName(media.sdPath.c_str());
}
