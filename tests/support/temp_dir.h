// A scratch directory for tests that touch files; removed with its contents.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

struct TempDir {
    std::string path;
    std::string previous;  // working directory to go back to when entered

    TempDir() {
        char pattern[] = "/tmp/korvex-test-XXXXXX";
        const char* made = mkdtemp(pattern);
        path = made ? made : "/tmp";
    }
    ~TempDir() {
        if (!previous.empty() && chdir(previous.c_str()) != 0) std::perror("chdir");
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    // Makes it the current directory until destruction.
    void Enter() {
        previous = std::filesystem::current_path().string();
        if (chdir(path.c_str()) != 0) std::perror("chdir");
    }
    std::string File(const std::string& name) const { return path + "/" + name; }

    static void Write(const std::string& file, const std::vector<uint8_t>& bytes) {
        FILE* f = std::fopen(file.c_str(), "wb");
        if (!f) return;
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    // Whole content; an empty vector for a missing file.
    static std::vector<uint8_t> Read(const std::string& file) {
        std::vector<uint8_t> out;
        FILE* f = std::fopen(file.c_str(), "rb");
        if (!f) return out;
        int c;
        while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<uint8_t>(c));
        std::fclose(f);
        return out;
    }
    static bool Exists(const std::string& file) {
        std::error_code ec;
        return std::filesystem::exists(std::filesystem::symlink_status(file, ec));
    }
};
