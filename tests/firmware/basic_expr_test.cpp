// Korvex BASIC in direct mode: printed numbers, operators, functions,
// strings and error messages.
#include "tests/firmware/basic_run.h"

namespace {

// One command with the row it must print. The same string is sent by Type and then given to After
// to find the output, so a command has to be unchanged on its way between the two.
struct PrintCase {
    const char* command;  // typed, shorter than a screen row
    // Compared exactly, so the blank before a positive number counts, as in " 4". The blank
    // printed after a number is left out at the end of a row: -7 and 8 give "-7  8".
    const char* shown;    // the first row printed
};

// WithParamInterface adds GetParam to a fixture that already has its own base, and the four groups
// of cases below and the one for the largest values share a single test body.
class Prints : public BasicRun, public testing::WithParamInterface<PrintCase> {};

TEST_P(Prints, TheResultAsMicrosoftBasicShowsIt) {
    const PrintCase& c = GetParam();
    HeadlessResult r = Type({c.command});
    ASSERT_EQ(r.status, 0) << Screen(r);
    std::vector<std::string> out = After(r, c.command);
    // Stops the test before out[0] would read from an empty vector.
    ASSERT_FALSE(out.empty()) << Screen(r);
    EXPECT_EQ(out[0], c.shown) << Screen(r);
}

// Several cases fail if operators are grouped differently. 2^3^2 is (2^3)^2 = 64, not 2^9 = 512,
// and -2^2 negates after the power. In 1 OR 2 AND 0 the AND goes first, giving 1, where left to
// right would give 0. NOT 1=2 negates the comparison, giving -1, where (NOT 1)=2 would give 0.
INSTANTIATE_TEST_SUITE_P(
    Numbers, Prints,
    testing::Values(
        // leading space or minus, trailing space, 6 significant digits
        PrintCase{"PRINT 2+2", " 4"}, PrintCase{"PRINT -7;8", "-7  8"}, PrintCase{"PRINT 0", " 0"},
        PrintCase{"PRINT 1/3", " .333333"}, PrintCase{"PRINT 2/3", " .666667"}, PrintCase{"PRINT -1/4", "-.25"},
        PrintCase{"PRINT 123.456", " 123.456"}, PrintCase{"PRINT 999999", " 999999"},
        PrintCase{"PRINT 1000000", " 1E+06"}, PrintCase{"PRINT 123456789", " 1.23457E+08"},
        PrintCase{"PRINT .01", " .01"}, PrintCase{"PRINT .001", " 1E-03"}, PrintCase{"PRINT 1.5E-7", " 1.5E-07"},
        PrintCase{"PRINT 1E38", " 1E+38"}, PrintCase{"PRINT 65535", " 65535"}, PrintCase{"PRINT 1.25E2", " 125"},
        PrintCase{"PRINT 0.1+0.2", " .3"}, PrintCase{"PRINT 100*1.1", " 110"}, PrintCase{"PRINT 007", " 7"},
        // precedence and associativity
        PrintCase{"PRINT 2+3*4", " 14"}, PrintCase{"PRINT (2+3)*4", " 20"}, PrintCase{"PRINT 2^3^2", " 64"},
        PrintCase{"PRINT -2^2", "-4"}, PrintCase{"PRINT 2^-1", " .5"}, PrintCase{"PRINT 2*-3", "-6"},
        PrintCase{"PRINT 10-4-3", " 3"}, PrintCase{"PRINT 12/4/3", " 1"}, PrintCase{"PRINT 7/2", " 3.5"},
        // comparisons and logic on integers
        PrintCase{"PRINT 1<2;1>2;2=2;2<>2", "-1  0 -1  0"}, PrintCase{"PRINT 3>=3;3<=2;2=<2", "-1  0 -1"},
        PrintCase{"PRINT 5 AND 3;5 OR 2;NOT 0", " 1  7 -1"}, PrintCase{"PRINT 1 OR 2 AND 0", " 1"},
        PrintCase{"PRINT NOT 1=2", "-1"}, PrintCase{"PRINT -1 AND 255", " 255"}));

// Up to the largest single value, 1.70141E+38, by a literal, VAL, a product
// and a quotient whose exponents add up to one more than the largest before
// the result is normalised.
INSTANTIATE_TEST_SUITE_P(
    Largest, Prints,
    testing::Values(PrintCase{"PRINT 1.05E38;1.06E38;1.1E38", " 1.05E+38  1.06E+38  1.1E+38"},
                    PrintCase{"PRINT 1.7E38;1.70141E38;1.701411E38", " 1.7E+38  1.70141E+38  1.70141E+38"},
                    PrintCase{"?VAL(\"1.5E38\");-1.6E38;-VAL(\"1.7E38\")", " 1.5E+38 -1.6E+38 -1.7E+38"},
                    PrintCase{"PRINT 11E37;.0000011E44;1.1E38/10", " 1.1E+38  1.1E+38  1.1E+37"},
                    PrintCase{"PRINT 1E19*1E19;1.2E38/.75;-1.5E38*1", " 1E+38  1.6E+38 -1.5E+38"}));

// INT rounds down, so -3.2 becomes -4. PEEK(4096) and FRE("") depend on the memory contents and
// layout, not on arithmetic, so a firmware change that moves the byte at 1000h or alters the space
// reported changes their expected values.
INSTANTIATE_TEST_SUITE_P(
    Functions, Prints,
    testing::Values(PrintCase{"PRINT INT(3.7);INT(-3.2);INT(5)", " 3 -4  5"},
                    PrintCase{"PRINT ABS(-4.5);SGN(-2);SGN(0);SGN(9)", " 4.5 -1  0  1"},
                    PrintCase{"PRINT SQR(2);SQR(16);SQR(0)", " 1.41421  4  0"},
                    PrintCase{"PRINT SIN(0);SIN(1);COS(0)", " 0  .841471  1"},
                    PrintCase{"PRINT COS(3.14159265)", "-1"}, PrintCase{"PRINT TAN(1)", " 1.55741"},
                    PrintCase{"PRINT ATN(1)*4", " 3.14159"}, PrintCase{"PRINT ATN(-10)", "-1.47113"},
                    PrintCase{"PRINT EXP(1);EXP(0)", " 2.71828  1"}, PrintCase{"PRINT LOG(10);LOG(1)", " 2.30259  0"},
                    PrintCase{"PRINT EXP(LOG(7))", " 7"}, PrintCase{"PRINT 2^10;3^3;(-2)^3", " 1024  27 -8"},
                    PrintCase{"PRINT 2^0.5;4^-0.5", " 1.41421  .5"}, PrintCase{"PRINT PEEK(4096)", " 195"},
                    PrintCase{"PRINT POS(0)", " 0"}, PrintCase{"PRINT FRE(\"\")", " 1024"}));

// Positions count from 1: MID$("HELLO",2,3) is "ELL" and MID$("HELLO",4) is "LO", printed together
// as "ELLLO". A start past the end gives an empty string. INSTR(3,"ABCABC","B") starts at the
// third character but still returns 5, counted from the beginning.
INSTANTIATE_TEST_SUITE_P(
    Strings, Prints,
    testing::Values(PrintCase{"PRINT \"AB\"+\"CD\";\"!\"", "ABCD!"}, PrintCase{"PRINT LEN(\"HELLO\");LEN(\"\")", " 5  0"},
                    PrintCase{"PRINT LEFT$(\"HELLO\",2);RIGHT$(\"HELLO\",3)", "HELLO"},
                    PrintCase{"PRINT MID$(\"HELLO\",2,3);MID$(\"HELLO\",4)", "ELLLO"},
                    PrintCase{"PRINT MID$(\"AB\",5);\".\";LEFT$(\"AB\",9)", ".AB"},
                    PrintCase{"PRINT ASC(\"A\");CHR$(66);STR$(-12)", " 65 B-12"},
                    PrintCase{"PRINT VAL(\"3.5\")+1;VAL(\" -2\");VAL(\"X\")", " 4.5 -2  0"},
                    PrintCase{"?INSTR(\"HELLO\",\"LL\");INSTR(\"AB\",\"C\")", " 3  0"},
                    PrintCase{"PRINT INSTR(3,\"ABCABC\",\"B\")", " 5"},
                    PrintCase{"PRINT \"A\"<\"B\";\"AB\">\"A\";\"X\"=\"X\"", "-1 -1 -1"},
                    PrintCase{"PRINT \"ABC\"<\"ABD\";\"B\"<\"AZ\"", "-1  0"},
                    PrintCase{"PRINT \"lower\";\"\\\\\"", "lower\\"},
                    PrintCase{"?STRING$(3,\"*\");STRING$(2,66);\"|\"", "***BB|"},
                    PrintCase{"?\"[\";SPACE$(3);\"]\";LEN(STRING$(0,\"X\"))", "[   ] 0"}));

// Commas move to columns 10 apart; the 2 appears in column 11 because its sign blank takes column
// 10. TAB(2) prints nothing once X has left the cursor at column 6.
INSTANTIATE_TEST_SUITE_P(
    Layout, Prints,
    testing::Values(PrintCase{"PRINT 1,2", " 1         2"}, PrintCase{"PRINT \"A\",\"B\",\"C\"", "A         B         C"},
                    PrintCase{"PRINT TAB(5);\"X\";TAB(2);\"Y\"", "     XY"}, PrintCase{"PRINT \"A\";SPC(3);\"B\"", "A   B"},
                    PrintCase{"? \"QUESTION\"", "QUESTION"}, PrintCase{"PRINT \"A\" \"B\"", "AB"}));

struct ErrorCase {
    const char* command;
    const char* shown;
};

// Kept apart from Prints because the message is looked for in the last row, not the first.
class Errors : public BasicRun, public testing::WithParamInterface<ErrorCase> {};

TEST_P(Errors, AreReportedWithTheirCode) {
    const ErrorCase& c = GetParam();
    HeadlessResult r = Type({c.command});
    ASSERT_EQ(r.status, 0) << Screen(r);
    std::vector<std::string> out = After(r, c.command);
    ASSERT_FALSE(out.empty()) << Screen(r);
    // Taking the last row lets a command print something before it fails.
    EXPECT_EQ(out.back(), c.shown) << Screen(r);
}

// Limits are crossed narrowly where possible: A(6) is one past DIM A(5), and 256 is one above the
// largest byte or string length. CLEAR 10 leaves too little string space for 20 characters, hence
// ?OS. The doubling loop reaches 128 characters on its seventh pass and needs 256 on the eighth,
// hence ?LS.
INSTANTIATE_TEST_SUITE_P(
    Direct, Errors,
    testing::Values(ErrorCase{"PRINT 1/0", "?/0 ERROR"}, ErrorCase{"PRINT 1E38*10", "?OV ERROR"},
                    ErrorCase{"PRINT 1.8E38", "?OV ERROR"}, ErrorCase{"PRINT -1.7015E38", "?OV ERROR"},
                    ErrorCase{"PRINT VAL(\"1.71E38\")", "?OV ERROR"}, ErrorCase{"PRINT 1E39", "?OV ERROR"},
                    ErrorCase{"PRINT 1.5E19*1.5E19", "?OV ERROR"}, ErrorCase{"PRINT 1.2E38/.5", "?OV ERROR"},
                    ErrorCase{"X", "?SN ERROR"}, ErrorCase{"PRINT (1", "?SN ERROR"}, ErrorCase{"GOTO 100", "?UL ERROR"},
                    ErrorCase{"RETURN", "?RG ERROR"}, ErrorCase{"NEXT", "?NF ERROR"}, ErrorCase{"READ A", "?OD ERROR"},
                    ErrorCase{"PRINT SQR(-1)", "?FC ERROR"}, ErrorCase{"PRINT LOG(0)", "?FC ERROR"},
                    ErrorCase{"A$=1", "?TM ERROR"}, ErrorCase{"PRINT \"A\"+1", "?TM ERROR"},
                    ErrorCase{"DIM A(5):A(6)=1", "?BS ERROR"}, ErrorCase{"DIM B(2):DIM B(3)", "?DD ERROR"},
                    ErrorCase{"CONT", "?CN ERROR"}, ErrorCase{"DEF FNA(X)=X", "?ID ERROR"},
                    ErrorCase{"PRINT FNZ(1)", "?UF ERROR"}, ErrorCase{"PRINT CHR$(256)", "?FC ERROR"},
                    ErrorCase{"DIM C(30000)", "?OM ERROR"}, ErrorCase{"POKE 1,300", "?FC ERROR"},
                    ErrorCase{"?STRING$(3,\"\")", "?FC ERROR"}, ErrorCase{"?STRING$(256,1)", "?FC ERROR"},
                    ErrorCase{"CLEAR 10:A$=STRING$(20,65)", "?OS ERROR"},
                    ErrorCase{"A$=\"X\":FOR I=1 TO 9:A$=A$+A$:NEXT", "?LS ERROR"}));

// The failing line is not the first one, so a report of the line where the program started would
// be caught. Direct mode gives the same message without the IN part.
TEST_F(BasicRun, AnErrorInAProgramNamesTheLine) {
    HeadlessResult r = TypeFile("10 PRINT \"A\"\n120 PRINT 1/0\nRUN\n");
    ASSERT_EQ(r.status, 0) << Screen(r);
    std::vector<std::string> out = After(r, "RUN");
    // Exactly two rows, which also makes both indexes below valid.
    ASSERT_EQ(out.size(), 2u) << Screen(r);
    EXPECT_EQ(out[0], "A");
    EXPECT_EQ(out[1], "?/0 ERROR IN 120");
}

TEST_F(BasicRun, ASyntaxErrorInDataNamesTheDataLine) {
    HeadlessResult r = TypeFile("10 READ A\n20 PRINT A\n30 DATA 1X\nRUN\n");
    ASSERT_EQ(r.status, 0) << Screen(r);
    std::vector<std::string> out = After(r, "RUN");
    ASSERT_EQ(out.size(), 1u) << Screen(r);
    EXPECT_EQ(out[0], "?SN ERROR IN 30");
}

}  // namespace
