// The readers take a path: each input is written to a file in a private
// directory made once per process.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

inline const std::string& FuzzDirectory() {
    static const std::string dir = [] {
        char name[] = "/tmp/korvex-fuzz-XXXXXX";
        if (mkdtemp(name) == nullptr) std::abort();
        return std::string(name) + "/";
    }();
    return dir;
}

// Writes the input as FuzzDirectory() + name and returns that path.
inline std::string FuzzWriteFile(const char* name, const uint8_t* data, size_t size) {
    std::string path = FuzzDirectory() + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    return path;
}

// A broken promise of a reader is a crash the fuzzer keeps.
#define FUZZ_CHECK(condition)                                              \
    do {                                                                   \
        if (!(condition)) {                                                \
            std::fprintf(stderr, "check failed: %s\n", #condition);        \
            std::abort();                                                  \
        }                                                                  \
    } while (0)
