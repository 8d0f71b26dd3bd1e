// End-to-end tests of the runner's machine, media and input options, with
// small hand-assembled programs: tape bytes through the ROM traps, keys read
// from the matrix, text delivered at the keyboard routine's wait point.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/keyboard/key_table.h"
#include "core/machine/machine.h"
#include "core/shell/settings_file.h"
#include "tests/support/file_bytes.h"
#include "tests/support/machine_record.h"

namespace fs = std::filesystem;

namespace {

std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

class HeadlessMedia : public MachineTest {
protected:
    fs::path dir;

    void SetUp() override {
        char pattern[] = "/tmp/korvex-headless-media-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        WriteFile(dir / "jump.bin", Bytes({0xC3, 0x00, 0x40}));  // JP 4000h
        WriteFile(dir / "ret.bin", Bytes({0xC9}));
    }
    void TearDown() override { fs::remove_all(dir); }

    int Run(const std::string& arguments, std::string* err = nullptr) {
        std::string command = "cd '" + dir.string() + "' && '" HEADLESS_BINARY "' --no-settings " + arguments +
                              " > stdout.txt 2> stderr.txt < /dev/null";
        int raw = std::system(command.c_str());
        if (err) *err = ReadFile(dir / "stderr.txt");
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
};

// Reads three tape bytes and prints them, then writes "ABC" to the tape and
// loops at 4100h. The ROM's tape traps (ED FE at 3B48h and 3AA9h) return
// through RETs loaded after them and at their continuation addresses.
const std::string kTapeProgram = Bytes({
    0xF3,                    // 4000 DI
    0x31, 0x00, 0x7F,        //      LD SP,7F00h
    0x06, 0x03,              //      LD B,3
    0xCD, 0x48, 0x3B,        // 4006 CALL 3B48h (read a byte into A)
    0xD3, 0x11,              //      OUT (11h),A
    0x10, 0xF9,              //      DJNZ 4006
    0x3E, 'A', 0xCD, 0xA9, 0x3A,  // LD A,'A'; CALL 3AA9h (write A)
    0x3E, 'B', 0xCD, 0xA9, 0x3A,
    0x3E, 'C', 0xCD, 0xA9, 0x3A,
    0xC3, 0x00, 0x41,        //      JP 4100h
});
const std::string kTapeRets =
    "--load-bin 3B4A ret.bin --load-bin 3B8D ret.bin --load-bin 3AAB ret.bin --load-bin 3ACF ret.bin ";

}  // namespace

TEST_F(HeadlessMedia, TapeIsReadAndWrittenOnlyWhenWritable) {
    std::string program(0x100, '\0');
    program.replace(0, kTapeProgram.size(), kTapeProgram);
    program += Bytes({0x18, 0xFE});  // 4100 JR 4100h
    WriteFile(dir / "prog.bin", program);
    const std::string common =
        "--load-bin 0 jump.bin --load-bin 4000 prog.bin " + kTapeRets + "--until-pc 4100 --printer p.txt ";

    WriteFile(dir / "t.k7", "XYZ");
    std::string err;
    ASSERT_EQ(Run(common + "--tape t.k7", &err), 0) << err;
    EXPECT_EQ(ReadFile(dir / "p.txt"), "XYZ");
    EXPECT_EQ(ReadFile(dir / "t.k7"), "XYZ");  // write-protected
    EXPECT_NE(err.find("warning"), std::string::npos) << err;

    fs::remove(dir / "p.txt");
    ASSERT_EQ(Run(common + "--tape t.k7 --tape-writable", &err), 0) << err;
    EXPECT_EQ(ReadFile(dir / "p.txt"), "XYZ");
    EXPECT_EQ(ReadFile(dir / "t.k7"), "XYZABC");
    EXPECT_EQ(err, "");
}

TEST_F(HeadlessMedia, SdInterfaceMapsTheDosRomIntoRam) {
    WriteFile(dir / "card.sd", std::string(4096, '\0'));
    ASSERT_EQ(Run("--sd-interface --sd card.sd --seconds 0 --dump-ram ram.bin"), 0);
    std::string ram = ReadFile(dir / "ram.bin");
    ASSERT_EQ(ram.size(), 49152u);
    EXPECT_EQ(ram.substr(0xE000 - 0x4000, kDosRomSize),
              std::string(reinterpret_cast<const char*>(sdDosRom), kDosRomSize));

    ASSERT_EQ(Run("--seconds 0 --dump-ram ram.bin"), 0);
    EXPECT_EQ(ReadFile(dir / "ram.bin").find_first_not_of('\0'), std::string::npos);
}

TEST_F(HeadlessMedia, RomFileRunsFromReset) {
    // OUT (11h),'R' then a loop at 0008h; the patch addresses are absent.
    std::string rom(kRomSize, '\0');
    rom.replace(0, 6, Bytes({0x3E, 'R', 0xD3, 0x11, 0x18, 0x02}));
    rom.replace(8, 2, Bytes({0x18, 0xFE}));
    WriteFile(dir / "mine.rom", rom);
    ASSERT_EQ(Run("--rom mine.rom --until-pc 8 --printer p.txt --frames 5"), 0);
    EXPECT_EQ(ReadFile(dir / "p.txt"), "R");
    // The built-in ROMs do not print.
    for (const char* rom : {"basic10", "basic11"}) {
        fs::remove(dir / "p.txt");
        EXPECT_EQ(Run(std::string("--rom ") + rom + " --frames 5 --printer p.txt"), 0) << rom;
        EXPECT_EQ(ReadFile(dir / "p.txt"), "") << rom;
    }
}

TEST_F(HeadlessMedia, CpuFrequencySetsTheCyclesOfASample) {
    // A loop of one 12-cycle JR, traced for a tenth of a second: twice the
    // frequency runs twice the instructions, and the overrun of each sample
    // is taken off the next, so a tenth of a second is 400,000 (or 800,000)
    // cycles: 33,333 (or 66,667) JRs.
    WriteFile(dir / "loop.bin", Bytes({0x18, 0xFE}));
    auto lines = [this](const char* khz) {
        EXPECT_EQ(Run(std::string("--load-bin 0 loop.bin --seconds 0.1 --trace t.txt --cpu-khz ") + khz), 0);
        std::string trace = ReadFile(dir / "t.txt");
        return static_cast<long long>(std::count(trace.begin(), trace.end(), '\n'));
    };
    long long at4000 = lines("4000");
    long long at8000 = lines("8000");
    EXPECT_NEAR(at4000, 400000 / 12, 1);
    EXPECT_NEAR(at8000, 800000 / 12, 1);
}

TEST_F(HeadlessMedia, SoundDurationIsTheSameAtEveryFrequency) {
    // SOUND counts its duration in frame interrupts, which come 50 times an
    // emulated second whatever the clock: SOUND 100,50 sounds for one second
    // of samples at 400 kHz as at 40,000 kHz.
    for (const char* khz : {"400", "4000", "8000", "40000"}) {
        SCOPED_TRACE(khz);
        ASSERT_EQ(Run(std::string("--type 'SOUND 100,50\\r' --settle 100 --audio s.wav --cpu-khz ") + khz), 0);
        std::string wav = ReadFile(dir / "s.wav");
        size_t first = wav.find_first_not_of('\x80', 44), last = wav.find_last_not_of('\x80');
        ASSERT_NE(first, std::string::npos);
        double seconds = static_cast<double>(last - first) / 20000;
        EXPECT_NEAR(seconds, 1.0, 0.03);
    }
}

TEST_F(HeadlessMedia, KeysArePressedAtTheirFrameAndReleased) {
    const KeyRow& a = keyTable[22];
    ASSERT_STREQ(a.name, "A");
    const int port = 0x80 + (a.matrixCode >> 4);
    const int mask = 1 << (a.matrixCode & 0x0F);
    // Waits for the key down, prints K, waits for it up, prints U, loops.
    WriteFile(dir / "keys.bin", Bytes({
                                    0xF3,                    // 4000 DI
                                    0xDB, port, 0xE6, mask,  // 4001 IN A,(row); AND mask
                                    0x20, 0xFA,              //      JR NZ,4001
                                    0x3E, 'K', 0xD3, 0x11,   //      print K
                                    0xDB, port, 0xE6, mask,  // 400B
                                    0x28, 0xFA,              //      JR Z,400B
                                    0x3E, 'U', 0xD3, 0x11,   //      print U
                                    0x18, 0xFE,              // 4015 JR 4015
                                }));
    const std::string common = "--load-bin 0 jump.bin --load-bin 4000 keys.bin --printer p.txt ";
    struct Case {
        const char* arguments;
        const char* printed;
    };
    const Case cases[] = {
        {"--key A --frames 20", "KU"},
        {"--key a@10 --frames 20", "KU"},    // names in any case
        {"--key A@10 --frames 12", "K"},     // held for 5 pictures
        {"--key A@30 --frames 20", ""},      // not yet pressed
        {"--frames 20", ""},
    };
    for (const Case& c : cases) {
        fs::remove(dir / "p.txt");
        ASSERT_EQ(Run(common + c.arguments), 0) << c.arguments;
        EXPECT_EQ(ReadFile(dir / "p.txt"), c.printed) << c.arguments;
    }
}

namespace {
// A stand-in for the BASIC ROM's keyboard routine: it sits at the key-wait
// point 02A7h; the typing resumes it at 02EEh with the character in A,
// which it prints before going back to wait.
void WriteKeyRoutine(const fs::path& dir) {
    WriteFile(dir / "wait.bin", Bytes({0x18, 0xFE}));                    // 02A7 JR 02A7h
    WriteFile(dir / "resume.bin", Bytes({0xD3, 0x11, 0xC3, 0xA7, 0x02}));  // 02EE OUT (11h),A; JP 02A7h
    WriteFile(dir / "reset.bin", Bytes({0xC3, 0xA7, 0x02}));             // 0000 JP 02A7h
}
const char* const kKeyRoutine = "--load-bin 0 reset.bin --load-bin 2A7 wait.bin --load-bin 2EE resume.bin ";
}  // namespace

TEST_F(HeadlessMedia, TypedTextReachesTheKeyboardRoutine) {
    WriteKeyRoutine(dir);
    WriteFile(dir / "text.txt", "LINE1\r\nLINE2\r\n");
    WriteFile(dir / "lf.txt", "10 A\n20 B\nRUN\n");
    WriteFile(dir / "cr.txt", "10 A\r20 B\r");
    struct Case {
        std::string arguments;
        std::string printed;
    };
    const Case cases[] = {
        {"--type 'AB\\rA\\tC\\n'", "AB\nAC\n"},  // tab skipped, line feed is RET
        {"--type 'caf\xC3\xA9'", "caf\x12"},   // UTF-8 e acute is the VG5000's 12h
        {"--type '\\xE9t\\xE9'", "\x12t\x12"},  // so is Windows-1252 E9h
        {"--type-file text.txt", "LINE1\nLINE2\n"},
        {"--type-file lf.txt", "10 A\n20 B\nRUN\n"},
        {"--type-file cr.txt", "10 A\n20 B\n"},
        {"--type 'A\\n\\rB\\n\\nC'", "A\nB\n\nC"},  // CR after LF is not a second RET
        {"--type 'X' --type-file text.txt --type Y", "XLINE1\nLINE2\nY"},
    };
    for (const Case& c : cases) {
        fs::remove(dir / "p.txt");
        std::string err;
        ASSERT_EQ(Run(kKeyRoutine + std::string("--printer p.txt --settle 2 ") + c.arguments, &err), 0)
            << c.arguments << err;
        EXPECT_EQ(ReadFile(dir / "p.txt"), c.printed) << c.arguments;
    }
}

TEST_F(HeadlessMedia, SettleEndsTheRunAfterTheTyping) {
    WriteKeyRoutine(dir);
    ASSERT_EQ(Run(kKeyRoutine + std::string("--type 'RUN\\r' --settle 10 --audio a.wav")), 0);
    // The typing's two ticks (1,024 samples, sound included) and ten
    // pictures of about 400 samples, not the 10-second default.
    long long samples = static_cast<long long>(ReadFile(dir / "a.wav").size()) - 44;
    EXPECT_GT(samples, 4000);
    EXPECT_LT(samples, 5500);
    // An --until condition not met by then gives status 1.
    EXPECT_EQ(Run(kKeyRoutine + std::string("--type 'RUN\\r' --settle 10 --until-pc 4000")), 1);
    // A machine that never waits for a key still ends at the limit.
    WriteFile(dir / "loop.bin", Bytes({0x18, 0xFE}));
    EXPECT_EQ(Run("--load-bin 0 loop.bin --type 'NEVER' --settle 1 --seconds 2"), 0);
}

TEST_F(HeadlessMedia, RealtimeFollowsTheWallClock) {
    // Seven buffers (0.18 s) may be queued ahead, so half an emulated second
    // takes at least 0.32 s of wall time; flat out it takes a few ms.
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Run("--realtime --seconds 0.5"), 0);
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(wall, 0.30);
}

