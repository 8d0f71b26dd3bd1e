#include "core/storage/storage_hooks.h"

#include <sys/stat.h>

#include "core/storage/sd_card.h"
#include "core/storage/tape_deck.h"


bool PathIsRegularFile(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

const char* PathFileName(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    return name;
}

WriteBackPlan PlanWriteBack(const HostInterface& host, const std::filesystem::path& path, const FileStamp& stamp) {
    const std::string file = path.string();
    WriteBackPlan plan = {true, false, false, file, WriteMode::Replace, std::string()};
    FileStamp now = StampFile(file.c_str());
    if (!now.exists || SameStamp(stamp, now)) return plan;  // a removed file is made again
    char newPath[kPathSize] = "";
    const StorageHooks& ask = host.storage;
    int choice = ask.askChangedFile ? ask.askChangedFile(host.context, file.c_str(), newPath)
                                             : kChangedSaveBeside;
    newPath[kPathSize - 1] = 0;
    switch (choice) {
        case kChangedOverwrite: break;
        case kChangedSaveAs:
            if (!newPath[0]) {
                plan.write = false;
                break;
            }
            plan.target = ResolveLinks(newPath);
            plan.adopt = true;
            break;
        case kChangedDiscard: plan.write = false; plan.discard = true; break;
        case kChangedKeep: plan.write = false; break;
        default:
            // Never over another program's changes: beside them.
            plan.target = FreeSiblingName(file);
            plan.mode = WriteMode::Exclusive;
            plan.note = file + " changed on disk since it was read, so it was left as it is";
            break;
    }
    return plan;
}

WriteBackKind WorseWriteBack(WriteBackKind a, WriteBackKind b) {
    auto rank = [](WriteBackKind k) {
        switch (k) {
            case WriteBackKind::Failed: return 4;
            case WriteBackKind::Beside: return 3;
            case WriteBackKind::Kept: return 2;
            case WriteBackKind::Written: return 1;
            case WriteBackKind::Nothing: break;
        }
        return 0;
    };
    return rank(a) >= rank(b) ? a : b;
}

WriteBackKind StorageFlushAtExit(Vg5000& m, Media& media, const HostInterface& host) {
    WriteBackKind tape = TapeFlush(m, media, host).kind;
    return WorseWriteBack(tape, SdWriteBack(m, media, host).kind);
}
