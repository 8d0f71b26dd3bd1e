// Korvex BASIC programs: statements, the line store, INPUT, Break and
// CONT, cassette, printer, string space and memory sizes.
#include "tests/firmware/basic_run.h"

namespace {

// One listing and the whole of what it must show. The rows are compared as a complete list, so a
// missing row fails as well as an extra one; they are written without the blank that PRINT leaves
// after a number.
struct ProgramCase {
    const char* name;
    const char* program;  // lines ended by '\n'; RUN is typed after them
    std::vector<std::string> shown;
};

class Programs : public BasicRun, public testing::WithParamInterface<ProgramCase> {};

// The listing is typed in, run for 100 pictures and judged only by the rows below RUN. The status
// is asserted first because the rows mean nothing when the run itself failed; the screen goes into
// each failure message.
TEST_P(Programs, PrintWhatTheListingSays) {
    const ProgramCase& c = GetParam();
    HeadlessResult r = TypeFile(std::string(c.program) + "RUN\n", "", 100);
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(After(r, "RUN"), c.shown) << Screen(r);
}

INSTANTIATE_TEST_SUITE_P(
    Statements, Programs,
    testing::Values(
        ProgramCase{"ForStepAndNested",
                    "10 FOR I=1 TO 3:PRINT I;:NEXT\n20 PRINT\n30 FOR I=10 TO 1 STEP -4:PRINT I;:NEXT I\n"
                    "40 PRINT\n50 FOR I=1 TO 2:FOR J=1 TO 2:PRINT I*10+J;:NEXT J,I\n60 PRINT:PRINT I;J\n"
                    "70 FOR K=5 TO 1:PRINT \"ONCE\";K:NEXT\n",
                    {" 1  2  3", " 10  6  2", " 11  12  21  22", " 3  3", "ONCE 5"}},
        ProgramCase{"ForLeftByGotoIsReplaced",
                    "10 FOR I=1 TO 3\n20 FOR J=1 TO 100\n30 IF J=2 THEN 50\n40 NEXT J\n50 NEXT I\n60 PRINT I;J\n",
                    {" 4  2"}},
        ProgramCase{"GosubReturnAndOn",
                    "10 GOSUB 100:PRINT \"B\"\n20 FOR N=0 TO 3:ON N GOSUB 200,300:NEXT\n30 ON 2 GOTO 40,50\n"
                    "40 PRINT \"NO\"\n50 PRINT \"END\":END\n100 PRINT \"A\";:GOSUB 110:RETURN\n"
                    "110 PRINT \"C\";:RETURN\n200 PRINT \"X\";:RETURN\n300 PRINT \"Y\":RETURN\n",
                    {"ACB", "XY", "END"}},
        ProgramCase{"IfThenElse",
                    "10 FOR I=1 TO 3\n20 IF I=1 THEN PRINT \"ONE\" ELSE IF I=2 THEN PRINT \"TWO\" ELSE PRINT \"MORE\"\n"
                    "30 NEXT\n40 IF 0 THEN PRINT \"NO\"\n50 IF 1 GOTO 70\n60 PRINT \"SKIPPED\"\n"
                    "70 IF 2>1 THEN 90\n80 PRINT \"SKIPPED\"\n90 A$=\"Y\":IF A$=\"Y\" THEN PRINT \"YES\":PRINT \"AND\"\n",
                    {"ONE", "TWO", "MORE", "YES", "AND"}},
        ProgramCase{"DataReadRestore",
                    "10 READ A,B$,C,D$\n20 PRINT A;B$;C;D$;\"|\"\n30 RESTORE 100:READ X:PRINT X\n"
                    "40 RESTORE:READ Y:PRINT Y\n90 DATA 1,\"TWO, 2\"\n100 DATA -3.5E1,  FOUR  ,7\n",
                    {" 1 TWO, 2-35 FOUR|", "-35", " 1"}},
        ProgramCase{"DefFn",
                    "10 DEF FNS(X)=X*X+1\n20 DEF FNT(X)=FNS(X)*2\n30 X=5:PRINT FNS(3);FNT(1);X\n",
                    {" 10  4  5"}},
        ProgramCase{"ArraysOfSeveralDimensions",
                    "10 DIM A(2,3),B$(4)\n20 FOR I=0 TO 2:FOR J=0 TO 3:A(I,J)=I*10+J:NEXT J,I\n"
                    "30 PRINT A(2,3);A(1,2);A(0,0)\n40 B$(4)=\"END\":B$(0)=\"BEG\":PRINT B$(0);B$(4)\n"
                    "50 C(10)=5:PRINT C(10);C(0)\n60 Q=1:A(Q,Q)=A(Q,Q)+NV1\n70 PRINT A(1,1)\n",
                    {" 23  12  0", "BEGEND", " 5  0", " 11"}},
        ProgramCase{"NamesUseTwoCharacters",
                    "10 SPEED=5:SP=7:PRINT SPEED\n20 A1=1:A2=2:PRINT A1;A2\n30 DOGS$=\"X\":PRINT DO$\n",
                    {" 7", " 1  2", "X"}},
        ProgramCase{"IntegerVariablesAreTheirOwnAndWhole",
                    "10 A%=2.7:A=5:B%=-2.5:PRINT A%;A;B%\n20 DIM C%(2):C%(1)=7.9:PRINT C%(1);C%(0)\n"
                    "30 A1%=1:A1=2:PRINT A1%;A1\n40 X%=40000\n",
                    {" 2  5 -3", " 7  0", " 1  2", "?FC ERROR IN 40"}},
        ProgramCase{"StopAndEnd", "10 PRINT \"A\"\n20 STOP\n30 PRINT \"B\"\n", {"A", "Break in 20"}},
        ProgramCase{"RemAndQuote",
                    "10 REM PRINT \"NO\"\n20 PRINT \"A\": REM : PRINT \"NO\"\n30 PRINT \"B\" ' PRINT \"NO\"\n",
                    {"A", "B"}}),
    [](const testing::TestParamInfo<ProgramCase>& info) { return std::string(info.param.name); });

// Small whole programs with results that can be worked out by hand. The first row of primes is
// exactly full: four numbers of 3 columns and seven of 4 make 40, so 37 starts the next row. The
// sine plot cuts its column to a whole number: for X=.7, 20+15*SIN(X) is 29.66 and the star stands
// after 29 blanks. The guessing game needs at most 7 halvings for 100 numbers. The lander burns
// its last fuel at step 15 with V=2.5; seven more steps of 1.5 give V=13 at step 22.
INSTANTIATE_TEST_SUITE_P(
    Classics, Programs,
    testing::Values(
        ProgramCase{"PrimeSieve",
                    "10 N=60:DIM F(N)\n20 FOR I=2 TO N\n30 IF F(I) THEN 70\n40 PRINT I;\n"
                    "50 IF I*I>N THEN 70\n60 FOR J=I*I TO N STEP I:F(J)=1:NEXT J\n70 NEXT I\n",
                    {" 2  3  5  7  11  13  17  19  23  29  31", " 37  41  43  47  53  59"}},
        ProgramCase{"WordGame",
                    "10 DIM W$(3)\n20 FOR I=1 TO 3:READ W$(I):NEXT\n30 FOR I=1 TO 3:R$=\"\"\n"
                    "40 FOR J=LEN(W$(I)) TO 1 STEP -1:R$=R$+MID$(W$(I),J,1):NEXT J\n"
                    "50 PRINT W$(I);\" \";R$;\" \";LEFT$(W$(I),1)+RIGHT$(W$(I),1)\n60 NEXT I\n"
                    "70 DATA LEVEL,BASIC,ZX\n",
                    {"LEVEL LEVEL LL", "BASIC CISAB BC", "ZX XZ ZX"}},
        ProgramCase{"SineWavePlot",
                    "10 FOR X=0 TO 6.3 STEP .7\n20 PRINT TAB(20+15*SIN(X));\"*\"\n30 NEXT X\n40 PRINT X\n",
                    {"                    *", "                             *", "                                  *", "                                *", "                         *", "              *", "      *", "     *", "          *", "                    *", " 7"}},
        ProgramCase{"NumberGuessingWithAFixedSeed",
                    "10 X=RND(-7):S=INT(RND(1)*100)+1\n20 X=RND(-7):T=INT(RND(1)*100)+1\n"
                    "30 L=1:H=100:N=0\n40 G=INT((L+H)/2):N=N+1\n50 IF G<S THEN L=G+1:GOTO 40\n"
                    "60 IF G>S THEN H=G-1:GOTO 40\n70 PRINT S=T;N<=7;G=S\n",
                    {"-1 -1 -1"}},
        ProgramCase{"LunarLanderSteps",
                    "10 H=100:V=0:F=8\n20 FOR T=1 TO 40\n30 B=0:IF F>0 AND V>3 THEN B=1:F=F-1\n"
                    "40 V=V+1.5-B*2.5:H=H-V\n50 IF H<=0 THEN 70\n60 NEXT T\n"
                    "70 PRINT \"LANDED AT T=\";T;\"V=\";V;\"F=\";F\n",
                    {"LANDED AT T= 22 V= 13 F= 0"}}),
    [](const testing::TestParamInfo<ProgramCase>& info) { return std::string(info.param.name); });

// Keywords are found even when nothing separates them from names, and ? is stored as PRINT. Only
// text in quotes and after REM keeps its small letters. The lines are typed out of order to show
// that the store sorts them, and the bare 15 deletes the line typed just before it.
TEST_F(BasicRun, LinesAreListedAsTypedWithKeywordsInCapitals) {
    HeadlessResult r = TypeFile(
        "30 print \"low case\";a\n10 fori=1to9:? i;:nexti\n20 IFX=ATHENGOSUB100ELSE 30\n"
        "40 a$=\"x\":rem keep this \\ text\n15 REM GONE\n15\nLIST\n");
    ASSERT_EQ(r.status, 0) << Screen(r);
    std::vector<std::string> out = After(r, "LIST");
    std::vector<std::string> expected = {"10 FORI=1TO9:PRINT I;:NEXTI", "20 IFX=ATHENGOSUB100ELSE 30",
                                         "30 PRINT \"low case\";A", "40 A$=\"x\":REM keep this \\ text"};
    EXPECT_EQ(out, expected) << Screen(r);
}

// Both ends of a range belong to it, an open start means from the first line, and a single number
// lists that line alone. Each LIST is typed with a different argument so that its own rows can be
// found by the command text.
TEST_F(BasicRun, ListTakesARange) {
    HeadlessResult r = TypeFile("10 A=1\n20 A=2\n30 A=3\n40 A=4\nLIST 20-30\nLIST -10\nLIST 40\n");
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(After(r, "LIST 20-30"), (std::vector<std::string>{"20 A=2", "30 A=3"}));
    EXPECT_EQ(After(r, "LIST -10"), (std::vector<std::string>{"10 A=1"}));
    EXPECT_EQ(After(r, "LIST 40"), (std::vector<std::string>{"40 A=4"}));
}

// The typed line has 249 characters: 10 up to the first quote, 200 letters, 7 for the LEN call, 30
// X and 2 to close. That is more than six screen rows of 40, and all of it must reach the line
// store as one line.
TEST_F(BasicRun, ALongLogicalLineIsStoredWhole) {
    std::string line = "10 PRINT \"";
    for (int i = 0; i < 20; ++i) line += "ABCDEFGHIJ";
    line += "\";LEN(\"";
    line += std::string(30, 'X');
    line += "\")";
    HeadlessResult r = TypeFile(line + "\nRUN\n");
    ASSERT_EQ(r.status, 0) << Screen(r);
    std::vector<std::string> out = After(r, "RUN");
    // The 200 letters fill five rows, so the rows are joined again before comparing; the test then
    // depends on the text alone and not on where the screen breaks it.
    std::string joined;
    for (const std::string& row : out) joined += row;
    std::string expected;
    for (int i = 0; i < 20; ++i) expected += "ABCDEFGHIJ";
    EXPECT_EQ(joined, expected + " 30") << Screen(r);
}

// The program prints A before setting it to 5, so a value left over from an earlier run would show
// as 5 and not 0. NEW has to drop both the lines, which leaves LIST nothing to show, and the
// variables.
TEST_F(BasicRun, NewForgetsTheProgramAndRunStartsFresh) {
    HeadlessResult r = TypeFile("10 PRINT A:A=5\nRUN\nRUN\nNEW\nLIST\nPRINT A\n");
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(After(r, "RUN"), (std::vector<std::string>{" 0"}));
    EXPECT_TRUE(After(r, "LIST").empty());
    EXPECT_EQ(After(r, "PRINT A"), (std::vector<std::string>{" 0"}));
}

TEST_F(BasicRun, InputAsksAgainUntilTheAnswerFits) {
    HeadlessResult r = TypeFile("10 INPUT \"NAME\";N$\n20 INPUT A,B\n30 INPUT \"C\",C\n40 PRINT N$;A+B;C\n"
                                "RUN\nJO, JR\n1,X\n3\n4\n9\n");
    ASSERT_EQ(r.status, 0) << Screen(r);
    std::vector<std::string> expected = {"NAME? JO, JR", "?Extra ignored", "? 1,X", "?Redo from start",
                                         "? 3", "?? 4", "C9", "JO 7  9"};
    EXPECT_EQ(After(r, "RUN"), expected) << Screen(r);
}

struct PromptCase {
    const char* name;
    const char* before;  // lines printed before the INPUT
};

class WrappedPrompt : public BasicRun, public testing::WithParamInterface<PromptCase> {};

// The prompt has 41 characters, one more than a row, so it wraps and the answer starts on the row
// below its beginning. An INPUT that read back the screen row would take the end of the prompt
// into A$; the brackets show exactly what was taken.
TEST_P(WrappedPrompt, InputTakesOnlyTheAnswerAfterThePrompt) {
    HeadlessResult r = TypeFile(std::string("10 ") + GetParam().before +
                                "\n20 INPUT \"A PROMPT THAT IS LONGER THAN A SCREEN ROW\";A$\n"
                                "30 PRINT \"[\";A$;\"]\"\nRUN\nYES IT IS\n");
    ASSERT_EQ(r.status, 0) << Screen(r);
    ASSERT_GE(r.rows.size(), 3u);
    // The rows are counted from the bottom because thirty printed lines can push the typed RUN off
    // the screen. After the blank rows are skipped, the last one must be Ok and the one above it
    // the program's output.
    int last = static_cast<int>(r.rows.size()) - 1;
    while (last > 0 && Trim(r.rows[last]).empty()) --last;
    EXPECT_EQ(Trim(r.rows[last]), "Ok") << Screen(r);
    EXPECT_EQ(Trim(r.rows[last - 1]), "[YES IT IS]") << Screen(r);
}

INSTANTIATE_TEST_SUITE_P(Screens, WrappedPrompt,
                         testing::Values(PromptCase{"OnAFreshScreen", "REM"},
                                         PromptCase{"WhenTheScreenScrolls", "FOR I=1 TO 30:PRINT I:NEXT"}),
                         [](const testing::TestParamInfo<PromptCase>& info) { return std::string(info.param.name); });

// The keys are given as command options, each with the picture at which it is pressed after the @.
struct BreakCase {
    const char* name;
    const char* keys;  // pressed while the loop runs
};

class Breaks : public BasicRun, public testing::WithParamInterface<BreakCase> {};

TEST_P(Breaks, StopTheProgramInsideItsLoopAndContGoesOn) {
    HeadlessResult r = RunBasic("--type '" + Start() +
                                "10 FOR I=1 TO 3000:NEXT:PRINT \"END\";I\\rRUN\\rPRINT I<3000\\rCONT\\r' " +
                                GetParam().keys + " --frames 200");
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(After(r, "RUN"), (std::vector<std::string>{"Break in 10"})) << Screen(r);
    EXPECT_EQ(After(r, "PRINT I<3000"), (std::vector<std::string>{"-1"})) << Screen(r);
    EXPECT_EQ(After(r, "CONT"), (std::vector<std::string>{"END 3001"})) << Screen(r);
}

// CTRL goes down one picture ahead of C so that the two are taken together; DELTA breaks on its
// own.
INSTANTIATE_TEST_SUITE_P(Keys, Breaks,
                         testing::Values(BreakCase{"ControlC", "--key CTRL@40 --key C@41"},
                                         BreakCase{"Delta", "--key DELTA@40"}),
                         [](const testing::TestParamInfo<BreakCase>& info) { return std::string(info.param.name); });

TEST_F(BasicRun, WaitEndsWhenThePortMatchesOrOnBreak) {
    HeadlessResult r = RunBasic("--type '" + Start() +
                                "WAIT 128,255:PRINT \"PASSED\"\\r10 WAIT 128,0\\r20 PRINT \"AFTER\"\\rRUN\\rCONT\\r' "
                                "--key CTRL@40 --key C@41 --frames 100");
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(After(r, "WAIT 128,255:PRINT \"PASSED\""), (std::vector<std::string>{"PASSED"})) << Screen(r);
    EXPECT_EQ(After(r, "RUN"), (std::vector<std::string>{"Break in 10"})) << Screen(r);
    EXPECT_EQ(After(r, "CONT"), (std::vector<std::string>{"AFTER"})) << Screen(r);
}

TEST_F(BasicRun, EditingTheProgramForbidsCont) {
    HeadlessResult r = TypeFile("10 STOP\n20 PRINT \"X\"\nRUN\n30 REM\nCONT\n");
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(After(r, "CONT"), (std::vector<std::string>{"?CN ERROR"}));
}

// Two separate runs share only the tape file, so the program listed in the second can have come
// only from the tape. The first run needs --tape-writable to record; the second merely reads.
TEST_F(BasicRun, CsaveThenCloadBringsTheProgramBack) {
    Write(dir / "tape.k7", "");
    HeadlessResult saved = TypeFile("10 PRINT \"SAVED\";2*3\n20 A$=\"Q\"\nCSAVE \"PRG\"\n",
                                    "--tape tape.k7 --tape-writable");
    ASSERT_EQ(saved.status, 0) << Screen(saved);
    std::string tape = Read(dir / "tape.k7");
    // The size is asserted before the bytes at 10 to 14 are looked at.
    ASSERT_GT(tape.size(), 42u);
    EXPECT_EQ(static_cast<uint8_t>(tape[10]), 0x20);  // the type byte of a BASIC program
    // The zero that ends the name is added as a character of its own, because a string built from
    // a literal stops at the first zero and would leave it out of the comparison.
    EXPECT_EQ(tape.substr(11, 4), std::string("PRG") + '\0');
    HeadlessResult loaded = TypeFile("CLOAD \"PRG\"\nLIST\nRUN\n", "--tape tape.k7");
    ASSERT_EQ(loaded.status, 0) << Screen(loaded);
    EXPECT_EQ(After(loaded, "LIST"), (std::vector<std::string>{"10 PRINT \"SAVED\";2*3", "20 A$=\"Q\""}));
    EXPECT_EQ(After(loaded, "RUN"), (std::vector<std::string>{"SAVED 6"}));
}

// The tape is protected simply by leaving out --tape-writable. The error must return to BASIC,
// which still answers the next PRINT, and the file must stay as empty as it was made.
TEST_F(BasicRun, CsaveOnAWriteProtectedTapeReportsAnError) {
    Write(dir / "tape.k7", "");
    HeadlessResult r = TypeFile("10 PRINT 1\nCSAVE \"PRG\"\nPRINT 2\n", "--tape tape.k7");
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(After(r, "CSAVE \"PRG\""), (std::vector<std::string>{"?IO ERROR"})) << Screen(r);
    EXPECT_EQ(After(r, "PRINT 2"), (std::vector<std::string>{" 2"})) << Screen(r);  // BASIC goes on
    EXPECT_EQ(Read(dir / "tape.k7"), "");
}

// With no tape given, CLOAD has to end with an error by itself; if it waited for data, no row
// would follow the command.
TEST_F(BasicRun, CloadWithoutATapeReportsAnError) {
    HeadlessResult r = TypeFile("CLOAD \"NONE\"\n");
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(After(r, "CLOAD \"NONE\""), (std::vector<std::string>{"?IO ERROR"}));
}

// The comma moves to the next zone of 10 columns: A and the number with its two blanks fill
// columns 0 to 3, and B is printed at column 10. LLIST goes to the same file, right after it.
TEST_F(BasicRun, LprintAndLlistReachThePrinterFile) {
    HeadlessResult r = TypeFile("10 PRINT 1\nLPRINT \"A\";1+1,\"B\"\nLLIST\n", "--printer printer.txt");
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(Read(dir / "printer.txt"), "A 2       B\n10 PRINT 1\n");
}

// Each round joins A$ from 1 to 8 letters, which asks for 1+2+...+8=36 bytes if every join makes a
// new string, or 5400 over 150 rounds, before B$ is counted. The twenty strings in K$ are made
// first and must survive every collection: their values add up to 210. The long loops are why the
// run gets 600 pictures.
TEST_F(BasicRun, StringSpaceIsCollectedUnderPressure) {
    HeadlessResult run = TypeFile(
        "10 DIM K$(20):FOR I=1 TO 20:K$(I)=STR$(I):NEXT\n20 FOR I=1 TO 150\n"
        "30 A$=\"\":FOR J=1 TO 8:A$=A$+CHR$(64+J):NEXT\n40 B$=A$+A$+A$+STR$(I)\n50 NEXT\n"
        "60 S=0:FOR I=1 TO 20:S=S+VAL(K$(I)):NEXT\n70 PRINT B$;S\nRUN\n",
        "", 600);
    ASSERT_EQ(run.status, 0) << Screen(run);
    EXPECT_EQ(After(run, "RUN"), (std::vector<std::string>{"ABCDEFGHABCDEFGHABCDEFGH 150 210"})) << Screen(run);
}

// FRE of a string gives the room left for strings. Joining "AB" and "C" uses 3 bytes, so 2997
// remain; the joined text alone counts. A plain CLEAR gives these bytes back but keeps the size of
// 3000 set before.
TEST_F(BasicRun, ClearSetsTheStringSpace) {
    HeadlessResult r = TypeFile("CLEAR 3000:PRINT FRE(\"\")\nA$=\"AB\"+\"C\":PRINT FRE(\"\")\nCLEAR:PRINT FRE(\"\")\n");
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(After(r, "CLEAR 3000:PRINT FRE(\"\")"), (std::vector<std::string>{" 3000"}));
    EXPECT_EQ(After(r, "A$=\"AB\"+\"C\":PRINT FRE(\"\")"), (std::vector<std::string>{" 2997"}));
    EXPECT_EQ(After(r, "CLEAR:PRINT FRE(\"\")"), (std::vector<std::string>{" 3000"}));
}

struct MemoryCase {
    const char* ram;
    int free;  // FRE(0) with no program
};

class Memory : public BasicRun, public testing::WithParamInterface<MemoryCase> {};

// PRINT FRE(0) is typed twice, so the command text cannot tell the two answers apart; they are
// picked out instead as the rows made only of digits and blanks. Between them one line is stored,
// which costs 2 bytes of link, 2 of line number, 3 of text and 1 for the end.
TEST_P(Memory, FreeBytesFollowTheRamSize) {
    const MemoryCase& c = GetParam();
    HeadlessResult r = TypeFile("PRINT FRE(0)\n10 A=1\nPRINT FRE(0)\n", std::string("--ram ") + c.ram);
    ASSERT_EQ(r.status, 0) << Screen(r);
    std::vector<std::string> rows;
    for (const std::string& row : r.rows)
        if (row.find_first_not_of(" 0123456789") == std::string::npos && !row.empty()) rows.push_back(row);
    ASSERT_EQ(rows.size(), 2u) << Screen(r);
    EXPECT_EQ(std::stoi(rows[0]), c.free);
    EXPECT_EQ(std::stoi(rows[0]) - std::stoi(rows[1]), 8);  // link, number, A = 1, end of line
}

// The two figures differ by 32768, exactly the added 32K, so what BASIC keeps for itself is the
// same with either size. A change to its fixed memory use must alter both numbers alike.
INSTANTIATE_TEST_SUITE_P(Sizes, Memory,
                         testing::Values(MemoryCase{"16", 12474}, MemoryCase{"48", 45242}),
                         [](const testing::TestParamInfo<MemoryCase>& info) {
                             return std::string(info.param.ram) + "K";
                         });

TEST_F(BasicRun, RndRepeatsAfterTheSameSeedAndStaysBelowOne) {
    HeadlessResult r = TypeFile(
        "10 X=RND(-3):A=RND(1):B=RND(1):C=RND(0)\n20 X=RND(-3):PRINT A=RND(1);B=RND(1);C=B;A<>B\n"
        "30 M=1:N=0:FOR I=1 TO 200:R=RND(1):IF R<M THEN M=R\n40 IF R>N THEN N=R\n50 NEXT:PRINT M>0;N<1;N-M>.9\nRUN\n",
        "", 300);
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(After(r, "RUN"), (std::vector<std::string>{"-1 -1 -1 -1", "-1 -1 -1"})) << Screen(r);
}

}  // namespace