TEST_F(HeadlessMedia, SettingsFileIsReadUnlessToldNotToAndNeverWritten) {
    // A korvex.ini asking for 48 KB of RAM; the run's RAM dump shows whether
    // bytes loaded above 8000h stayed.
    SettingsDefaults(session);
    m.config.ramExtension = 2;
    ASSERT_TRUE(SettingsWrite(session, (dir / "korvex.ini").c_str()));
    const std::string before = ReadFile(dir / "korvex.ini");
    WriteFile(dir / "high.bin", std::string(16, '\x5A'));
    auto highByte = [this](const std::string& arguments) {
        std::string command = "cd '" + dir.string() + "' && '" HEADLESS_BINARY "' " + arguments +
                              " --load-bin 8000 high.bin --seconds 0 --dump-ram ram.bin > /dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << arguments;
        return ReadFile(dir / "ram.bin").at(0x8000 - 0x4000);
    };
    EXPECT_EQ(highByte(""), '\x5A');
    EXPECT_EQ(highByte("--no-settings"), '\0');
    EXPECT_EQ(highByte("--ram 16"), '\0');  // the command line wins
    EXPECT_EQ(ReadFile(dir / "korvex.ini"), before);
}

TEST_F(HeadlessMedia, OwnFilesThatCannotBeReadAreSaidOnceAndTheRunGoesOnWithTheDefaults) {
    // A korvex.ini asking for 48 KB of RAM: the RAM dump shows whether it
    // was taken.
    SettingsDefaults(session);
    m.config.ramExtension = 2;
    ASSERT_TRUE(SettingsWrite(session, (dir / "ini").c_str()));
    const std::string ini = ReadFile(dir / "ini");
    WriteFile(dir / "high.bin", std::string(16, '\x5A'));
    struct Case {
        const char* name;
        const char* file;    // made in the start directory
        char kind;           // 'p' FIFO, 'd' directory, 'o' oversized, '-' none
        bool iniBeside;      // a readable korvex.ini too
        const char* reason;  // null: nothing said
    };
    const Case cases[] = {
        {"nothing there", "korvex.ini", '-', false, nullptr},
        {"settings FIFO", "korvex.ini", 'p', false, "is a FIFO, not a regular file"},
        {"settings oversized", "korvex.ini", 'o', false, "bytes, more than the 65536 it can hold"},
        {"key map directory", "korvex.key", 'd', true, "is a directory, not a regular file"},
        {"key map oversized", "korvex.key", 'o', true, "bytes, more than the 65536 it can hold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path start = dir / c.name;
        fs::create_directories(start);
        const fs::path file = start / c.file;
        if (c.iniBeside) WriteFile(start / "korvex.ini", ini);
        if (c.kind == 'p') { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }
        if (c.kind == 'd') fs::create_directory(file);
        if (c.kind == 'o') WriteFile(file, ini + std::string(65536, '\0'));
        std::string command = "cd '" + start.string() + "' && XDG_CONFIG_HOME='" + (dir / "config").string() +
                              "' '" HEADLESS_BINARY "' --load-bin 8000 ../high.bin --seconds 0 --dump-ram ram.bin"
                              " > /dev/null 2> stderr.txt < /dev/null";
        int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), 0);
        const std::string err = ReadFile(start / "stderr.txt");
        if (!c.reason) {
            EXPECT_EQ(err, "");
            continue;
        }
        EXPECT_EQ(err.rfind("korvex-headless: could not read " + file.string() + ": ", 0), 0u) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        // The settings of a readable korvex.ini still count; an unreadable
        // one leaves the default 16 KB.
        EXPECT_EQ(ReadFile(start / "ram.bin").at(0x8000 - 0x4000), c.iniBeside ? '\x5A' : '\0');
    }
}

