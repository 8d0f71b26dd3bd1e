/*
 * Words the runner's file errors and tests inputs before the run uses them.
 */
#include "headless/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>


std::string ErrnoReason(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

void ReportFileError(const char* option, const std::string& path, const std::string& reason) {
    std::fprintf(stderr, "korvex-headless: %s %s: %s\n", option, path.c_str(), reason.c_str());
}

// Opening is the whole test: OpenForReading applies the limit and fills reason.
bool CheckReadable(const char* path, int64_t maxBytes, std::string& reason) {
    ReadableFile f = OpenForReading(path, maxBytes, reason);
    CloseFile(f.fd);
    return f.fd >= 0;
}
