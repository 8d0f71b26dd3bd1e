// End-to-end tests of korvex-headless: the real binary in a scratch
// directory, a small program loaded into memory, the files it leaves.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"

namespace fs = std::filesystem;

namespace {

struct RunOutput {
    int status;
    std::string out;
    std::string err;
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream s(text);
    std::string line;
    while (std::getline(s, line)) lines.push_back(line);
    return lines;
}

uint32_t Le32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<uint8_t>(bytes[at + k]);
    return v;
}

class Headless : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override {
        char pattern[] = "/tmp/korvex-headless-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        // JP 4000h over the ROM's first bytes: the program runs from reset.
        WriteFile(dir / "jump.bin", std::string("\xC3\x00\x40", 3));
        fs::copy_file(fs::path(HEADLESS_DATA_DIR) / "hello.bin", dir / "hello.bin");
    }
    void TearDown() override { fs::remove_all(dir); }

    RunOutput Run(const std::string& arguments) {
        std::string command = "cd '" + dir.string() + "' && '" HEADLESS_BINARY "' " + arguments +
                              " > stdout.txt 2> stderr.txt < /dev/null";
        int raw = std::system(command.c_str());
        RunOutput r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = ReadFile(dir / "stdout.txt");
        r.err = ReadFile(dir / "stderr.txt");
        return r;
    }
    // The test program, ready to run from reset.
    static std::string Program() { return "--no-settings --load-bin 0 jump.bin --load-bin 4000 hello.bin "; }
};

// Black and white pixels of a 32-bit bottom-up BMP of the 336 x 270 picture.
uint32_t BmpPixel(const std::string& bmp, int x, int y) {
    size_t at = 54 + (static_cast<size_t>(269 - y) * 336 + x) * 4;
    return Le32(bmp, at) & 0x00FFFFFF;
}

bool AnyPixelInRows(const std::string& bmp, int firstRow, int lastRow, uint32_t colour) {
    for (int y = firstRow; y <= lastRow; ++y)
        for (int x = 0; x < 336; ++x)
            if (BmpPixel(bmp, x, y) == colour) return true;
    return false;
}

}  // namespace

TEST_F(Headless, ProgramReachesPrinterScreenTextAndScreenshot) {
    RunOutput r = Run(Program() + "--frames 10 --printer printer.txt --screen-text --screenshot shot.bmp");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir / "printer.txt"), "PRINTED\n");

    std::vector<std::string> rows = Lines(r.out);
    ASSERT_EQ(rows.size(), 25u) << r.out;
    EXPECT_EQ(rows[1], "HELLO KORVEX");
    EXPECT_EQ(rows[2], "");
    EXPECT_EQ(rows[3], "ROW THREE");
    for (int row : {0, 4, 12, 24}) EXPECT_EQ(rows[row], "") << row;

    std::string bmp = ReadFile(dir / "shot.bmp");
    ASSERT_EQ(bmp.size(), 54u + 336u * 270u * 4u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    // Screen row 1 is frame cell row 2 (dot rows 20-29), row 3 cell row 4.
    EXPECT_TRUE(AnyPixelInRows(bmp, 20, 29, 0xFFFFFF));
    EXPECT_TRUE(AnyPixelInRows(bmp, 40, 49, 0xFFFFFF));
    EXPECT_FALSE(AnyPixelInRows(bmp, 30, 39, 0xFFFFFF));
    EXPECT_FALSE(AnyPixelInRows(bmp, 50, 269, 0xFFFFFF));
}

TEST_F(Headless, PrinterDefaultsToTheFileInTheStartDirectory) {
    WriteFile(dir / "korvex-printer.txt", "OLD\r");
    RunOutput r = Run(Program() + "--frames 2");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir / "korvex-printer.txt"), "OLD\rPRINTED\n");  // appended, never emptied
}

TEST_F(Headless, ScreenshotFormatFollowsTheExtension) {
    RunOutput r = Run(Program() + "--frames 3 --screenshot shot.png --screenshot shot2.PNG");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir / "shot2.PNG").substr(0, 8), std::string("\x89PNG\r\n\x1A\n", 8));
}

