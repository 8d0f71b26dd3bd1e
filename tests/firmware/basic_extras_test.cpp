// Korvex BASIC: GO TO and GO SUB as two words, the MID$ statement,
// LINE INPUT, and ON ERROR GOTO with RESUME, ERR and ERL.
#include "tests/firmware/basic_run.h"

namespace {

// Types BASIC programs and direct-mode lines into a headless run of the machine and compares the
// screen rows after a typed command with the expected ones. Table rows feed two parameterised
// tests, one for what RUN shows and one for how LIST writes a line back. Separate tests cover what
// a table row cannot hold, such as two runs in a row or direct mode after a program. A failed
// check prints the whole screen, and the exit status is checked before the rows are read.
struct ExtraCase {
    const char* name;
    const char* program;  // lines ended by '\n'; RUN and then `answers` are typed after them
    const char* answers;
    std::vector<std::string> shown;  // rows between RUN and the next "Ok"
};

class Extras : public BasicRun, public testing::WithParamInterface<ExtraCase> {};

TEST_P(Extras, RunAsWritten) {
    const ExtraCase& c = GetParam();
    // The answers come after RUN in the typed text, so the waiting LINE INPUT finds them. The
    // screen echoes them, which is why they also appear among the expected rows.
    HeadlessResult r = TypeFile(std::string(c.program) + "RUN\n" + c.answers, "", 100);
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(After(r, "RUN"), c.shown) << Screen(r);
}

std::string CaseName(const testing::TestParamInfo<ExtraCase>& info) { return info.param.name; }

// Names count by their first two letters, so GO and GOT are one variable: GO=3 and then GOT=4
// print 4 twice, while LINES and LI$ differ by type. In the ON case N=1 prints A without a new
// line and N=2 adds B, giving one row AB.
INSTANTIATE_TEST_SUITE_P(
    GoAsTwoWords, Extras,
    testing::Values(
        ExtraCase{"GoToAndGoSub",
                  "10 GO TO 30\n20 PRINT \"NO\"\n30 GO SUB 100:PRINT \"BACK\"\n40 GO  TO 60\n50 PRINT \"NO\"\n"
                  "60 GOTO 70\n70 GOSUB 100:END\n100 PRINT \"SUB\":RETURN\n",
                  "", {"SUB", "BACK", "SUB"}},
        ExtraCase{"AfterOnAndThen",
                  "10 FOR N=1 TO 2:ON N GO SUB 100,200:NEXT\n20 ON 2 GO TO 30,40\n30 PRINT \"NO\"\n"
                  "40 IF 1 THEN GO TO 60\n50 PRINT \"NO\"\n60 PRINT \"END\":END\n100 PRINT \"A\";:RETURN\n"
                  "200 PRINT \"B\":RETURN\n",
                  "", {"AB", "END"}},
        ExtraCase{"NamesStartingWithGoOrLineStayVariables",
                  "10 GO=3:GOT=4:LINES=5:LI$=\"L\":PRINT GO;GOT;LINES;LI$\n", "", {" 4  4  5 L"}},
        ExtraCase{"GoAloneIsNoStatement", "10 GO 20\n20 END\n", "", {"?SN ERROR IN 10"}}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    MidStatement, Extras,
    testing::Values(
        ExtraCase{"ReplacesInsideTheString", "10 A$=\"HELLO\":MID$(A$,2,3)=\"ipp\":PRINT A$;LEN(A$)\n", "",
                  {"HippO 5"}},
        ExtraCase{"NeverChangesTheLength",
                  "10 A$=\"HELLO\":MID$(A$,4)=\"XYZ\":PRINT A$\n20 A$=\"HELLO\":MID$(A$,1,10)=\"AB\":PRINT A$\n"
                  "30 A$=\"HELLO\":MID$(A$,5)=\"!!\":PRINT A$\n40 A$=\"HELLO\":MID$(A$,2,0)=\"X\":PRINT A$\n"
                  "50 A$=\"HELLO\":MID$(A$,2)=\"\":PRINT A$;LEN(A$)\n60 A$=\"HELLO\":MID$(A$,2,2)=\"WXYZ\":PRINT A$\n",
                  "", {"HELXY", "ABLLO", "HELL!", "HELLO", "HELLO 5", "HWXLO"}},
        ExtraCase{"LeavesOtherStringsAlone",
                  "10 A$=\"ABCDE\":B$=A$:MID$(A$,1)=\"Z\":PRINT A$;\" \";B$\n"
                  "20 C$=A$+\"\":D$=C$:MID$(C$,5)=C$:PRINT C$;\" \";D$;\" \";A$\n",
                  "", {"ZBCDE ABCDE", "ZBCDZ ZBCDE ZBCDE"}},
        ExtraCase{"ArrayElementsAndExpressions",
                  "10 DIM B$(3):B$(2)=\"ABC\":I=1\n20 MID$(B$(I+1),I+1)=CHR$(65+25)+\"Q\":PRINT B$(2);B$(1);\"|\"\n"
                  "30 N$=\"1234\":MID$(N$,LEN(N$)-1,1)=STR$(9):PRINT N$\n",
                  "", {"AZQ|", "12 4"}},
        ExtraCase{"SurvivesStringSpaceCompaction",
                  "10 CLEAR 60:A$=\"0123456789\"\n20 FOR I=1 TO 60:J=J+1:IF J>10 THEN J=1\n"
                  "25 MID$(A$,J,1)=CHR$(65+I-INT(I/26)*26):NEXT\n"
                  "30 PRINT A$;FRE(\"\")>0\n",
                  "", {"ZABCDEFGHI-1"}},
        ExtraCase{"StartOutsideTheString", "10 A$=\"ABC\":MID$(A$,4)=\"X\"\n", "", {"?FC ERROR IN 10"}},
        ExtraCase{"StartZero", "10 A$=\"ABC\":MID$(A$,0)=\"X\"\n", "", {"?FC ERROR IN 10"}},
        ExtraCase{"EmptyTarget", "10 MID$(E$,1)=\"X\"\n", "", {"?FC ERROR IN 10"}},
        ExtraCase{"NumericTarget", "10 MID$(A,1)=\"X\"\n", "", {"?TM ERROR IN 10"}},
        ExtraCase{"NumericValue", "10 A$=\"ABC\":MID$(A$,1)=5\n", "", {"?TM ERROR IN 10"}},
        ExtraCase{"WithoutEquals", "10 A$=\"ABC\":MID$(A$,1)\n", "", {"?SN ERROR IN 10"}}),
    CaseName);

// The variable is checked late: a numeric one gives ?TM after the answer 12 was taken, and a comma
// after the prompt gives ?SN with X already shown. An empty answer is a valid empty string and
// leaves a blank row. Reading B$ must not overwrite the text held by A$.
INSTANTIATE_TEST_SUITE_P(
    LineInput, Extras,
    testing::Values(
        ExtraCase{"TakesCommasQuotesAndSpaces",
                  "10 LINE INPUT A$:PRINT \"[\";A$;\"]\"\n",
                  "  HE SAID \"HI, THERE\" , OK\n", {"  HE SAID \"HI, THERE\" , OK", "[  HE SAID \"HI, THERE\" , OK]"}},
        ExtraCase{"PromptWithoutQuestionMark",
                  "10 LINE INPUT \"NAME: \";N$:PRINT \"[\";N$;\"]\";LEN(N$)\n", "JO, JR\n",
                  {"NAME: JO, JR", "[JO, JR] 6"}},
        ExtraCase{"EmptyAnswerAndArrays",
                  "10 DIM L$(2):FOR I=1 TO 2:LINE INPUT L$(I):NEXT\n20 PRINT \"[\";L$(1);\"|\";L$(2);\"]\"\n",
                  "\nA:B\n", {"", "A:B", "[|A:B]"}},
        ExtraCase{"AnswerOutlivesTheNextLine",
                  "10 LINE INPUT A$:LINE INPUT B$:PRINT A$;\"/\";B$\n", "FIRST\nSECOND\n",
                  {"FIRST", "SECOND", "FIRST/SECOND"}},
        ExtraCase{"NumericVariable", "10 LINE INPUT A\n", "12\n", {"12", "?TM ERROR IN 10"}},
        ExtraCase{"PromptNeedsSemicolon", "10 LINE INPUT \"X\",A$\n", "", {"X", "?SN ERROR IN 10"}},
        ExtraCase{"NotAFunction", "10 PRINT LINE INPUT(2,65)\n", "", {"?SN ERROR IN 10"}}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    ErrorTrapping, Extras,
    testing::Values(
        ExtraCase{"ResumeNextAndResumeLine",
                  "10 ON ERROR GOTO 100\n20 PRINT \"A\";1/0;\"B\"\n30 X=SQR(-1):PRINT \"C\"\n40 PRINT \"NO\"\n"
                  "50 ON ERROR GOTO 0\n60 PRINT 1/0\n100 PRINT \"E\";ERR;ERL\n110 IF ERL=20 THEN RESUME NEXT\n"
                  "120 RESUME 50\n",
                  "", {"AE 11  20", "E 5  30", "?/0 ERROR IN 60"}},
        ExtraCase{"ResumeRunsTheStatementAgain",
                  "10 ON ERROR GOTO 100:D=0\n20 PRINT \"X\";:PRINT 10/D:END\n100 D=D+2:RESUME\n", "", {"X 5"}},
        ExtraCase{"ResumeZeroIsResume", "10 ON ERROR GOTO 100:D=0\n20 PRINT 10/D:END\n100 D=5:RESUME 0\n", "",
                  {" 2"}},
        ExtraCase{"ForAndGosubSurviveTheTrap",
                  "10 ON ERROR GOTO 100\n20 GOSUB 50:PRINT \"BACK\":END\n"
                  "50 FOR I=1 TO 3:PRINT 6/(I-2);:NEXT:RETURN\n100 PRINT \"E\";:RESUME NEXT\n",
                  "", {"-6 E 6 BACK"}},
        ExtraCase{"ErrorInsideTheHandlerStops",
                  "10 ON ERROR GOTO 100\n20 X=1/0\n100 PRINT \"IN\":DIM A(2):DIM A(3)\n", "", {"IN", "?DD ERROR IN 100"}},
        ExtraCase{"OnErrorGotoZeroInTheHandlerStopsWithTheError",
                  "10 ON ERROR GOTO 100\n20 PRINT LEFT$(\"A\",-1)\n100 ON ERROR GOTO 0\n", "", {"?FC ERROR IN 20"}},
        ExtraCase{"MissingHandlerLine", "10 ON ERROR GOTO 500\n20 X=1/0\n", "", {"?UL ERROR IN 20"}},
        ExtraCase{"ResumeWithoutError", "10 RESUME\n", "", {"?RW ERROR IN 10"}},
        ExtraCase{"ResumeNextOnTheLastStatementOfALine",
                  "10 ON ERROR GOTO 100\n20 PRINT \"A\";:X=1/0\n30 PRINT \"B\":END\n100 RESUME NEXT\n", "",
                  {"AB"}},
        ExtraCase{"ResumeNextSkipsQuotesAndARemark",
                  "10 ON ERROR GOTO 100\n20 PRINT LEN(\"A:B\")/0 ' NOTE: PRINT \"NO\"\n"
                  "30 X=1/0:PRINT \"C\";: REM PRINT \"NO\"\n40 PRINT \"D\":END\n100 PRINT \"E\";:RESUME NEXT\n",
                  "", {"EECD"}},
        ExtraCase{"ErrAndErlBeforeAnyError",
                  "10 PRINT ERR;ERL\n20 ON ERROR GOTO 40\n30 GOTO 70\n40 PRINT ERR;ERL:END\n", "",
                  {" 0  0", " 8  30"}},
        ExtraCase{"ErrIsNoVariable", "10 ERR=1\n", "", {"?SN ERROR IN 10"}}),
    CaseName);

// The trap works only while a program runs; RUN starts without it and
// with ERR and ERL back at 0.
TEST_F(BasicRun, RunForgetsTheTrapAndTheLastError) {
    HeadlessResult r = TypeFile("10 PRINT ERR;ERL\n20 ON ERROR GOTO 40\n30 X=1/0\n40 PRINT ERR;ERL\n"
                                "RUN\nRUN\nPRINT 1/0\nPRINT ERR;ERL\n");
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(After(r, "RUN"), (std::vector<std::string>{" 0  0", " 11  30"})) << Screen(r);
    EXPECT_EQ(After(r, "PRINT 1/0"), (std::vector<std::string>{"?/0 ERROR"})) << Screen(r);
    EXPECT_EQ(After(r, "PRINT ERR;ERL"), (std::vector<std::string>{" 11  30"})) << Screen(r);
}

struct ListCase {
    const char* name;
    const char* typed;
    const char* listed;
};

class ExtraListing : public BasicRun, public testing::WithParamInterface<ListCase> {};

// GO TO and GO SUB are stored as GOTO and GOSUB and listed that way.
TEST_P(ExtraListing, ShowsTheNormalForm) {
    const ListCase& c = GetParam();
    // The typed line carries a number and is therefore stored, not executed; LIST then rebuilds it
    // from the stored form.
    HeadlessResult r = TypeFile(std::string(c.typed) + "\nLIST\n");
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(After(r, "LIST"), (std::vector<std::string>{c.listed})) << Screen(r);
}

// Capitals and joined words apply outside quotes: the last case keeps "go to" as typed while mid$
// and a$ change.
INSTANTIATE_TEST_SUITE_P(
    Lines, ExtraListing,
    testing::Values(ListCase{"GoTo", "10 GO TO 10", "10 GOTO 10"}, ListCase{"GoSub", "10 go   sub 10", "10 GOSUB 10"},
                    ListCase{"OnGo", "10 ON X GO TO 1,2", "10 ON X GOTO 1,2"},
                    ListCase{"LineInput", "10 line input \"A\";A$", "10 LINE INPUT \"A\";A$"},
                    ListCase{"OnError", "10 on error go to 100:resume next", "10 ON ERROR GOTO 100:RESUME NEXT"},
                    ListCase{"MidStatement", "10 mid$(a$,2)=\"go to\"", "10 MID$(A$,2)=\"go to\""}),
    [](const testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

// The program's own text is never changed by MID$ on a string taken from it.
TEST_F(BasicRun, MidStatementLeavesTheProgramTextAlone) {
    // The second RUN and the LIST would expose a write into the literal: the listing would then
    // read HULLO instead of HELLO.
    HeadlessResult r = TypeFile("10 A$=\"HELLO\":MID$(A$,2)=\"U\":PRINT A$\nRUN\nRUN\nLIST\n");
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(After(r, "RUN"), (std::vector<std::string>{"HULLO"})) << Screen(r);
    EXPECT_EQ(After(r, "LIST"), (std::vector<std::string>{"10 A$=\"HELLO\":MID$(A$,2)=\"U\":PRINT A$"})) << Screen(r);
}

TEST_F(BasicRun, MidStatementAndLineInputInDirectMode) {
    HeadlessResult r = TypeFile("A$=\"ABCDEF\":MID$(A$,3,2)=\"xy\":PRINT A$\nLINE INPUT \"? \";B$:PRINT B$+B$\nO,K\n");
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(After(r, "A$=\"ABCDEF\":MID$(A$,3,2)=\"xy\":PRINT A$"), (std::vector<std::string>{"ABxyEF"})) << Screen(r);
    // The prompt and the echoed answer share one row, so that whole row is the text to search for.
    EXPECT_EQ(After(r, "? O,K"), (std::vector<std::string>{"O,KO,K"})) << Screen(r);
}

}  // namespace