namespace {

// Zones stay 10 columns wide, so eight of them fill the 80 columns, the eighth value starting at
// column 70, and the ninth value begins a new row.
TEST_F(BasicRun, Screen80SpreadsTheZonesOverEightyColumns) {
    HeadlessResult r = Type({"SCREEN 80", "PRINT 1,2,3,4,5,6,7,8,9"});
    ASSERT_EQ(r.status, 0) << Screen(r);
    std::vector<std::string> out = After(r, "PRINT 1,2,3,4,5,6,7,8,9");
    std::vector<std::string> expected = {" 1         2         3         4         5         6         7         8",
                                         " 9"};
    EXPECT_EQ(out, expected) << Screen(r);
}

// The column comes first and both numbers count from zero: CURSOR 5,20 puts five blanks before AT
// in rows[20]. AT ends at column 7, which is what POS reports. The leading blanks are part of the
// comparison.
TEST_F(BasicRun, CursorPlacesTheNextOutputAndPosCountsFromZero) {
    HeadlessResult r = Type({"CLS:CURSOR 5,20:PRINT \"AT\";:PRINT POS(0)"});
    ASSERT_EQ(r.status, 0) << Screen(r);
    ASSERT_GT(r.rows.size(), 20u);
    EXPECT_EQ(Trim(r.rows[20]), "     AT 7") << Screen(r);
}

TEST_F(BasicRun, SoundReachesTheSpeakerAndColoursAreAccepted) {
    HeadlessResult quiet = Type({"INK 3:PAPER 1:PRINT \"C\":INK 7:PAPER 0"}, "--audio quiet.wav", 60);
    HeadlessResult tone = Type({"SOUND 200,25"}, "--audio tone.wav", 60);
    ASSERT_EQ(quiet.status, 0) << Screen(quiet);
    ASSERT_EQ(tone.status, 0) << Screen(tone);
    EXPECT_EQ(After(quiet, "INK 3:PAPER 1:PRINT \"C\":INK 7:PAPER 0"), (std::vector<std::string>{"C"}));
    // Counts the different byte values behind the 44-byte header of a plain WAV file. Silence
    // holds one level and gives 1, a tone gives more; a file without samples gives 0, so the quiet
    // check also proves that sound was recorded.
    auto levels = [](const std::string& wav) {
        std::vector<bool> seen(256, false);
        int count = 0;
        for (size_t i = 44; i < wav.size(); ++i) {
            unsigned char v = static_cast<unsigned char>(wav[i]);
            if (!seen[v]) seen[v] = true, ++count;
        }
        return count;
    };
    EXPECT_EQ(levels(Read(dir / "quiet.wav")), 1);
    EXPECT_GT(levels(Read(dir / "tone.wav")), 1);
}

// A command typed without a line number, and the single row it must answer with, be it an error or
// a result.
struct MachineErrorCase {
    const char* command;
    const char* shown;
};

class MachineCommands : public BasicRun, public testing::WithParamInterface<MachineErrorCase> {};

TEST_P(MachineCommands, CheckTheirArguments) {
    const MachineErrorCase& c = GetParam();
    HeadlessResult r = Type({c.command});
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(After(r, c.command), (std::vector<std::string>{c.shown})) << Screen(r);
}

// Values just past the end of the range, such as INK 8, give ?FC, while a missing argument gives
// ?SN. The CALL case shows by its PRINT 1 that control comes back from the poked code. No name
// function is given, so the cases are told apart by number.
INSTANTIATE_TEST_SUITE_P(
    Arguments, MachineCommands,
    testing::Values(MachineErrorCase{"SCREEN 60", "?FC ERROR"}, MachineErrorCase{"INK 8", "?FC ERROR"},
                    MachineErrorCase{"PAPER 9", "?FC ERROR"}, MachineErrorCase{"CURSOR 5", "?SN ERROR"},
                    MachineErrorCase{"PRINT STICK(0);STRIG(0);STICK(1)", " 0  0  0"},
                    MachineErrorCase{"A$=INKEY$:PRINT LEN(A$)", " 0"},
                    MachineErrorCase{"POKE 20000,201:CALL 20000:PRINT 1", " 1"},
                    MachineErrorCase{"POKE 20000,77:PRINT PEEK(20000)", " 77"}));

}  // namespace

