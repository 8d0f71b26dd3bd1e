// Korvex BASIC's output rules, each against what Microsoft's Z80 BASIC
// shows for the same lines: a PRINT ended by TAB( or SPC( keeps the row,
// INPUT takes only what was typed, and a number that does not fit in the
// rest of the row starts the next one.
#include "tests/firmware/basic_run.h"

namespace {

struct OutputCase {
    const char* name;
    const char* program;  // lines ended by '\n'; RUN and then `answers` are typed after them
    const char* answers;
    std::vector<std::string> shown;  // rows between RUN and the next "Ok"
};

class Output : public BasicRun, public testing::WithParamInterface<OutputCase> {};

TEST_P(Output, AsMicrosoftShowsIt) {
    const OutputCase& c = GetParam();
    HeadlessResult r = TypeFile(std::string(c.program) + "RUN\n" + c.answers, "", 100);
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(After(r, "RUN"), c.shown) << Screen(r);
}

std::string CaseName(const testing::TestParamInfo<OutputCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(
    TabAndSpcAtTheEnd, Output,
    testing::Values(
        OutputCase{"TabKeepsTheRow", "10 PRINT \"A\";TAB(4)\n20 PRINT \"B\"\n", "", {"A   B"}},
        OutputCase{"SpcKeepsTheRow", "10 PRINT \"A\";SPC(2)\n20 PRINT \"B\"\n", "", {"A  B"}},
        OutputCase{"BeforeAnotherStatement", "10 PRINT TAB(3):PRINT SPC(1):PRINT \"C\"\n", "", {"    C"}},
        OutputCase{"BeforeElse", "10 IF 0 THEN PRINT ELSE PRINT \"E\";TAB(3) ELSE\n20 PRINT \"F\"\n", "",
                   {"E  F"}},
        OutputCase{"TabPastTheCursor", "10 PRINT \"ABCDE\";TAB(2)\n20 PRINT \"F\"\n", "", {"ABCDEF"}},
        OutputCase{"OtherEndsUnchanged", "10 PRINT \"A\";TAB(4);\"B\"\n20 PRINT \"C\"\n30 PRINT \"D\";\n40 PRINT\n", "",
                   {"A   B", "C", "D"}}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    InputTakesWhatIsTyped, Output,
    testing::Values(
        OutputCase{"StringOverOldText", "10 PRINT \"ABCDEFGH\";CHR$(13);:INPUT A$:PRINT \"[\";A$;\"]\"\n", "X\n",
                   {"? XDEFGH", "[X]"}},
        OutputCase{"NumberOverOldText", "10 PRINT \"12345678\";CHR$(13);:INPUT N:PRINT N*2\n", "9\n",
                   {"? 945678", " 18"}},
        OutputCase{"LineInputOverOldText",
                   "10 PRINT \"ABCDEFGH\";CHR$(13);:LINE INPUT A$:PRINT \"[\";A$;\"]\"\n", "XY\n",
                   {"XYCDEFGH", "[XY]"}},
        OutputCase{"EmptyAnswerOverOldText", "10 PRINT \"ABCDEFGH\";CHR$(13);:LINE INPUT A$:PRINT LEN(A$)\n", "\n",
                   {"ABCDEFGH", " 0"}},
        OutputCase{"AnswerOverTwoRows",
                   "10 PRINT STRING$(50,\"-\");CHR$(13);:LINE INPUT A$:PRINT LEN(A$)\n",
                   "123456789012345678901234567890123456789012345\n",
                   {"----------------------------------------", "1234567890123456789012345678901234567890", "12345",
                    " 45"}}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    NumbersAreNotSplit, Output,
    testing::Values(
        OutputCase{"ToTheNextRow", "10 PRINT \"YOU OWN ONLY\";TAB(36);1000;\"ACRES.\"\n", "",
                   {"YOU OWN ONLY", " 1000 ACRES."}},
        OutputCase{"NegativeToTheNextRow", "10 PRINT STRING$(38,\"*\");-12\n", "",
                   {"**************************************", "-12"}},
        OutputCase{"JustFits", "10 PRINT STRING$(35,\"*\");1000\n", "", {"*********************************** 1000", ""}},
        OutputCase{"StringsStillSplit", "10 PRINT STRING$(38,\"*\");\"ABCD\"\n", "",
                   {"**************************************AB", "CD"}}),
    CaseName);

}  // namespace
