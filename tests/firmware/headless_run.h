// Runs korvex-headless in a scratch directory and collects what it leaves.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct HeadlessResult {
    int status = -1;
    std::vector<std::string> rows;  // the screen text, trailing spaces removed
    std::string err;
};

class FirmwareRun : public testing::Test {
protected:
    std::filesystem::path dir;
    bool commandLine = true;  // hold CTRL at start: the ROM's own command line

    void SetUp() override {
        char pattern[] = "/tmp/korvex-firmware-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string Path(const std::string& name) const { return (dir / name).string(); }

    static std::string Read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void Write(const std::filesystem::path& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }

    // The machine from a cold start with our Basic 1.1 image unless the
    // arguments say otherwise; --screen-text is always asked for. CTRL is
    // held as the machine starts, which runs the ROM's own command line even
    // when BASIC is built in; with holdCtrl (by default commandLine) false
    // the machine starts as it would on its own.
    HeadlessResult Run(const std::string& arguments) { return Run(arguments, commandLine); }
    HeadlessResult Run(const std::string& arguments, bool holdCtrl) {
        std::string command = "cd '" + dir.string() + "' && '" HEADLESS_BINARY "' --no-settings " +
                              (holdCtrl ? "--key CTRL@0 " : "") + arguments +
                              " --screen-text > stdout.txt 2> stderr.txt < /dev/null";
        int raw = std::system(command.c_str());
        HeadlessResult r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        std::stringstream s(Read(dir / "stdout.txt"));
        std::string line;
        while (std::getline(s, line)) r.rows.push_back(line);
        r.err = Read(dir / "stderr.txt");
        return r;
    }

    // Byte at a RAM address in a --dump-ram file (addresses 4000h-FFFFh).
    static uint8_t RamByte(const std::string& dump, int address) {
        return static_cast<uint8_t>(dump.at(static_cast<size_t>(address - 0x4000)));
    }
    static int RamWord(const std::string& dump, int address) {
        return RamByte(dump, address) | RamByte(dump, address + 1) << 8;
    }
};

// Rows as one text for failure messages.
inline std::string Screen(const HeadlessResult& r) {
    std::string text;
    for (const std::string& row : r.rows) text += row + "\n";
    return text + r.err;
}