TEST_F(Headless, UntilPcEndsTheRunWhenTheAddressIsReached) {
    struct Case {
        const char* arguments;
        int status;
    };
    const Case cases[] = {
        {"--until-pc 4100", 0},               // the program's final loop
        {"--until-pc 0x4100 --frames 500", 0},
        {"--until-pc 4200h --frames 20", 1},  // never executed
        {"--until-pc $3FFF --seconds 0.2", 1},
    };
    for (const Case& c : cases) {
        RunOutput r = Run(Program() + c.arguments + " --dump-ram ram.bin");
        EXPECT_EQ(r.status, c.status) << c.arguments << "\n" << r.err;
    }
}

TEST_F(Headless, UntilPcStopsBeforeTheInstructionAtTheAddress) {
    // Stopping at the OUT of the printing loop leaves nothing printed yet.
    RunOutput r = Run(Program() + "--until-pc 4035 --printer p.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir / "p.txt"), "");
}

TEST_F(Headless, UntilTextWatchesTheScreen) {
    struct Case {
        const char* arguments;
        int status;
    };
    const Case cases[] = {
        {"--until-text 'ROW THREE'", 0},
        {"--until-text 'LO KOR' --frames 100", 0},  // anywhere in a row
        {"--until-text 'ROW FOUR' --seconds 0.5", 1},
        {"--until-text 'HELLO KORVEX ROW' --frames 30", 1},  // rows are not joined
    };
    for (const Case& c : cases) {
        RunOutput r = Run(Program() + c.arguments);
        EXPECT_EQ(r.status, c.status) << c.arguments << "\n" << r.err;
    }
}

TEST_F(Headless, AudioHoldsTheSamplesOfTheRun) {
    RunOutput r = Run(Program() + "--seconds 1.5 --audio sound.wav");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string wav = ReadFile(dir / "sound.wav");
    ASSERT_EQ(wav.size(), 44u + 30000u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(Le32(wav, 4), 36u + 30000u);
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(Le32(wav, 24), 20000u);                  // samples per second
    EXPECT_EQ(Le32(wav, 20) & 0xFFFF, 1u);             // PCM
    EXPECT_EQ(Le32(wav, 20) >> 16, 1u);                // mono
    EXPECT_EQ(Le32(wav, 32) >> 16, 8u);                // bits per sample
    EXPECT_EQ(Le32(wav, 40), 30000u);
    // The program never sets the sound bit: silence throughout.
    EXPECT_EQ(wav.find_first_not_of('\x80', 44), std::string::npos);
}

TEST_F(Headless, FramesStopsAtThePictureNotAtTheBuffer) {
    // 50 pictures are one emulated second, 4,000,000 cycles. Samples are 200
    // cycles each, the overrun of one taken off the next: the 50th picture
    // comes with sample 20,000 or the one after it. A stop at a buffer
    // boundary would give a multiple of 512 (19,968 or 20,480).
    RunOutput r = Run(Program() + "--frames 50 --audio sound.wav");
    ASSERT_EQ(r.status, 0) << r.err;
    long long samples = static_cast<long long>(ReadFile(dir / "sound.wav").size()) - 44;
    EXPECT_GE(samples, 20000);
    EXPECT_LE(samples, 20001);
}

TEST_F(Headless, DefaultLimitIsTenEmulatedSeconds) {
    RunOutput r = Run(Program() + "--audio sound.wav");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir / "sound.wav").size(), 44u + 200000u);
}

TEST_F(Headless, DumpRamHoldsTheProgramAndTheLoadWraps) {
    // 64 KB at 4002h, the most a load takes: RAM, the dropped bytes above
    // the 16 KB, the ROM, then the last two bytes wrap onto 4000h.
    std::string big(0x10000, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + 1);
    big[0xFFFE] = '\xAA';
    big[0xFFFF] = '\xBB';
    WriteFile(dir / "big.bin", big);
    RunOutput r = Run("--no-settings --load-bin 4002 big.bin --seconds 0 --dump-ram ram.bin");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string ram = ReadFile(dir / "ram.bin");
    ASSERT_EQ(ram.size(), 49152u);
    EXPECT_EQ(ram.substr(0, 2), "\xAA\xBB");
    EXPECT_EQ(ram[2], big[0]);
    EXPECT_EQ(ram[0x3FFF], big[0x3FFD]);
    EXPECT_EQ(ram.find_first_not_of('\0', 0x4000), std::string::npos);  // beyond the 16 KB

    r = Run("--no-settings --ram 48 --load-bin 4002 big.bin --seconds 0 --dump-ram ram.bin");
    ASSERT_EQ(r.status, 0) << r.err;
    ram = ReadFile(dir / "ram.bin");
    EXPECT_EQ(ram.substr(2), big.substr(0, 49150));
}

