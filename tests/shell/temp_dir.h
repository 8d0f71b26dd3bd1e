// A fresh directory under /tmp for one test, removed with its files after.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

struct TempDir {
    std::string path;  // with a trailing '/'

    TempDir() {
        // mkdtemp overwrites the six X's in place, so the name must be a writable array and not a
        // pointer to a literal.
        char name[] = "/tmp/korvex-test-XXXXXX";
        if (mkdtemp(name) == nullptr) std::abort();
        path = std::string(name) + "/";
    }
    ~TempDir() {
        // The error_code overload reports a failed removal here instead of throwing, because an
        // exception leaving a destructor would end the test process.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string File(const std::string& name) const { return path + name; }
};

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A file that can't be opened and an empty file both give an empty vector.
inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return bytes;
    // An int keeps EOF distinct from the byte 0xFF.
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    return bytes;
}

inline bool FileExists(const std::string& path) { return std::filesystem::exists(path); }
