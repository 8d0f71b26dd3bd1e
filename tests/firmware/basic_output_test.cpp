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

// EFF while answering: the letter left of the cursor goes from the answer as
// from the screen, and does nothing where the answer starts.
struct EffCase {
    const char* name;
    const char* program;
    std::vector<const char*> keys;  // pressed one after the other once the program waits
    std::vector<std::string> shown;
};

class EffInInput : public BasicRun, public testing::WithParamInterface<EffCase> {};

TEST_P(EffInInput, TakesBackWhatWasTyped) {
    const EffCase& c = GetParam();
    // From picture 130, when the typing is long over, 10 pictures apart; the
    // run lasts past the last one.
    std::string keys;
    int frame = 120;
    for (const char* key : c.keys) keys += std::string(" --key ") + key + "@" + std::to_string(frame += 10);
    HeadlessResult r = TypeFile(std::string(c.program) + "RUN\n", keys, frame + 40);
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(After(r, "RUN"), c.shown) << Screen(r);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, EffInInput,
    testing::Values(
        EffCase{"LastLetter", "10 PRINT \"ABCDEFGH\";CHR$(13);:LINE INPUT A$:PRINT \"[\";A$;\"]\"\n",
                {"X", "Y", "EFF", "Z", "RET"}, {"XZDEFGH", "[XZ]"}},
        EffCase{"WholeAnswer", "10 PRINT \"ABCDEFGH\";CHR$(13);:LINE INPUT A$:PRINT LEN(A$);\"[\";A$;\"]\"\n",
                {"X", "EFF", "RET"}, {"BCDEFGH", " 0 []"}},
        EffCase{"AtTheStartNothing", "10 PRINT \"AB\";:INPUT A$:PRINT \"[\";A$;\"]\"\n", {"EFF", "Q", "RET"},
                {"AB? Q", "[Q]"}},
        EffCase{"Number", "10 INPUT N:PRINT N*2\n", {"1", "2", "EFF", "5", "RET"}, {"? 15", " 30"}}),
    [](const testing::TestParamInfo<EffCase>& info) { return std::string(info.param.name); });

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

// Arithmetic as Microsoft's BASIC of the same 24-bit mantissa gives it, or
// better: a literal just below 1 reads as 1, 7^7 stays exact, SIN(9) shows
// its six digits right.
INSTANTIATE_TEST_SUITE_P(
    Arithmetic, Output,
    testing::Values(OutputCase{"NinesReadAsOne", "10 PRINT .99999999;INT(.99999999);.99999999=1\n", "", {" 1  1 -1"}},
                    OutputCase{"WholePowerStaysExact", "10 PRINT 7^7;7^7=823543;2^-2;(-3)^3\n", "",
                               {" 823543 -1  .25 -27"}},
                    OutputCase{"SixDigitsOfSine", "10 PRINT SIN(9);SIN(-9);COS(0);SIN(0)\n", "",
                               {" .412118 -.412118  1  0"}},
                    OutputCase{"LongLiterals", "10 PRINT 3.14159265-3.1415927;123456789;1.5E-7*1E7\n", "",
                               {" 0  1.23457E+08  1.5"}}),
    CaseName);

// Whole numbers show their digits alone, from one digit to 65535 and past
// it, however they were made; the values around them keep their fractions.
INSTANTIATE_TEST_SUITE_P(
    WholeNumbers, Output,
    testing::Values(
        OutputCase{"EachLength", "10 PRINT 1;10;100;1000;10000;65535\n", "", {" 1  10  100  1000  10000  65535"}},
        OutputCase{"ZerosInsideAndSigns", "10 PRINT 101;1001;10010;60006;-7;-40000\n", "",
                   {" 101  1001  10010  60006 -7 -40000"}},
        OutputCase{"AroundTheWholeOnes", "10 PRINT 65536;65535.5;.5;32767.5;2^16+1\n", "",
                   {" 65536  65535.5  .5  32767.5  65537"}},
        OutputCase{"Computed", "10 PRINT 6/3;1E4;2^15;INT(77.7);STR$(40000);STR$(-3)\n", "",
                   {" 2  10000  32768  77  40000-3"}}),
    CaseName);

// An array element is found once, before its value: variables or arrays the
// value creates must not make the value land elsewhere.
INSTANTIATE_TEST_SUITE_P(
    ArrayAssignment, Output,
    testing::Values(
        OutputCase{"ValueCreatesSimpleVariables", "10 DIM M(3):M(2)=7+Z1+Z2:M(3)=M(2)+Z3:PRINT M(1);M(2);M(3);Z1\n",
                   "", {" 0  7  7  0"}},
        OutputCase{"StringElement", "10 DIM S$(2):S$(1)=\"A\"+STR$(Q)+\"B\":PRINT S$(1);S$(2);\"|\";S$(0)\n", "",
                   {"A 0B|"}},
        OutputCase{"ValueCreatesAnArray", "10 DIM M(2):M(1)=5+N(3):N(3)=2:M(2)=N(3)+M(1):PRINT M(0);M(1);M(2)\n", "",
                   {" 0  5  7"}},
        OutputCase{"IntegerElement", "10 DIM A%(2):A%(1)=7.9+Q%:PRINT A%(1);A%(2)\n", "", {" 7  0"}}),
    CaseName);

// The Ahl test: ten square roots then ten squarings of 1 to 100; the sum
// comes back within .034 of its exact value (Microsoft's BASIC: .0338745).
TEST_F(BasicRun, AhlAccuracyFigureIsWithinMicrosoftsBound) {
    Write(dir / "ahl.txt",
          "10 FOR N=1 TO 100:A=N:FOR I=1 TO 10:A=SQR(A):R=R+RND(1):NEXT I\r"
          "20 FOR I=1 TO 10:A=A^2:R=R+RND(1):NEXT I:S=S+A:NEXT N\r"
          "30 E=ABS(1010-S/5):PRINT E;E<=.034;E>0:PRINT \"DO\";\"NE\"\rRUN\r");
    HeadlessResult r = RunBasic("--type '" + Start() + "' --type-file ahl.txt --until-text DONE --seconds 120");
    ASSERT_EQ(r.status, 0) << Screen(r);
    std::vector<std::string> shown = After(r, "RUN");
    ASSERT_FALSE(shown.empty()) << Screen(r);
    EXPECT_NE(shown[0].find("-1 -1"), std::string::npos) << Screen(r);  // within the bound, and not exact
}

}  // namespace