TEST_F(Headless, SnapshotRestoresTheSameScreen) {
    RunOutput first = Run(Program() + "--until-pc 4100 --save-snapshot state.mrx --screen-text");
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_TRUE(fs::exists(dir / "state.mrx"));
    RunOutput second = Run("--no-settings --load-snapshot state.mrx --frames 5 --screen-text --screenshot again.bmp");
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, first.out);
    EXPECT_EQ(Lines(second.out)[1], "HELLO KORVEX");
    // The restored CPU is in the program's final loop.
    EXPECT_EQ(Run("--no-settings --load-snapshot state.mrx --until-pc 4100 --frames 2").status, 0);
}

TEST_F(Headless, FilesThatCannotBeReadGiveStatusTwoWithTheirName) {
    fs::create_directory(dir / "folder");
    WriteFile(dir / "short.mrx", std::string(100, 'x'));
    struct Case {
        const char* arguments;
        const char* named;
    };
    const Case cases[] = {
        {"--load-bin 4000 missing.bin", "missing.bin"},
        {"--load-bin 4000 folder", "folder"},
        {"--tape missing.k7", "missing.k7"},
        {"--sd missing.sd", "missing.sd"},
        {"--load-snapshot missing.mrx", "missing.mrx"},
        {"--load-snapshot short.mrx", "short.mrx"},
        {"--type-file missing.txt", "missing.txt"},
        {"--rom missing.rom", "missing.rom"},
        {"--dump-ram folder/no/ram.bin --seconds 0", "folder/no/ram.bin"},
        {"--audio folder/no/a.wav", "folder/no/a.wav"},
        {"--trace folder/no/t.txt", "folder/no/t.txt"},
        {"--printer folder/no/p.txt", "folder/no/p.txt"},
        {"--screenshot folder/no/s.bmp --seconds 0", "folder/no/s.bmp"},
        {"--save-snapshot folder/no/s.mrx --seconds 0", "folder/no/s.mrx"},
    };
    for (const Case& c : cases) {
        RunOutput r = Run(std::string("--no-settings ") + c.arguments);
        EXPECT_EQ(r.status, 2) << c.arguments;
        std::vector<std::string> lines = Lines(r.err);
        ASSERT_EQ(lines.size(), 1u) << c.arguments << "\n" << r.err;
        EXPECT_NE(lines[0].find(c.named), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(": "), std::string::npos) << lines[0];
    }
}

TEST_F(Headless, BadUsageGivesStatusTwo) {
    const char* cases[] = {
        "--ram 24",          "--cpu-khz 399",     "--cpu-khz 40001",   "--cpu-khz fast",
        "--frames",          "--frames -3",       "--seconds x",       "--until-pc 12345",
        "--until-pc G000",   "--load-bin 4000",   "--load-bin zz a.bin", "--type 'a\\q'",
        "--type 'a\\x'",     "--key",             "--key RUN@x",       "--bogus",
        "stray",             "--tape-writable",   "--key NOSUCHKEY",   "--until-text ''",
    };
    for (const char* c : cases) {
        RunOutput r = Run(std::string("--no-settings ") + c);
        EXPECT_EQ(r.status, 2) << c;
        EXPECT_EQ(Lines(r.err).size(), 1u) << c << "\n" << r.err;
    }
}

