/*
 * Checks the reader that turns assembler symbol text into a table of 16-bit labels, and the
 * lookups on that table. Text goes through ParseSymbols, or from disk through LoadSymbolFile, and
 * the result carries the label count, the error total and a capped list of errors with line
 * numbers. One bad line keeps all labels of its text out of the table, and the old ones stay.
 * SymbolAt then searches by address and SymbolValue by name.
 */
#include "core/debugger/symbols.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Passes the size along, so a NUL byte inside the text reaches the parser instead of ending it.
SymbolReadResult Parse(const std::string& text, SymbolTable& table) {
    return ParseSymbols(text.data(), text.size(), table);
}

class Symbols : public testing::Test {
protected:
    SymbolTable symbols;  // the labels in force
};

TEST_F(Symbols, ReadsWhatPasmoWrites) {
    // pasmo's symbol table: name, two tabs, EQU, a hex value with an H suffix.
    const std::string text = "VAL\t\tEQU 01234H\n_x.y\t\tEQU 00005H\nloop\t\tEQU 04002H\nstart\t\tEQU 04000H\n";
    SymbolTable table;
    SymbolReadResult r = Parse(text, table);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.count, 4);
    EXPECT_EQ(r.errorCount, 0);
    ASSERT_EQ(table.symbols.size(), 4u);
    // Sorted by value.
    EXPECT_EQ(table.symbols[0].name, "_x.y");
    EXPECT_EQ(table.symbols[1].name, "VAL");
    EXPECT_EQ(table.symbols[2].name, "start");
    EXPECT_EQ(table.symbols[3].name, "loop");
    EXPECT_EQ(table.symbols[3].value, 0x4002);
}

TEST_F(Symbols, ValueForms) {
    struct Case {
        const char* line;
        int value;  // -1: the line is an error
    };
    // Hex takes an H suffix or a 0x, $ or # prefix, binary a B suffix or a % prefix, and plain
    // digits are decimal. A hex number with the suffix has to start with a digit, so FFFFH fails
    // where 0ffffh passes. Values end at 65535, and a name can't start with a digit or take two
    // colons.
    const Case cases[] = {
        {"a EQU 04000H", 0x4000},   {"a equ 0ffffh", 0xFFFF},    {"a: equ 0x4000", 0x4000},
        {"a: EQU $C000", 0xC000},   {"a EQU #1F", 0x1F},         {"a EQU 16384", 16384},
        {"a EQU %101", 5},          {"a EQU 101B", 5},           {"a EQU 0", 0},
        {"  a  EQU  7  ; note", 7}, {"a:\tequ\t12h\r", 0x12},    {"a EqU 65535", 0xFFFF},
        {"a EQU 10000H", -1},       {"a EQU 65536", -1},         {"a EQU FFFFH", -1},
        {"a EQU 12G", -1},          {"a EQU 0x", -1},            {"a EQU", -1},
        {"a EQU 12 34", -1},        {"a EQUAL 5", -1},           {"a = 5", -1},
        {"1a EQU 5", -1},           {"a:: EQU 5", -1},           {"a EQU %102", -1},
        {"a EQU $", -1},            {"EQU 5", -1},
    };
    for (const Case& c : cases) {
        SymbolTable table;
        SymbolReadResult r = Parse(c.line, table);
        if (c.value < 0) {
            EXPECT_FALSE(r.ok) << c.line;
            ASSERT_EQ(r.errors.size(), 1u) << c.line;
            EXPECT_EQ(r.errors[0].line, 1) << c.line;
            EXPECT_FALSE(r.errors[0].message.empty());
        } else {
            EXPECT_TRUE(r.ok) << c.line;
            ASSERT_EQ(table.symbols.size(), 1u) << c.line;
            EXPECT_EQ(table.symbols[0].value, c.value) << c.line;
            EXPECT_EQ(table.symbols[0].name, "a") << c.line;
        }
    }
}

TEST_F(Symbols, ErrorsCarryLineNumbersAndLeaveTheTableAlone) {
    SymbolTable table;
    ASSERT_TRUE(Parse("old EQU 1\n", table).ok);
    // The comment and the blank line count towards the line numbers, so the errors are on 4, where
    // EQ is no keyword, and 6, where 99999 is over 65535.
    const std::string text =
        "; made by hand\n"
        "\n"
        "good EQU 4000h\n"
        "bad EQ 4000h\n"
        "good2: equ 5\r\n"
        "worse EQU 99999\n";
    SymbolReadResult r = Parse(text, table);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errorCount, 2);
    ASSERT_EQ(r.errors.size(), 2u);
    EXPECT_EQ(r.errors[0].line, 4);
    EXPECT_EQ(r.errors[1].line, 6);
    ASSERT_EQ(table.symbols.size(), 1u);
    EXPECT_EQ(table.symbols[0].name, "old");
}

TEST_F(Symbols, HostileTextIsReportedNotTrusted) {
    std::string text;
    for (int k = 0; k < 200; ++k) text += std::string("\x01\xff garbage", 10) + '\n';
    // The explicit length 15 keeps the NUL and the text after it. The line counts as one error,
    // the 201st, instead of being read as x EQU 5.
    text += std::string("x EQU 5\0 EQU 6\n", 15);
    SymbolTable table;
    SymbolReadResult r = Parse(text, table);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errorCount, 201);
    EXPECT_EQ(r.errors.size(), static_cast<size_t>(kMaxSymbolErrors));
    EXPECT_TRUE(table.symbols.empty());
    // A text without a final newline still has its last line read.
    EXPECT_TRUE(Parse("a EQU 1\nb EQU 2", table).ok);
    EXPECT_EQ(table.symbols.size(), 2u);
    EXPECT_TRUE(ParseSymbols(nullptr, 0, table).ok);
}

TEST_F(Symbols, LookupByAddressAndName) {
    const std::string text = "second EQU 4000h\nfirst EQU 4000h\nother EQU 0\n";
    ASSERT_TRUE(Parse(text, symbols).ok);
    // Two names for one address: the first of the file wins.
    EXPECT_STREQ(SymbolAt(symbols, 0x4000), "second");
    EXPECT_STREQ(SymbolAt(symbols, 0x0000), "other");
    EXPECT_EQ(SymbolAt(symbols, 0x4001), nullptr);
    // The name that loses the address lookup still has its value. Names match by exact case, and
    // -1 can't be mistaken for a label, whose value is 0 to 65535.
    EXPECT_EQ(SymbolValue(symbols, "first"), 0x4000);
    EXPECT_EQ(SymbolValue(symbols, "FIRST"), -1);
    EXPECT_EQ(SymbolValue(symbols, nullptr), -1);
    ClearSymbols(symbols);
    EXPECT_EQ(SymbolAt(symbols, 0x4000), nullptr);
}

TEST_F(Symbols, LoadFromFile) {
    std::string path = std::string(KORVEX_BINARY_DIR) + "/debugger_symbols.sym";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("start\t\tEQU 04000H\nloop\t\tEQU 04003H\n", f);
    std::fclose(f);
    SymbolReadResult r = LoadSymbolFile(symbols, path.c_str());
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.count, 2);
    EXPECT_STREQ(SymbolAt(symbols, 0x4003), "loop");
    std::remove(path.c_str());

    SymbolReadResult missing = LoadSymbolFile(symbols, path.c_str());
    EXPECT_FALSE(missing.ok);
    ASSERT_EQ(missing.errors.size(), 1u);
    EXPECT_EQ(missing.errors[0].line, 0);
    // The table in force stays.
    EXPECT_STREQ(SymbolAt(symbols, 0x4003), "loop");
}

}  // namespace
