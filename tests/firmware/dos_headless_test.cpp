// The DOS through korvex-headless: the ROM in the memory map, a program
// calling its entries with the image written back to its file, and the
// runner's disk tools.
#include <string>

#include "tests/firmware/headless_run.h"

namespace {

// Starts the emulator as a child process in the scratch directory and judges it from outside, by
// exit status, screen text, RAM dump and the bytes of the disk image. The machine code in
// kSaveProgram, built once with Bytes, is loaded at 5000h by two tests, one with --sd-writable and
// one without, to show when a save reaches the image file. The disk tool cases build their own
// command line, without the options that Run adds.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

TEST_F(FirmwareRun, DosRomIsMappedAtE000AndIgnoresWrites) {
    struct Case {
        const char* options;
        bool rom;
    };
    // The second case is the control: without the interface the same pokes land in RAM, so the
    // unchanged bytes of the first case come from the mapping and not from commands that never
    // ran.
    const Case cases[] = {{"--sd-interface --ram 48", true}, {"--ram 48", false}};
    for (const Case& c : cases) {
        HeadlessResult r = Run(std::string(c.options) +
                               " --type 'POKE E000 55 AA\\rPOKE EFFF 12\\rPOKE F000 34\\r' --settle 10"
                               " --dump-ram ram.bin");
        ASSERT_EQ(r.status, 0) << Screen(r);
        std::string ram = Read(dir / "ram.bin");
        // 48 KB cover 4000h to FFFFh, so address E000h is at offset A000h of the dump.
        ASSERT_EQ(ram.size(), 49152u);
        if (c.rom) {
            EXPECT_EQ(ram.substr(0xE000 - 0x4000, 6), "KVXDOS") << c.options;
            EXPECT_EQ(RamByte(ram, 0xE008), 0xC3) << c.options;
            EXPECT_EQ(RamByte(ram, 0xEFFF), 0) << c.options;
        } else {
            // RamWord takes the low byte first: 55h at E000h and AAh at E001h read as AA55h.
            EXPECT_EQ(RamWord(ram, 0xE000), 0xAA55) << c.options;
            EXPECT_EQ(RamByte(ram, 0xEFFF), 0x12) << c.options;
        }
        EXPECT_EQ(RamByte(ram, 0xF000), 0x34) << c.options << ": RAM above the DOS";
    }
}

// A program at 5000h: DOS_SAVE of 600 bytes from 5100h as "TEST", its
// error code to 5030h, then DOS_DIR.
const std::string kSaveProgram = [] {
    std::string p = Bytes({
        0xDD, 0x21, 0x40, 0x50,  // LD IX,5040h
        0x21, 0x00, 0x51,        // LD HL,5100h
        0x11, 0x58, 0x02,        // LD DE,600
        0x3E, 0x02,              // LD A,2
        0xCD, 0x14, 0xE0,        // CALL DOS_SAVE
        0x32, 0x30, 0x50,        // LD (5030h),A
        0xCD, 0x0B, 0xE0,        // CALL DOS_DIR
        0xC9,                    // RET
    });
    // Offsets in the string are addresses less 5000h: this fill puts the name at 5040h, where IX
    // points, and the next one puts the data at 5100h, where HL points. Code that grows past 30h
    // bytes would be overwritten by its own result at 5030h.
    p.resize(0x40, 0);
    p += "TEST";
    p.resize(0x100, 0);
    // The factor 5 is odd, so any 256 bytes in a row all differ (3, 8, 13 and so on, modulo 256)
    // and data shifted by a byte cannot match.
    for (int i = 0; i < 600; ++i) p += static_cast<char>(i * 5 + 3);
    return p;
}();

TEST_F(FirmwareRun, ProgramSavesThroughTheDosAndTheImageFileChanges) {
    Write(dir / "prog.bin", kSaveProgram);
    HeadlessResult made = Run("--sd-new disk.sd 16K");
    ASSERT_EQ(made.status, 0) << made.err;
    std::string before = Read(dir / "disk.sd");

    HeadlessResult r = Run("--sd-interface --ram 48 --sd disk.sd --sd-writable --load-bin 5000 prog.bin"
                           " --type 'CALL 5000\\r' --until-text 'sectors free' --seconds 20 --dump-ram ram.bin");
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(RamByte(Read(dir / "ram.bin"), 0x5030), 0) << Screen(r);
    std::string screen = Screen(r);
    // 16K is 32 sectors of 512 bytes; sector 0 is not free and 600 bytes need two more, which
    // leaves 29.
    EXPECT_NE(screen.find("TEST      BIN   600\n1 file, 29 sectors free"), std::string::npos) << screen;

    std::string after = Read(dir / "disk.sd");
    ASSERT_EQ(after.size(), before.size());
    // The file starts at sector 1, byte 512 of the image; sector 0 must change too, as checked
    // next.
    EXPECT_EQ(after.substr(512, 600), kSaveProgram.substr(0x100, 600));
    EXPECT_NE(after.substr(0, 512), before.substr(0, 512));

    HeadlessResult listed = Run("--sd-list disk.sd");
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(Read(dir / "stdout.txt"),
              "NAME      TYPE  LENGTH  LOAD  SECTOR\n"
              "TEST      BIN      600  5100       1\n"
              "1 file, 29 of 32 sectors free\n");
}

TEST_F(FirmwareRun, WithoutWritableTheImageFileStaysAsItWas) {
    Write(dir / "prog.bin", kSaveProgram);
    ASSERT_EQ(Run("--sd-new disk.sd 16K").status, 0);
    std::string before = Read(dir / "disk.sd");
    HeadlessResult r = Run("--sd-interface --ram 48 --sd disk.sd --load-bin 5000 prog.bin"
                           " --type 'CALL 5000\\r' --until-text 'sectors free' --seconds 20");
    ASSERT_EQ(r.status, 0) << Screen(r);
    // The running machine sees the save as done, while the file on the host keeps its old bytes.
    EXPECT_NE(Screen(r).find("1 file, 29 sectors free"), std::string::npos) << Screen(r);
    EXPECT_EQ(Read(dir / "disk.sd"), before);
}

TEST_F(FirmwareRun, DiskToolsOfTheRunner) {
    struct Case {
        const char* arguments;
        int status;
        const char* out;  // standard output of the runner (the screen text is not asked for here)
        const char* err;  // part of standard error
    };
    // The order matters: the third case is refused because the first has already made a.sd in the
    // same directory.
    const Case cases[] = {
        {"--sd-new a.sd --sd-list a.sd", 0, "0 files, 511 of 512 sectors free\n", ""},
        {"--sd-new b.sd 1M --sd-list b.sd", 0, "0 files, 2047 of 2048 sectors free\n", ""},
        {"--sd-new a.sd", 2, "", "--sd-new a.sd: the file exists already"},
        {"--sd-new c.sd 12", 2, "", "--sd-new 12: expected a size"},
        {"--sd-list missing.sd", 2, "", "--sd-list missing.sd: cannot open"},
        {"--sd-writable", 2, "", "--sd-writable: needs --sd FILE"},
    };
    for (const Case& c : cases) {
        std::string command = "cd '" + dir.string() + "' && '" HEADLESS_BINARY "' " + c.arguments +
                              " > stdout.txt 2> stderr.txt < /dev/null";
        int raw = std::system(command.c_str());
        // A runner ended by a signal counts as -1, which no case expects.
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, c.status) << c.arguments;
        EXPECT_EQ(Read(dir / "stdout.txt"), c.out) << c.arguments;
        EXPECT_NE(Read(dir / "stderr.txt").find(c.err), std::string::npos) << c.arguments;
    }
    EXPECT_EQ(std::filesystem::file_size(dir / "a.sd"), 256u * 1024);
    EXPECT_FALSE(std::filesystem::exists(dir / "c.sd"));
}

}  // namespace
