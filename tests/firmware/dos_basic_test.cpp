// BASIC's disk commands DIR, DSAVE, DLOAD and DKILL on the VY5040, through
// korvex-headless with the image written back to its file.
#include "tests/firmware/basic_run.h"

namespace {

// Types BASIC lines into a headless machine and compares the rows on its screen with those
// expected, first for the disk commands and then for the way a long DIR listing pauses. A run
// shares nothing with the next but the image file disk.sd, so NewDisk or a hand-written image has
// to come before Disk, and what a later run or List sees is what the earlier one wrote back. After
// picks the rows that followed one typed line, while List reads the same file through the host's
// own listing, as a second witness to the catalogue.
class DiskBasic : public BasicRun {
protected:
    // The interface on with 48 KB, disk.sd written back at the end.
    HeadlessResult Disk(const std::vector<std::string>& lines, int settle = 40) {
        return Type(lines, "--sd-interface --ram 48 --sd disk.sd --sd-writable", settle);
    }
    std::string List() {
        HeadlessResult r = Run("--sd-list disk.sd", false);
        // EXPECT, because gtest's ASSERT returns without a value and cannot stand in a function
        // that returns a string.
        EXPECT_EQ(r.status, 0) << r.err;
        return Read(dir / "stdout.txt");
    }
    void NewDisk(const char* size) { ASSERT_EQ(Run(std::string("--sd-new disk.sd ") + size, false).status, 0); }
    static bool Shows(const HeadlessResult& r, const std::string& text) {
        return Screen(r).find(text) != std::string::npos;
    }
};

TEST_F(DiskBasic, DirOnAnEmptyDisk) {
    NewDisk("64K");
    HeadlessResult r = Disk({"DIR"});
    ASSERT_EQ(r.status, 0) << Screen(r);
    // 64 KB are 128 sectors of 512 bytes; the catalogue takes one, which leaves 127.
    EXPECT_EQ(After(r, "DIR"), std::vector<std::string>{"0 files, 127 sectors free"}) << Screen(r);
}

TEST_F(DiskBasic, SaveLoadRoundTripThroughTheImageFile) {
    NewDisk("64K");
    std::string before = Read(dir / "disk.sd");
    HeadlessResult r = Disk({"10 FOR I=1 TO 3:PRINT I*11;:NEXT", "20 PRINT \"DONE\"", "DSAVE \"PROG\"", "NEW", "LIST",
                             "DLOAD \"PROG\"", "LIST", "RUN"});
    ASSERT_EQ(r.status, 0) << Screen(r);
    // The rows expected are those of the second LIST; the first one follows NEW, when there is no
    // program to show.
    EXPECT_EQ(After(r, "LIST"), (std::vector<std::string>{"10 FOR I=1 TO 3:PRINT I*11;:NEXT", "20 PRINT \"DONE\""}))
        << Screen(r);
    // PRINT puts a space before a positive number and one after it, and the semicolon holds the
    // line, so DONE lands on the row of the numbers.
    EXPECT_EQ(After(r, "RUN"), std::vector<std::string>{" 11  22  33 DONE"}) << Screen(r);

    std::string after = Read(dir / "disk.sd");
    EXPECT_EQ(after.size(), before.size());
    EXPECT_NE(after, before) << "written back";
    std::string listing = List();
    // The listing pads the name to ten columns: PROG and six spaces, then the type.
    EXPECT_NE(listing.find("PROG      BAS"), std::string::npos) << listing;

    // Another machine, the same file: the program comes back from it.
    HeadlessResult again = Disk({"DLOAD \"prog\"", "RUN"});
    ASSERT_EQ(again.status, 0) << Screen(again);
    // The name is given in small letters here and still has to find the file saved as PROG.
    EXPECT_EQ(After(again, "RUN"), std::vector<std::string>{" 11  22  33 DONE"}) << Screen(again);
}

TEST_F(DiskBasic, TwoFilesAndKill) {
    NewDisk("64K");
    HeadlessResult r = Disk({"10 PRINT \"FIRST\"", "DSAVE \"A\"", "10 PRINT \"SECOND\"", "DSAVE \"B\"", "DIR",
                             "DKILL \"A\"", "DLOAD \"A\"", "DLOAD \"B\"", "RUN"});
    ASSERT_EQ(r.status, 0) << Screen(r);
    std::vector<std::string> dir = After(r, "DIR");
    ASSERT_EQ(dir.size(), 3u) << Screen(r);
    EXPECT_EQ(dir[0].substr(0, 15), "A         BAS  ");
    EXPECT_EQ(dir[1].substr(0, 15), "B         BAS  ");
    // Each program fits in one sector: 127 - 2 = 125.
    EXPECT_EQ(dir[2], "2 files, 125 sectors free");
    EXPECT_EQ(After(r, "DLOAD \"A\""), std::vector<std::string>{"?FILE NOT FOUND"}) << Screen(r);
    EXPECT_EQ(After(r, "RUN"), std::vector<std::string>{"SECOND"}) << Screen(r);
    std::string listing = List();
    // The four spaces belong to the pattern: a bare A would also match the one in BAS.
    EXPECT_EQ(listing.find("A    "), std::string::npos) << listing;
    EXPECT_NE(listing.find("B         BAS"), std::string::npos) << listing;
    EXPECT_NE(listing.find("1 file,"), std::string::npos) << listing;
}

TEST_F(DiskBasic, FullDiskKeepsWhatItHad) {
    NewDisk("1K");  // the catalogue and one sector of data
    std::vector<std::string> lines = {"10 PRINT \"SMALL\"", "DSAVE \"SMALL\""};
    // Twelve lines with 50 X each make 600 bytes before line numbers and REM are counted, so BIG
    // needs at least two sectors, and SMALL already holds the single data sector.
    for (int n = 100; n < 112; ++n)
        lines.push_back(std::to_string(n) + " REM " + std::string(50, 'X'));  // past 512 bytes
    lines.push_back("DSAVE \"BIG\"");
    lines.push_back("DIR");
    HeadlessResult r = Disk(lines, 60);
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(After(r, "DSAVE \"BIG\""), std::vector<std::string>{"?DISK FULL"}) << Screen(r);
    std::vector<std::string> dir = After(r, "DIR");
    ASSERT_EQ(dir.size(), 2u) << Screen(r);
    EXPECT_EQ(dir[0].substr(0, 8), "SMALL   ");
    // Two sectors less the catalogue and SMALL leave 0; the failed save must neither add an entry
    // nor remove the old one.
    EXPECT_EQ(dir[1], "1 file, 0 sectors free");
}

TEST_F(DiskBasic, ErrorsOfTheCommands) {
    NewDisk("64K");
    struct Case {
        const char* typed;
        const char* shown;
    };
    // NINECHARS is one letter over the limit of eight. A missing name counts as a bad name, but a
    // number in its place is a type mismatch.
    const Case cases[] = {
        {"DLOAD \"NOPE\"", "?FILE NOT FOUND"},
        {"DKILL \"NOPE\"", "?FILE NOT FOUND"},
        {"DSAVE \"\"", "?BAD FILE NAME"},
        {"DSAVE \"NINECHARS\"", "?BAD FILE NAME"},
        {"DSAVE", "?BAD FILE NAME"},
        {"DSAVE 5", "?TM ERROR"},
        {"DIR 5", "?SN ERROR"},
    };
    // Every case starts a new machine, and the PRINT after the error shows that BASIC still takes
    // commands.
    for (const Case& c : cases) {
        HeadlessResult r = Disk({c.typed, "PRINT 6*7"});
        ASSERT_EQ(r.status, 0) << Screen(r);
        EXPECT_EQ(After(r, c.typed), std::vector<std::string>{c.shown}) << c.typed << Screen(r);
        EXPECT_EQ(After(r, "PRINT 6*7"), std::vector<std::string>{" 42"}) << c.typed << Screen(r);
    }
    HeadlessResult r = Disk({"10 DLOAD \"GONE\"", "20 PRINT \"NOT HERE\"", "RUN", "LIST"});
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(After(r, "RUN"), std::vector<std::string>{"?FILE NOT FOUND IN 10"}) << Screen(r);
    EXPECT_EQ(After(r, "LIST").size(), 2u) << "the program stays" << Screen(r);
}

// A disk written by hand: a binary file for the ROM's addresses and a
// BASIC file larger than the RAM; DLOAD refuses both and keeps the program.
TEST_F(DiskBasic, DloadRefusesWhatDoesNotFit) {
    std::string image(64 * 1024, '\0');
    image.replace(0, 8, "KVXDISK\x01");
    // Low byte of the sector count, 64 KB / 512 = 128; the high byte after it stays zero.
    image[8] = static_cast<char>(128);
    // Builds one 16-byte catalogue entry: name, type, a zero, then start sector, length and load
    // address, low byte first. The header fills the first 16 bytes, so slot 0 lies at 16 and slot
    // 1 at 32. The name must be padded to eight characters, since exactly eight are copied.
    auto entry = [&image](int slot, const char* name8, int type, int start, int length, int address) {
        std::string e(name8, 8);
        e += static_cast<char>(type);
        e += '\0';
        e += static_cast<char>(start & 0xFF);
        e += static_cast<char>(start >> 8);
        e += static_cast<char>(length & 0xFF);
        e += static_cast<char>(length >> 8);
        e += static_cast<char>(address & 0xFF);
        e += static_cast<char>(address >> 8);
        image.replace(16 * (slot + 1), 16, e);
    };
    entry(0, "CODE    ", 2, 1, 100, 0x3000);
    // 60000 bytes take 118 sectors, 2 to 119, which the disk has room for; it is the 48 KB of RAM,
    // 49152 bytes, that cannot hold them.
    entry(1, "HUGE    ", 1, 2, 60000, 0x8000);
    Write(dir / "disk.sd", image);
    HeadlessResult r = Disk({"10 PRINT \"KEPT\"", "DLOAD \"CODE\"", "DLOAD \"HUGE\"", "RUN"});
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(After(r, "DLOAD \"CODE\""), std::vector<std::string>{"?FC ERROR"}) << Screen(r);
    EXPECT_EQ(After(r, "DLOAD \"HUGE\""), std::vector<std::string>{"?OM ERROR"}) << Screen(r);
    EXPECT_EQ(After(r, "RUN"), std::vector<std::string>{"KEPT"}) << Screen(r);
}

TEST_F(DiskBasic, NoImageSaysNoCardAndTheMachineGoesOn) {
    // The interface is on but no --sd is given, so the commands exist and find no card.
    HeadlessResult r = Type({"DIR", "DSAVE \"X\"", "PRINT 6*7"}, "--sd-interface --ram 48", 40);
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(After(r, "DIR"), std::vector<std::string>{"?NO CARD"}) << Screen(r);
    EXPECT_EQ(After(r, "DSAVE \"X\""), std::vector<std::string>{"?NO CARD"}) << Screen(r);
    EXPECT_EQ(After(r, "PRINT 6*7"), std::vector<std::string>{" 42"}) << Screen(r);
}

TEST_F(DiskBasic, WithoutTheInterfaceTheWordsAreVariables) {
    HeadlessResult r = Type({"DIR=3:DLOADX=4", "PRINT DIR+DLOADX", "DIR"}, "--ram 48");
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(After(r, "PRINT DIR+DLOADX"), std::vector<std::string>{" 7"}) << Screen(r);
    // Without the interface DIR is a plain name, and a name alone is no statement.
    EXPECT_EQ(After(r, "DIR"), std::vector<std::string>{"?SN ERROR"}) << Screen(r);
}

TEST_F(DiskBasic, WithTheInterfaceLongerNamesStayVariables) {
    NewDisk("64K");
    // Both names begin with a command word; they must not be split into DIR X or DSAVE R.
    HeadlessResult r = Disk({"DIRX=3:DSAVER=4", "PRINT DIRX+DSAVER"});
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(After(r, "PRINT DIRX+DSAVER"), std::vector<std::string>{" 7"}) << Screen(r);
}

// DIR on a disk of 25 files: after 22 of them it waits; any key shows the
// rest and the totals, CTRL+C ends the listing as a break.
class DirPaging : public DiskBasic {
protected:
    // The typed program saves itself 25 times, as F1 to F25. STR$ puts a space before the number
    // and MID$ from the second character drops it. Finding F25 in the file proves that the loop
    // ended within the run; if it did not, gtest skips the test body.
    void SetUp() override {
        DiskBasic::SetUp();
        NewDisk("256K");
        Write(dir / "make.txt", "10 FOR I=1 TO 25:DSAVE \"F\"+MID$(STR$(I),2):NEXT\rRUN\r");
        HeadlessResult made =
            RunBasic("--sd-interface --ram 48 --sd disk.sd --sd-writable --type-file make.txt --seconds 40");
        ASSERT_EQ(made.status, 0) << Screen(made);
        ASSERT_NE(List().find("F25 "), std::string::npos) << List();
    }
    // No --sd-writable here: the listing tests need nothing written back.
    HeadlessResult Dir(const std::string& more) {
        return RunBasic("--sd-interface --ram 48 --sd disk.sd " + more + " --settle 100");
    }
    // A whole row as DIR shows it. All the files hold the same one-line program, hence the same
    // length, 39.
    static std::string Entry(int n) {
        std::string name = "F" + std::to_string(n);
        return name + std::string(10 - name.size(), ' ') + "BAS    39";
    }
    // Gives the index of the first row equal to the whole text, or -1, so that tests can check
    // which rows follow each other.
    static int Find(const HeadlessResult& r, const std::string& row) {
        for (size_t i = 0; i < r.rows.size(); ++i)
            if (r.rows[i] == row) return static_cast<int>(i);
        return -1;
    }
};

TEST_F(DirPaging, WaitsAfterAScreenful) {
    HeadlessResult r = Dir("--type 'DIR\\r'");
    ASSERT_EQ(r.status, 0) << Screen(r);
    std::vector<std::string> shown = After(r, "DIR");
    ASSERT_GE(shown.size(), 22u) << Screen(r);
    for (int n = 1; n <= 22; ++n) EXPECT_EQ(shown[n - 1], Entry(n)) << Screen(r);
    EXPECT_EQ(Find(r, Entry(23)), -1) << Screen(r);
    // The totals come last, so their absence shows that DIR is still waiting.
    EXPECT_EQ(Screen(r).find("files"), std::string::npos) << Screen(r);
}

TEST_F(DirPaging, AnyKeyShowsTheRest) {
    // The space after DIR's Enter is the key that lets the listing go on.
    HeadlessResult r = Dir("--type 'DIR\\r \\r'");
    ASSERT_EQ(r.status, 0) << Screen(r);
    int last = Find(r, Entry(25));
    ASSERT_GE(last, 0) << Screen(r);
    // Rows are counted from F25 and not from the top, as the listing may have scrolled.
    EXPECT_EQ(Find(r, Entry(23)), last - 2) << Screen(r);
    // 256 KB are 512 sectors; less the catalogue and 25 files of one sector each, 486 remain.
    EXPECT_EQ(Find(r, "25 files, 486 sectors free"), last + 1) << Screen(r);
    EXPECT_EQ(Find(r, "Ok"), last + 2) << Screen(r);
}

TEST_F(DirPaging, ControlCEndsTheListing) {
    // CTRL goes down one step before C, so that it is already held when C arrives.
    HeadlessResult r = Dir("--type 'DIR\\r' --key CTRL@60 --key C@61");
    ASSERT_EQ(r.status, 0) << Screen(r);
    int last = Find(r, Entry(22));
    ASSERT_GE(last, 0) << Screen(r);
    EXPECT_EQ(Find(r, "Break"), last + 1) << Screen(r);
    EXPECT_EQ(Find(r, "Ok"), last + 2) << Screen(r);
    EXPECT_EQ(Find(r, Entry(23)), -1) << Screen(r);
}

}  // namespace