TEST_F(HeadlessMedia, SettingsAndRomFromTheStartDirectoryElseTheConfigurationDirectory) {
    const fs::path start = dir / "start", config = dir / "config" / "korvex";
    fs::create_directories(start);
    fs::create_directories(config);
    // ROMs that print one letter from reset, then loop at 0008h.
    auto rom = [](char letter) {
        std::string bytes(kRomSize, '\0');
        bytes.replace(0, 6, Bytes({0x3E, letter, 0xD3, 0x11, 0x18, 0x02}));
        bytes.replace(8, 2, Bytes({0x18, 0xFE}));
        return bytes;
    };
    auto ini = [this](int ramExtension) {
        SettingsDefaults(session);
        m.config.romChoice = 2;
        m.config.ramExtension = ramExtension;
    };
    WriteFile(dir / "high.bin", std::string(16, '\x5A'));
    // What the run printed and whether RAM above 8000h was there.
    auto run = [&](std::string* printed) {
        std::string command = "cd '" + start.string() + "' && HOME='" + (dir / "home").string() +
                              "' XDG_CONFIG_HOME='" + (dir / "config").string() + "' XDG_DATA_HOME='" +
                              (dir / "data").string() + "' '" HEADLESS_BINARY "' --load-bin 8000 ../high.bin" +
                              " --until-pc 8 --frames 5 --printer ../p.txt --dump-ram ../ram.bin > /dev/null 2>&1";
        fs::remove(dir / "p.txt");
        EXPECT_EQ(std::system(command.c_str()), 0);
        *printed = ReadFile(dir / "p.txt");
        return ReadFile(dir / "ram.bin").at(0x8000 - 0x4000) == '\x5A';
    };
    ini(2);
    ASSERT_TRUE(SettingsWrite(session, (config / "korvex.ini").c_str()));
    WriteFile(config / "korvex.rom", rom('C'));
    std::string printed;
    EXPECT_TRUE(run(&printed)) << "korvex.ini of the configuration directory";
    EXPECT_EQ(printed, "C");

    WriteFile(start / "korvex.rom", rom('S'));
    EXPECT_TRUE(run(&printed));
    EXPECT_EQ(printed, "S") << "korvex.rom of the start directory";

    ini(0);
    ASSERT_TRUE(SettingsWrite(session, (start / "korvex.ini").c_str()));
    EXPECT_FALSE(run(&printed)) << "korvex.ini of the start directory";
    EXPECT_EQ(printed, "S");

    // Nothing was written besides what the options named.
    std::vector<std::string> left;
    for (const auto& e : fs::recursive_directory_iterator(dir)) left.push_back(fs::relative(e.path(), dir).string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"config", "config/korvex", "config/korvex/korvex.ini",
                                              "config/korvex/korvex.rom", "high.bin", "jump.bin", "p.txt",
                                              "ram.bin", "ret.bin", "start", "start/korvex.ini",
                                              "start/korvex.rom"}));
}