TEST_F(Headless, HelpListsEveryOptionAndVersionAnswers) {
    RunOutput help = Run("--help");
    ASSERT_EQ(help.status, 0);
    const char* options[] = {"--rom",        "--ram",         "--sd-interface", "--cpu-khz",    "--no-settings",
                             "--tape",       "--tape-writable", "--sd ",        "--load-snapshot", "--load-bin",
                             "--type ",      "--type-file",   "--key",          "--frames",     "--seconds",
                             "--until-text", "--until-pc",    "--settle",       "--realtime",   "--screenshot",
                             "--screen-text", "--save-snapshot", "--dump-ram",  "--printer",    "--audio",
                             "--trace",      "--help",        "--version"};
    for (const char* o : options) EXPECT_NE(help.out.find(o), std::string::npos) << o;
    RunOutput version = Run("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "korvex-headless " KORVEX_VERSION "\n");
}

TEST_F(Headless, HelpAndManPageNameEveryExitStatus) {
    // 0 the stop, 1 an --until not met, 2 usage, files and locks, 3 the
    // rewind check, 4 changes beside a changed file, 130 and 143 signals.
    const std::string help = Run("--help").out;
    const size_t helpStatuses = help.find("Exit status:");
    ASSERT_NE(helpStatuses, std::string::npos) << help;
    const std::string page = ReadFile(fs::path(KORVEX_SOURCE_DIR) / "resources/linux/korvex-headless.6");
    const size_t pageStart = page.find(".SH EXIT STATUS"), pageEnd = page.find(".SH", pageStart + 1);
    ASSERT_NE(pageStart, std::string::npos);
    const std::string sections[] = {help.substr(helpStatuses), page.substr(pageStart, pageEnd - pageStart)};
    for (const std::string& section : sections) {
        for (int status : {0, 1, 2, 3, 4, 130, 143}) {
            const std::regex named("(^|[^0-9.])" + std::to_string(status) + "([^0-9]|$)");
            EXPECT_TRUE(std::regex_search(section, named)) << status << " not in:\n" << section;
        }
    }
}

TEST_F(Headless, TraceListsInstructionsWithDisassemblyAndRegisters) {
    RunOutput r = Run(Program() + "--until-pc 4100 --trace trace.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = Lines(ReadFile(dir / "trace.txt"));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0].substr(0, 14), "0000  C3 00 40");
    EXPECT_NE(lines[0].find("JP"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].substr(0, 8), "4000  F3");
    EXPECT_NE(lines[1].find("DI"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("SP="), std::string::npos);
    // The last line is the jump into the final loop; the loop itself is
    // where the run stopped and never ran.
    EXPECT_EQ(lines.back().rfind("403A  C3 00 41", 0), 0u) << lines.back();
}

TEST_F(Headless, TraceHasALinePerIterationAndForTheInstructionAfterEi) {
    // LD BC,3; LDIR; EI; NOP; JP 4100h: three LDIR lines at one address,
    // EI and the NOP after it each on their own.
    WriteFile(dir / "block.bin", std::string("\x01\x03\x00\xED\xB0\xFB\x00\xC3\x00\x41", 10));
    RunOutput r = Run("--no-settings --load-bin 0 jump.bin --load-bin 4000 block.bin --until-pc 4100 --trace trace.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = Lines(ReadFile(dir / "trace.txt"));
    std::vector<std::string> starts;
    for (const std::string& line : lines) starts.push_back(line.substr(0, 4));
    EXPECT_EQ(starts, (std::vector<std::string>{"0000", "4000", "4003", "4003", "4003", "4005", "4006", "4007"}));
}

TEST_F(Headless, NeverWritesTheSettingsFile) {
    RunOutput r = Run("--frames 2");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::exists(dir / "korvex.ini"));
}

namespace {

TEST_F(Headless, ScreenshotDrawingOnlyTheLastPicturesEqualsDrawingThemAll) {
    // The runner draws only the pictures that can reach the screenshot; an
    // --until-pc never met makes it draw every one (the run may stop at any
    // instruction), which is the reference. The stops fall in the middle of
    // a picture, on a picture, and after the typing.
    const char* printing = "--type '10 PRINT I;:I=I+1:GOTO 10\\rRUN\\r' ";
    const char* columns = "--type 'SCREEN 80\\r10 PRINT \"EIGHTY\";I;:I=I+1:GOTO 10\\rRUN\\r' ";
    const std::string cases[] = {
        std::string(printing) + "--seconds 2.37",
        std::string(columns) + "--frames 97",
        std::string(printing) + "--settle 23",
    };
    for (const std::string& c : cases) {
        SCOPED_TRACE(c);
        RunOutput fast = Run("--no-settings " + c + " --screenshot fast.png");
        ASSERT_EQ(fast.status, 0) << fast.err;
        RunOutput all = Run("--no-settings " + c + " --until-pc FFFF --screenshot all.png");
        ASSERT_EQ(all.status, 1) << all.err;  // the --until-pc is never met
        std::string a = ReadFile(dir / "fast.png"), b = ReadFile(dir / "all.png");
        ASSERT_GT(a.size(), 100u);
        EXPECT_TRUE(a == b) << "the pictures differ";
    }
}

}  // namespace
