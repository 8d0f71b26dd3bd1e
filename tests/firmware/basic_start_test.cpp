// The ROM around BASIC: start, DELTA and CTRL+DELTA reach BASIC's entry points.
#include <algorithm>

#include "tests/firmware/headless_run.h"

namespace {

// Whether the image has BASIC built in (firmware/basic/config.asm).
bool BasicBuiltIn() {
    std::ifstream in(KORVEX_SOURCE_DIR "/firmware/basic/config.asm");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("BASIC_PRESENT", 0) == 0) return line.find('1') != std::string::npos;
    return false;
}

class WithBasic : public FirmwareRun {
protected:
    void SetUp() override {
        if (!BasicBuiltIn()) GTEST_SKIP() << "BASIC is not built in";
        FirmwareRun::SetUp();
    }
};

TEST_F(WithBasic, StartsBelowTheBannerInEveryRamSize) {
    for (const char* ram : {"16", "32", "48"}) {
        HeadlessResult r = Run(std::string("--ram ") + ram + " --type 'PRINT 2+2\\r' --settle 5", false);
        ASSERT_EQ(r.status, 0) << Screen(r);
        EXPECT_EQ(r.rows[0], "Korvex BASIC 1.1") << ram;
        EXPECT_EQ(r.rows[3], "Ok") << ram;
        EXPECT_EQ(r.rows[4], "PRINT 2+2") << ram;
        EXPECT_EQ(r.rows[5], " 4") << ram;
    }
}

TEST_F(WithBasic, DeltaBreaksARunningProgram) {
    HeadlessResult r = Run("--type '10 GOTO 10\\rRUN\\r' --key DELTA@40 --frames 60", false);
    ASSERT_EQ(r.status, 0) << Screen(r);
    std::string breakRow;
    for (const std::string& row : r.rows)
        if (row.find("Break") != std::string::npos) breakRow = row;
    EXPECT_NE(breakRow.find("10"), std::string::npos) << Screen(r);  // where it stopped
}

// DELTA pressed while a long PRINT runs: the statement ends first, so the
// screen holds its 750 stars once, and CONT goes on with the next line
// instead of printing them again.
TEST_F(WithBasic, ContAfterDeltaGoesOnAfterTheInterruptedStatement) {
    Write(dir / "typed.txt",
          "10 CLS:A$=STRING$(250,\"*\")\r20 PRINT A$;A$;A$;\r30 PRINT \"END\"\rRUN\rCONT\r");
    HeadlessResult r = Run("--type-file typed.txt --key DELTA@28 --settle 100", false);
    ASSERT_EQ(r.status, 0) << Screen(r);
    size_t stars = 0;
    std::vector<std::string> others;
    for (const std::string& row : r.rows) {
        stars += static_cast<size_t>(std::count(row.begin(), row.end(), '*'));
        if (!row.empty() && row.find('*') == std::string::npos) others.push_back(row);
    }
    EXPECT_EQ(stars, 750u) << Screen(r);
    EXPECT_EQ(others, (std::vector<std::string>{"Break in 20", "Ok", "CONT", "END", "Ok"})) << Screen(r);
}

// A statement that does not end by itself, here INPUT waiting for its
// answer, is broken a few frames after DELTA all the same.
TEST_F(WithBasic, DeltaBreaksAStatementThatWaits) {
    HeadlessResult r = Run("--type '10 INPUT A\\rRUN\\r' --key DELTA@40 --frames 80", false);
    ASSERT_EQ(r.status, 0) << Screen(r);
    bool broken = false;
    for (const std::string& row : r.rows) broken |= row == "Break in 10";
    EXPECT_TRUE(broken) << Screen(r);
}

TEST_F(WithBasic, ControlDeltaStopsTheProgramAndKeepsIt) {
    // LIST is typed once the program, which reads no keys, has been reset.
    HeadlessResult r =
        Run("--type '10 GOTO 10\\rRUN\\rLIST\\r' --key CTRL@40 --key DELTA@41 --frames 80", false);
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(r.rows[0], "Ok") << Screen(r);
    EXPECT_EQ(r.rows[1], "LIST");
    EXPECT_EQ(r.rows[2], "10 GOTO 10");
}

}  // namespace
