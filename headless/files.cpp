#include "headless/files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

std::string ErrnoReason(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

void ReportFileError(const char* option, const std::string& path, const std::string& reason) {
    std::fprintf(stderr, "korvex-headless: %s %s: %s\n", option, path.c_str(), reason.c_str());
}

static bool OpenRegular(const char* path, FILE*& file, std::string& reason) {
    struct stat info;
    if (stat(path, &info) != 0) {
        reason = ErrnoReason("cannot open");
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        reason = "is a directory";
        return false;
    }
    file = std::fopen(path, "rb");
    if (!file) {
        reason = ErrnoReason("cannot open");
        return false;
    }
    return true;
}

bool CheckReadable(const char* path, std::string& reason) {
    FILE* file = nullptr;
    if (!OpenRegular(path, file, reason)) return false;
    std::fclose(file);
    return true;
}

bool ReadWholeFile(const char* path, std::string& out, std::string& reason) {
    FILE* file = nullptr;
    if (!OpenRegular(path, file, reason)) return false;
    out.clear();
    char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) out.append(chunk, got);
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        reason = "read error";
        return false;
    }
    return true;
}
