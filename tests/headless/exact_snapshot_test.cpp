// Save states through the runner: a run saved after 4 s and restored for 4 s
// more ends where 8 s straight end: the same screen, RAM, picture and sound.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/file_bytes.h"

namespace fs = std::filesystem;

namespace {

class HeadlessExact : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        char pattern[] = "/tmp/korvex-headless-exact-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }
    int Run(const std::string& arguments) {
        std::string command = "cd '" + dir.string() + "' && '" HEADLESS_BINARY "' --no-settings " + arguments +
                              " > stdout.txt 2> stderr.txt < /dev/null";
        int raw = std::system(command.c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    std::string Samples(const char* wav) { return ReadFile(dir / wav).substr(44); }
};

// A BASIC loop that prints, sounds and scrolls all the time, typed at the
// start of the run.
const char* const kProgram =
    "--type '10 I=I+1:PRINT I;:SOUND 10+I-INT(I/16)*16,1:IF I-INT(I/7)*7=0 THEN PRINT\\r"
    "20 GOTO 10\\rRUN\\r' ";

}  // namespace

TEST_F(HeadlessExact, FourSecondsSavedAndFourRestoredEndAsEightStraight) {
    ASSERT_EQ(Run(std::string(kProgram) + "--seconds 8 --audio straight.wav --dump-ram straight.ram "
                                          "--screenshot straight.png --screen-text"),
              0);
    const std::string straightScreen = ReadFile(dir / "stdout.txt");
    ASSERT_EQ(Run(std::string(kProgram) + "--seconds 4 --audio first.wav --save-snapshot half.mrx"), 0);
    ASSERT_EQ(Run("--load-snapshot half.mrx --seconds 4 --audio second.wav --dump-ram second.ram "
                  "--screenshot second.png --screen-text"),
              0)
        << ReadFile(dir / "stderr.txt");
    const std::string secondScreen = ReadFile(dir / "stdout.txt");

    EXPECT_NE(straightScreen.find(" 300  301"), std::string::npos) << "the program ran: " << straightScreen;
    EXPECT_EQ(secondScreen, straightScreen);
    EXPECT_TRUE(ReadFile(dir / "second.ram") == ReadFile(dir / "straight.ram")) << "RAM differs";
    EXPECT_TRUE(ReadFile(dir / "second.png") == ReadFile(dir / "straight.png")) << "picture differs";
    const std::string straight = Samples("straight.wav");
    const std::string joined = Samples("first.wav") + Samples("second.wav");
    EXPECT_EQ(joined.size(), straight.size());
    EXPECT_TRUE(joined == straight) << "sound differs";
    EXPECT_NE(straight.find_first_not_of(straight[0]), std::string::npos) << "the program sounds";
}

TEST_F(HeadlessExact, ASnapshotWithoutItsBlockStartsAfresh) {
    // Cut after the tape bytes, as older versions write it: the restore
    // goes through a cold start, so the run does not go on as it was.
    ASSERT_EQ(Run(std::string(kProgram) + "--seconds 8 --dump-ram straight.ram"), 0);
    ASSERT_EQ(Run(std::string(kProgram) + "--seconds 4 --save-snapshot half.mrx"), 0);
    std::string mrx = ReadFile(dir / "half.mrx");
    ASSERT_GT(mrx.size(), 66349u);
    fs::resize_file(dir / "half.mrx", 66349);  // no tape in this run
    ASSERT_EQ(Run("--load-snapshot half.mrx --seconds 4 --dump-ram second.ram"), 0);
    EXPECT_FALSE(ReadFile(dir / "second.ram") == ReadFile(dir / "straight.ram"));
}

TEST_F(HeadlessExact, RewindCheckReplaysTypingAndKeysToTheSameEnd) {
    struct Case {
        const char* name;
        std::string arguments;
    };
    const Case cases[] = {
        {"typed program, back 3 s", std::string(kProgram) + "--seconds 6 --rewind-check 3"},
        {"keys and a settle, back past the start", "--key RUN@40 --key RET@60 --type 'PRINT 7*6\\r' --settle 120 "
                                                   "--rewind-check 60"},
        {"a fraction of a second", std::string(kProgram) + "--seconds 2.5 --rewind-check 0.5"},
        // Runs shorter than half a second hold no state old enough to go
        // back a second to: the check goes back to the run's start.
        {"five pictures, back 1 s", "--frames 5 --rewind-check 1"},
        {"until the prompt, back 1 s", "--until-text Ok --rewind-check 1"},
        {"typed program, a tenth of a second, back 60 s", std::string(kProgram) + "--seconds 0.1 --rewind-check 60"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run(c.arguments + " --screen-text"), 0) << ReadFile(dir / "stderr.txt");
        EXPECT_EQ(ReadFile(dir / "stderr.txt"), "");
    }
    // The outputs are those of the run (the replay ends in the same state).
    ASSERT_EQ(Run(std::string(kProgram) + "--seconds 6 --screen-text --dump-ram plain.ram"), 0);
    const std::string plain = ReadFile(dir / "stdout.txt");
    ASSERT_EQ(Run(std::string(kProgram) + "--seconds 6 --screen-text --dump-ram checked.ram --rewind-check 2"), 0);
    EXPECT_EQ(ReadFile(dir / "stdout.txt"), plain);
    EXPECT_TRUE(ReadFile(dir / "checked.ram") == ReadFile(dir / "plain.ram"));
    EXPECT_EQ(Run("--rewind-check 0"), 2);
    EXPECT_EQ(Run("--rewind-check 61"), 2);
}