namespace {

// The key comes only at picture 40, and until then INKEY$ has to give an empty string at once. N>1
// proves this: the loop went round more than once before A arrived.
TEST_F(BasicRun, InkeyGivesAKeyWithoutWaiting) {
    HeadlessResult r = RunBasic("--type '" + Start() +
                                "10 N=N+1:A$=INKEY$:IF A$=\"\" THEN 10\\r20 PRINT \"GOT \";A$;ASC(A$);N>1\\rRUN\\r' "
                                "--key A@40 --frames 100");
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(After(r, "RUN"), (std::vector<std::string>{"GOT A 65 -1"})) << Screen(r);
}

TEST_F(BasicRun, GosubWorksInDirectModeAndReturnLeavesInnerLoops) {
    HeadlessResult r = TypeFile(
        "20 FOR I=1 TO 2:GOSUB 200:NEXT:PRINT \"R\";I;K\n30 END\n100 PRINT \"S\":RETURN\n"
        "200 FOR K=1 TO 5:IF K=2 THEN RETURN\n210 NEXT K\nRUN\nGOSUB 100\n");
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(After(r, "RUN"), (std::vector<std::string>{"R 3  2"}));
    EXPECT_EQ(After(r, "GOSUB 100"), (std::vector<std::string>{"S"}));
}

}  // namespace

namespace {

TEST_F(BasicRun, GotoFindsLinesThatMovedWhenTheProgramWasEdited) {
    HeadlessResult r = TypeFile(
        "10 FOR I=1 TO 3:GOTO 30\n20 PRINT \"OLD\";I:END\n30 NEXT:GOTO 20\nRUN\n"
        "15 REM THIS MOVES LINE 20 AND 30\nRUN 10\n20 PRINT \"NEW\";I:END\nGOTO 10\n");
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(After(r, "RUN"), (std::vector<std::string>{"OLD 4"}));
    EXPECT_EQ(After(r, "RUN 10"), (std::vector<std::string>{"OLD 4"}));
    EXPECT_EQ(After(r, "GOTO 10"), (std::vector<std::string>{"NEW 4"}));
}

}  // namespace
