// The screen driver and the screen editor, through typed text and matrix keys.
#include "tests/firmware/headless_run.h"

namespace {

TEST_F(FirmwareRun, ATypedLineIsShownThenEchoed) {
    HeadlessResult r = Run("--type 'HELLO KORVEX 123\\r' --settle 5");
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(r.rows[4], "HELLO KORVEX 123");
    EXPECT_EQ(r.rows[5], "HELLO KORVEX 123");
    EXPECT_EQ(r.rows[6], "Ok");
}

// Windows-1252 bytes of the typed text, what the screen must show.
struct AccentCase {
    const char* mode;  // command typed first, if any
    const char* rows;  // rows expected to hold the letters
};

class Accents : public FirmwareRun, public testing::WithParamInterface<AccentCase> {};

TEST_P(Accents, EveryLetterShowsItsGlyph) {
    const std::string typed = "\xE0\xE2\xE7\xE8\xE9\xEA\xEE\xEF\xF4\xF9\xFB\xA3\xBD";
    const std::string shown = "àâçèéêîïôùû£½";
    std::string arguments = std::string("--type '") + GetParam().mode + typed + "\\r' --settle 5";
    HeadlessResult r = Run(arguments);
    ASSERT_EQ(r.status, 0) << Screen(r);
    int row = std::string(GetParam().mode).empty() ? 4 : 1;  // SCREEN clears
    EXPECT_EQ(r.rows[row], shown) << Screen(r);
    EXPECT_EQ(r.rows[row + 1], shown) << "read back from the screen by the editor";
}

INSTANTIATE_TEST_SUITE_P(Modes, Accents,
                         testing::Values(AccentCase{"", "40 columns, accented sets"},
                                         AccentCase{"SCREEN 80\\r", "80 columns, text set"}));

TEST_F(FirmwareRun, TheScreenScrollsAtTheBottom) {
    std::string text;
    for (int i = 1; i <= 30; ++i) text += "LINE " + std::to_string(i) + "\\r";
    HeadlessResult r = Run("--type '" + text + "' --settle 5");
    ASSERT_EQ(r.status, 0) << Screen(r);
    // 3 banner rows, the prompt and 30 lines of two rows each: the top of the
    // screen now shows line 23, the bottom the last prompt and an empty row.
    EXPECT_EQ(r.rows[0], "LINE 23");
    EXPECT_EQ(r.rows[1], "LINE 23");
    EXPECT_EQ(r.rows[22], "LINE 30");
    EXPECT_EQ(r.rows[23], "Ok");
    EXPECT_EQ(r.rows[24], "");
}

// After the screen has scrolled round more than once, in both widths: the
// rows read back, overtyped and entered are the ones shown.
class Scrolled : public FirmwareRun, public testing::WithParamInterface<const char*> {};

TEST_P(Scrolled, TheEditorWorksOnTheRowsShown) {
    std::string typed = GetParam();
    for (int i = 1; i <= 30; ++i) typed += "LINE " + std::to_string(i) + "\\r";
    typed += "HELLO\\r";
    HeadlessResult r = Run("--type '" + typed + "' --key HAUT@300 --key HAUT@310 --key HAUT@320 --key X@330" +
                           " --key RET@340 --frames 370");
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(r.rows[0], "LINE 24") << Screen(r);
    EXPECT_EQ(r.rows[19], "LINE 30");  // three rows a line: typed, echo, Ok
    EXPECT_EQ(r.rows[21], "XELLO");
    EXPECT_EQ(r.rows[22], "XELLO") << "the echo of the line entered";
    EXPECT_EQ(r.rows[23], "Ok");
}

INSTANTIATE_TEST_SUITE_P(Widths, Scrolled, testing::Values("", "SCREEN 80\\r"));

TEST_F(FirmwareRun, ALineLongerThanARowIsEnteredWhole) {
    std::string line;
    for (int i = 0; i < 55; ++i) line += static_cast<char>('A' + i % 26);
    HeadlessResult r = Run("--type '" + line + "\\r' --settle 5");
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(r.rows[4], line.substr(0, 40));
    EXPECT_EQ(r.rows[5], line.substr(40));
    EXPECT_EQ(r.rows[6], line.substr(0, 40));  // the echo of all 55
    EXPECT_EQ(r.rows[7], line.substr(40));
    EXPECT_EQ(r.rows[8], "Ok");
}

TEST_F(FirmwareRun, EightyColumnRowsHoldEightyCharacters) {
    std::string line;
    for (int i = 0; i < 80; ++i) line += static_cast<char>('0' + i % 10);
    HeadlessResult r = Run("--type 'SCREEN 80\\r" + line + "\\r' --settle 5");
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(r.rows[1], line);
    EXPECT_EQ(r.rows[2], line);  // one row, no empty row after a full one
    EXPECT_EQ(r.rows[3], "Ok");
}

// Editing with the matrix keys; each key is held 5 pictures.
struct EditCase {
    const char* name;
    const char* typed;
    const char* keys;  // key names in order, 10 pictures apart; A+B: B while A is held
    int row;           // screen row of the entered line's echo
    const char* echo;
};

class Editing : public FirmwareRun, public testing::WithParamInterface<EditCase> {};

TEST_P(Editing, TheLineUnderTheCursorIsEntered) {
    const EditCase& c = GetParam();
    std::string arguments = "--type '" + std::string(c.typed) + "'";
    std::stringstream keys(c.keys);
    std::string key;
    int frame = 40;
    while (std::getline(keys, key, ',')) {
        // "SHIFT+KEY": the first key is held while the second goes down.
        size_t plus = key.find('+');
        if (plus != std::string::npos && plus > 0) {  // the "+" key alone is no pair
            arguments += " --key '" + key.substr(0, plus) + "@" + std::to_string(frame) + "'";
            key = key.substr(plus + 1);
        }
        arguments += " --key '" + key + "@" + std::to_string(frame + 1) + "'";
        frame += 10;
    }
    HeadlessResult r = Run(arguments + " --frames " + std::to_string(frame + 20));
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(r.rows[c.row], c.echo) << Screen(r);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Editing,
    testing::Values(
        EditCase{"InsertThenRubOut", "ABCDEF", "GAUCHE,GAUCHE,INS,EFF,EFF,RET", 5, "AB EF"},
        EditCase{"DeleteUnderTheCursor", "ABCDEF", "GAUCHE,GAUCHE,GAUCHE,MAJ GAUCHE+EFF,RET", 5, "ABCEF"},
        EditCase{"UpToAnEarlierLineAndOverType", "HELLO\\r", "HAUT,HAUT,HAUT,X,RET", 5, "XELLO"},
        EditCase{"RubOutStopsAtTheStartOfTheInput", "AB", "EFF,EFF,EFF,C,RET", 5, "C"},
        EditCase{"StartOfTheRow", "ABC", "MAJ GAUCHE+GAUCHE,Z,RET", 5, "ZBC"}),
    [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

// Growing a line that ends at the end of its row, above another line: the
// line below moves down instead of being joined or overwritten.
struct GrowCase {
    const char* name;
    const char* typed;
    const char* keys;
    std::vector<std::string> rows;  // screen rows 4 and on
};

class Growing : public FirmwareRun, public testing::WithParamInterface<GrowCase> {};

TEST_P(Growing, PushesTheNextLineDown) {
    const GrowCase& c = GetParam();
    std::string arguments = "--type '" + std::string(c.typed) + "'";
    std::stringstream keys(c.keys);
    std::string key;
    int frame = 40;
    while (std::getline(keys, key, '|')) {
        size_t plus = key.find('+');
        if (plus != std::string::npos && plus > 0) {
            arguments += " --key '" + key.substr(0, plus) + "@" + std::to_string(frame) + "'";
            key = key.substr(plus + 1);
        }
        arguments += " --key '" + key + "@" + std::to_string(frame + 1) + "'";
        frame += 10;
    }
    HeadlessResult r = Run(arguments + " --frames " + std::to_string(frame + 20));
    ASSERT_EQ(r.status, 0) << Screen(r);
    for (size_t k = 0; k < c.rows.size(); ++k) EXPECT_EQ(r.rows[4 + k], c.rows[k]) << "row " << 4 + k << "\n" << Screen(r);
}

const std::string kFull = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";  // 40 characters

INSTANTIATE_TEST_SUITE_P(
    Lines, Growing,
    testing::Values(
        GrowCase{"TypingPastTheEndOfTheRow", "FIRST\\r", "HAUT|HAUT|HAUT|MAJ GAUCHE+DROITE|X|Y|RET",
                 // The echo of the 41 characters then prints over the moved rows
                 // (the old echo and the "k" of the old prompt stay visible).
                 {"FIRST" + std::string(34, ' ') + "X", "Y", "FIRST" + std::string(34, ' ') + "X", "Yk", "Ok"}},
        GrowCase{"InsertingIntoAFullRow", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd\\r", "HAUT|HAUT|HAUT|INS|RET",
                 {" " + kFull.substr(0, 39), kFull.substr(39), " " + kFull.substr(0, 39), kFull.substr(39) + "k",
                  "Ok"}}),
    [](const testing::TestParamInfo<GrowCase>& info) { return std::string(info.param.name); });

TEST_F(FirmwareRun, InsertingIntoAFullBottomRowScrollsTheScreen) {
    std::string typed;
    for (int i = 1; i <= 8; ++i) typed += "A" + std::to_string(i) + "\\r";  // down to the last row
    typed += kFull;
    HeadlessResult r = Run("--type '" + typed + "' --key 'MAJ GAUCHE@100' --key GAUCHE@101 --key INS@111 --frames 140");
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(r.rows[22], "Ok");
    EXPECT_EQ(r.rows[23], " " + kFull.substr(0, 39));
    EXPECT_EQ(r.rows[24], kFull.substr(39));
}

}  // namespace
