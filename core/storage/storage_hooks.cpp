/*
 * Decides where a medium's unsaved changes may go, writing nothing itself. The tape and SD
 * write-backs pass in the file, its last stamp and the user's answer, then carry out the returned
 * plan. Small helpers cut a file name from a path and rank two outcomes.
 */
#include "core/storage/storage_hooks.h"

#include "core/storage/sd_card.h"
#include "core/storage/tape_deck.h"


const char* PathFileName(const char* path) {
    const char* name = path;
    // "a/b.k7" gives "b.k7" and "a/" gives an empty name; the result points into path, which must
    // not be null.
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    return name;
}

WriteBackPlan PlanWriteBack(const std::filesystem::path& path, const FileStamp& stamp, const WriteBackAnswer& answer) {
    WriteBackPlan plan = {true, false, false, path, WriteMode::Replace, std::string(), false};
    if (answer.choice == WriteBackChoice::SaveAs) {
        if (answer.path.empty()) {
            plan.write = false;
            return plan;
        }
        // Returns before the stamp check, so a change on disk does not hold up a file the user
        // named.
        plan.target = ResolveLinks(answer.path.c_str());
        plan.adopt = true;
        return plan;
    }
    if (answer.choice == WriteBackChoice::Discard) {
        plan.write = false;
        plan.discard = true;
        return plan;
    }
    if (answer.choice == WriteBackChoice::Keep) {
        plan.write = false;
        return plan;
    }
    FileStamp now = StampFile(path.c_str());
    if (!now.exists || SameStamp(stamp, now)) return plan;  // a removed file is made again
    switch (answer.choice) {
        case WriteBackChoice::Overwrite: break;
        case WriteBackChoice::Beside:
            // Never over another program's changes: beside them.
            plan.target = FreeSiblingName(path.string());
            plan.mode = WriteMode::Exclusive;
            // Callers take a non-empty note to mean Beside and then keep the old stamp, so the
            // next write-back still sees the change.
            plan.note = path.string() + " changed on disk since it was read, so it was left as it is";
            break;
        // Only Ask arrives here: SaveAs, Discard and Keep have already returned.
        default:
            plan.write = false;
            plan.ask = true;
            break;
    }
    return plan;
}

WriteBackKind WorseWriteBack(WriteBackKind a, WriteBackKind b) {
    auto rank = [](WriteBackKind k) {
        switch (k) {
            case WriteBackKind::Failed: return 6;
            case WriteBackKind::Changed: return 5;
            case WriteBackKind::NoFile: return 4;
            case WriteBackKind::Beside: return 3;
            case WriteBackKind::Kept: return 2;
            case WriteBackKind::Written: return 1;
            case WriteBackKind::Nothing: break;
        }
        return 0;
    };
    // Failed (6) against Beside (3) gives Failed in either order.
    return rank(a) >= rank(b) ? a : b;
}
