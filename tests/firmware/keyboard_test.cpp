// Decoding of the matrix keys: our legend, caps lock, the command keys, and
// the key click that the text typing silences through RAM byte 47FEh.
#include "tests/firmware/headless_run.h"

namespace {

// Presses keys at fixed pictures and checks the screen rows, the recorded sound and a RAM dump.
// What is typed first appears on row 4 and its echo on row 5, so most checks look there.
// KeyArguments turns a key list into options and moves the caller's frame past the last key, which
// the Legend test needs to choose its run length; the other tests give their pictures directly.
constexpr int kSysClick = 0x47FE;

// Keys pressed one after the other, 10 pictures apart, separated by '|';
// "A+B": B while A is held.
std::string KeyArguments(const std::string& list, int& frame) {
    std::string arguments;
    std::stringstream keys(list);
    std::string key;
    while (std::getline(keys, key, '|')) {
        size_t plus = key.find('+');
        if (plus != std::string::npos && plus > 0) {  // the "+" key alone is no pair
            // The quotes keep key names with spaces, and signs such as ; or <, away from the
            // shell.
            arguments += " --key '" + key.substr(0, plus) + "@" + std::to_string(frame) + "'";
            key = key.substr(plus + 1);
        }
        // One picture later than the held key, so that one is down first: at frame 20, "MAJ
        // GAUCHE+A" gives MAJ GAUCHE@20 and A@21.
        arguments += " --key '" + key + "@" + std::to_string(frame + 1) + "'";
        frame += 10;
    }
    return arguments;
}

struct LegendCase {
    const char* name;
    const char* keys;
    const char* shown;  // the line as typed and echoed
};

class Legend : public FirmwareRun, public testing::WithParamInterface<LegendCase> {};

TEST_P(Legend, KeysGiveTheirCharacters) {
    int frame = 20;
    // This must come before the run length is computed, since it advances frame. "Q|W|ESPACE|1|0"
    // with RET is six keys: the last goes down at 71, frame ends at 80 and the run lasts 100
    // pictures.
    std::string arguments = KeyArguments(std::string(GetParam().keys) + "|RET", frame);
    HeadlessResult r = Run(arguments + " --frames " + std::to_string(frame + 20));
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(r.rows[4], GetParam().shown) << Screen(r);
    EXPECT_EQ(r.rows[5], GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Legend,
    testing::Values(
        LegendCase{"CapitalsByDefault", "Q|W|ESPACE|1|0", "QW 10"},
        LegendCase{"ShiftGivesLowerCaseAndSigns",
                   "MAJ GAUCHE+A|MAJ DROITE+1|MAJ GAUCHE+8|MAJ GAUCHE+9|MAJ GAUCHE+<|MAJ GAUCHE+,", "a!()>?"},
        LegendCase{"MinusculeTogglesLowerCase", "MINUSCULE|A|MAJ GAUCHE+B|MINUSCULE|C", "aBC"},
        LegendCase{"SignKeys", "×|÷|+|-|=|..|:|;|]", "*/+-=.:;]"},
        LegendCase{"ControlGivesAccentedLetters", "CTRL+2|CTRL+7|CTRL+9|CTRL+0|CTRL+;|CTRL+]", "éèçà£½"}),
    [](const testing::TestParamInfo<LegendCase>& info) { return std::string(info.param.name); });

struct CommandKeyCase {
    const char* key;
    const char* command;
};

class CommandKeys : public FirmwareRun, public testing::WithParamInterface<CommandKeyCase> {};

TEST_P(CommandKeys, TypeTheirCommandAndReturn) {
    HeadlessResult r = Run(std::string("--key ") + GetParam().key + "@20 --frames 60");
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(r.rows[4], GetParam().command);
    EXPECT_EQ(r.rows[5], GetParam().command);  // entered once: no repeat
    EXPECT_EQ(r.rows[6], "Ok");
    EXPECT_EQ(r.rows[7], "");
}

INSTANTIATE_TEST_SUITE_P(Keys, CommandKeys,
                         testing::Values(CommandKeyCase{"RUN", "RUN"}, CommandKeyCase{"LIST", "LIST"}));

TEST_F(FirmwareRun, AKeyHeldBrieflyCountsOnce) {
    // The same key twice tells two faults apart: a press that repeats would give more than two
    // letters, and a release that goes unnoticed would give fewer.
    HeadlessResult r = Run("--key A@20 --key A@30 --key RET@40 --frames 70");
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(r.rows[4], "AA");
}

// Number of samples that differ from the one before.
int SoundChanges(const std::string& wav) {
    int changes = 0;
    // The samples start at byte 44, after the header, so 45 is the first with a sample before it.
    // A shorter file gives 0.
    for (size_t k = 45; k < wav.size(); ++k) changes += wav[k] != wav[k - 1];
    return changes;
}

TEST_F(FirmwareRun, MatrixKeysClickAndTypedTextDoesNot) {
    HeadlessResult keyed = Run("--key A@20 --frames 40 --audio keyed.wav");
    HeadlessResult typed = Run("--type 'A' --frames 40 --audio typed.wav");
    // The idle run is the baseline: with no change in it, the changes in the keyed run come from
    // the key.
    HeadlessResult idle = Run("--frames 40 --audio idle.wav");
    ASSERT_EQ(keyed.status, 0) << Screen(keyed);
    ASSERT_EQ(typed.status, 0) << Screen(typed);
    ASSERT_EQ(idle.status, 0) << Screen(idle);
    EXPECT_EQ(keyed.rows[4], "A");
    // Shows that the typed letter did arrive, so the silence checked below is not that of a lost
    // key.
    EXPECT_EQ(typed.rows[4], "A");
    EXPECT_EQ(SoundChanges(Read(dir / "idle.wav")), 0);
    EXPECT_GT(SoundChanges(Read(dir / "keyed.wav")), 0);
    EXPECT_EQ(SoundChanges(Read(dir / "typed.wav")), 0);
}

TEST_F(FirmwareRun, ColdStartSetsTheClickLength) {
    // Nothing is typed here, so the byte read is the one set at the start and not one written by
    // --type.
    HeadlessResult r = Run("--frames 20 --dump-ram ram.bin");
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(RamByte(Read(dir / "ram.bin"), kSysClick), 20);
}

}  // namespace
