// The runner's own parsers: typed-text escapes, addresses, option checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headless/options.h"

TEST(TypedText, EscapesBecomeTheirBytes) {
    struct Case {
        const char* argument;
        // A std::string rather than a C string, so an expected value can hold a zero byte:
        // "\x00end" must give four bytes, and the explicit length 4 keeps them.
        std::string bytes;
    };
    const Case cases[] = {
        {"PRINT 1\\r", "PRINT 1\r"},
        {"A\\nB\\tC", "A\nB\tC"},
        {"back\\\\slash", "back\\slash"},
        {"\\x41\\x4a\\x4A", "AJJ"},
        {"\\x7", "\x07"},            // one digit is enough
        {"\\x414", "A4"},           // at most two digits
        {"\\x00end", std::string("\0end", 4)},
        {"\\xE9t\xC3\xA9", "\xE9t\xC3\xA9"},  // raw bytes and UTF-8 kept as given
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string out, error;
        ASSERT_TRUE(DecodeTypedText(c.argument, out, error)) << c.argument << ": " << error;
        EXPECT_EQ(out, c.bytes) << c.argument;
    }
}

TEST(TypedText, BadEscapesAreRefused) {
    // In order: an unknown letter, a backslash with nothing after it, \x without a digit, \x
    // before a non-hex character, and a capital R, since \r is accepted only in lower case.
    for (const char* argument : {"\\q", "abc\\", "\\x", "\\xg1", "\\R"}) {
        std::string out, error;
        EXPECT_FALSE(DecodeTypedText(argument, out, error)) << argument;
        EXPECT_FALSE(error.empty()) << argument;
    }
}

TEST(Address, HexInTheUsualSpellings) {
    struct Case {
        const char* text;
        bool ok;
        uint16_t value;
    };
    // Digits are read as hex with or without a prefix or suffix. A prefix or suffix alone is
    // refused, and so is 10000, one past the 16-bit range.
    const Case cases[] = {
        {"4000", true, 0x4000}, {"0x4100", true, 0x4100}, {"0XFFFF", true, 0xFFFF}, {"$3a81", true, 0x3A81},
        {"2A7h", true, 0x02A7}, {"0", true, 0},           {"ffff", true, 0xFFFF},   {"10000", false, 0},
        {"", false, 0},         {"0x", false, 0},         {"h", false, 0},          {"$", false, 0},
        {"12G4", false, 0},     {"-1", false, 0},         {"40 00", false, 0},
    };
    for (const Case& c : cases) {
        // No case expects BEEF, so a parser that reports success without storing a value fails the
        // check below.
        uint16_t value = 0xBEEF;
        EXPECT_EQ(ParseAddress(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

namespace {
// Builds an argv as main would get it: the program name first, a null pointer last that the count
// leaves out. The pointers lead into the strings of words, so words must not change once they are
// taken, and they die when this returns.
ParseOutcome Parse(std::vector<std::string> words, HeadlessOptions& options) {
    words.insert(words.begin(), "korvex-headless");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return ParseOptions(static_cast<int>(words.size()), argv.data(), options);
}
}  // namespace

TEST(Options, ValuesReachTheRecord) {
    HeadlessOptions o;
    // --load-bin takes two values, and the first may also be attached with an equals sign.
    ASSERT_EQ(Parse({"--rom", "basic10", "--ram", "48", "--cpu-khz", "8000", "--sd-interface", "--load-bin", "0",
                     "a.bin", "--load-bin=4000", "b.bin", "--key", "RUN@25", "--key", "MAJ GAUCHE", "--seconds",
                     "2.5", "--until-pc", "$4100", "--type", "A\\r", "--type", "B"},
                    o),
              kParseRun);
    EXPECT_EQ(o.romChoice, 0);
    EXPECT_EQ(o.ramExtension, 2);
    EXPECT_EQ(o.cpuKHz, 8000);
    EXPECT_TRUE(o.sdInterface);
    // Stops the test on a wrong count, before the indexing below could run past the end.
    ASSERT_EQ(o.binaryLoads.size(), 2u);
    EXPECT_EQ(o.binaryLoads[0].address, 0);
    EXPECT_EQ(o.binaryLoads[0].path, "a.bin");
    EXPECT_EQ(o.binaryLoads[1].address, 0x4000);
    EXPECT_EQ(o.binaryLoads[1].path, "b.bin");
    ASSERT_EQ(o.keys.size(), 2u);
    EXPECT_EQ(o.keys[0].name, "RUN");
    // RUN@25 splits at the @ into name and frame; without one, the frame is 0.
    EXPECT_EQ(o.keys[0].frame, 25);
    EXPECT_EQ(o.keys[1].name, "MAJ GAUCHE");
    EXPECT_EQ(o.keys[1].frame, 0);
    EXPECT_DOUBLE_EQ(o.seconds, 2.5);
    EXPECT_EQ(o.untilPc, 0x4100);
    // Repeated --type texts are decoded and joined in order.
    EXPECT_EQ(o.typedText, "A\rB");
    EXPECT_TRUE(o.typing);

    // A fresh record, so nothing from the first parse carries over.
    HeadlessOptions file;
    ASSERT_EQ(Parse({"--rom", "my.rom"}, file), kParseRun);
    EXPECT_EQ(file.romChoice, 2);
    EXPECT_EQ(file.romFile, "my.rom");
}
