/*
 * Checks the help text as stored and as listed: the UTF-8 sources, the Windows-1252 resource of
 * each language, and the lines that the window shows. One table of expected section titles drives
 * the two structural tests, which walk every line and every byte. A second group looks up single
 * sections by title through the shared section helpers and searches them for words a user needs.
 * The last two tests pin the helpers underneath, line splitting and code page conversion, with
 * small literal inputs.
 */
#include "desktop/help_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/shell/texts.h"
#include "tests/desktop_texts/help_sections.h"

// These stay outside the unnamed namespace: inside it they would name other, internal variables
// and not link to the real texts. A const array is internal by default, so its defining file has
// to see an extern declaration as well.
extern const char helpSourceFrench[];
extern const char helpSourceEnglish[];

namespace {

struct HelpCase {
    Language language;
    const char* source;
    // Expected titles in display order. The whole vector is compared, so a missing, added, renamed
    // or swapped section fails alike.
    std::vector<std::string> titles;
};

const HelpCase kHelp[] = {
    {kFrench,
     helpSourceFrench,
     {"Avertissement", "Raccourcis clavier", "Configuration du clavier", "Le menu Fichier", "Le menu Options",
      "Le menu Outils", "Le menu Aide", "Émulation des joysticks", "Émulation de l'imprimante",
      "Émulation du VY5040"}},
    {kEnglish,
     helpSourceEnglish,
     {"Warning", "Keyboard shortcuts", "Keyboard map", "File menu", "Options menu", "Tools menu", "Help menu",
      "Joystick emulation", "Printer emulation", "VY5040 emulation"}},
};

TEST(HelpText, SectionsComeInOrderEachWithItsRuleLine) {
    for (const HelpCase& c : kHelp) {
        SCOPED_TRACE(c.language);
        std::vector<std::string> lines = HelpLines(c.language);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "") << "the text starts with an empty line";
        std::vector<std::string> titles;
        for (size_t k = 0; k < lines.size(); ++k) {
            const std::string& line = lines[k];
            if (line == HelpRuleLine()) {
                // A rule line at index 0 has no title above it, and k - 1 would wrap round since k
                // is unsigned. The assertion leaves the test before that index is used.
                ASSERT_GT(k, 0u);
                EXPECT_EQ(lines[k - 1].compare(0, 2, "  "), 0);
                EXPECT_NE(lines[k - 1][2], ' ') << "a title is indented by exactly two spaces";
                titles.push_back(lines[k - 1].substr(2));
                continue;
            }
            if (line.empty()) continue;
            EXPECT_EQ(line.compare(0, 2, "  "), 0) << "not indented: " << line;
            // A writer's note ("#" first) never reaches the window; a '#' inside a line may.
            EXPECT_NE(line[line.find_first_not_of(' ')], '#') << line;
        }
        EXPECT_EQ(titles, c.titles);
        // The width loop below repeats 124 as a literal, so both numbers must change together.
        EXPECT_EQ(HelpRuleLine().size(), 124u);
        // No line is wider than the rule (one byte per character in the resource).
        for (const std::string& line : HelpSplitLines(HelpResource(c.language).c_str())) EXPECT_LE(line.size(), 124u) << line;
    }
}

TEST(HelpText, ResourceIsWindows1252WithCrLfAndATerminator) {
    for (const HelpCase& c : kHelp) {
        SCOPED_TRACE(c.language);
        // The local string owns the buffer that resource points into, so it has to live as long as
        // the checks on that pointer.
        const std::string text = HelpResource(c.language);
        const char* resource = text.c_str();
        size_t n = std::strlen(resource);
        ASSERT_GE(n, 2u);
        EXPECT_EQ(std::string(resource + n - 2), "\r\n") << "nothing is left after the last line";
        for (size_t k = 0; k < n; ++k) {
            // This check and the one on '\r' work as a pair: no line feed without a carriage
            // return before it, and no carriage return without a line feed after it.
            if (resource[k] == '\n') {
                EXPECT_TRUE(k > 0 && resource[k - 1] == '\r') << k;
            }
            if (resource[k] == '\r') {
                // For a '\r' in the last position, k + 1 is the terminating zero, which may be
                // read and simply fails the comparison.
                EXPECT_EQ(resource[k + 1], '\n') << k;
            }
        }
        // Every character of the source has a Windows-1252 byte.
        std::string out;
        EXPECT_TRUE(Utf8ToCp1252(c.source, out));
        // French letters are single bytes in the resource.
        if (c.language == kFrench) {
            // In Windows-1252 é is the single byte E9, where UTF-8 needs C3 A9. The escape ends
            // before the 'm', which is no hex digit.
            EXPECT_NE(std::string(resource).find("\xE9mulateur"), std::string::npos);
        }
    }
}

TEST(HelpText, ShortcutsJoysticksPrinterAndVy5040AreCovered) {
    struct Topic {
        Language language;
        const char* section;
        std::vector<std::string> words;
    };
    const Topic topics[] = {
        {kFrench, "Raccourcis clavier", {"Pause", "Échap", "F12", "F11", "F9", "F8", "Page haut", "Page bas"}},
        {kEnglish, "Keyboard shortcuts", {"Pause", "Escape", "F12", "F11", "F9", "F8", "Page Up", "Page Down"}},
        {kFrench, "Émulation des joysticks", {"5 haut", "2 bas", "1 gauche", "3 droite", "Entrée tir", "/ haut",
                                              "8 bas", "7 gauche", "9 droite", "+ tir"}},
        {kEnglish, "Joystick emulation", {"5 up", "2 down", "1 left", "3 right", "Enter fire", "/ up", "8 down",
                                          "7 left", "9 right", "+ fire"}},
        {kFrench, "Émulation de l'imprimante", {"korvex-printer.txt", "dossier des fichiers"}},
        {kEnglish, "Printer emulation", {"korvex-printer.txt", "files folder"}},
        {kFrench, "Émulation du VY5040", {"VY5040 (carte SD)", "16K + 32K", "Charger fichier .sd...", "DIR",
                                          "DSAVE \"NOM\"", "DLOAD \"NOM\"", "DKILL \"NOM\"", "?NO CARD", "?DISK FULL",
                                          "?FILE NOT FOUND", "--sd-new", "--sd-list"}},
        {kEnglish, "VY5040 emulation", {"VY5040 (SD card)", "16K + 32K", "Load .sd file...", "DIR", "DSAVE \"NAME\"",
                                        "DLOAD \"NAME\"", "DKILL \"NAME\"", "?NO CARD", "?DISK FULL", "?FILE NOT FOUND",
                                        "--sd-new", "--sd-list"}},
        {kFrench, "Le menu Fichier", {"vierge", "protégée en écriture", "peut changer"}},
        {kEnglish, "File menu", {"blank tape", "write-protected", "may change"}},
    };
    for (const Topic& t : topics) {
        // An unknown title gives an empty body, so the assertion below also catches a section name
        // that no longer matches the help.
        std::vector<std::string> body = HelpSection(HelpLines(t.language), t.section);
        ASSERT_FALSE(body.empty()) << t.section;
        // Each phrase must stand within one line: rewrapping the help so that "files folder" is
        // split over two lines fails here.
        for (const std::string& w : t.words) EXPECT_TRUE(HelpMentions(body, w)) << t.section << ": " << w;
    }
}

TEST(HelpText, ListEntriesEndAtEachCarriageReturn) {
    struct Case {
        const char* resource;
        std::vector<std::string> lines;
    };
    // The carriage return alone closes an entry, so "A\r" gives a line without any line feed. An
    // empty text gives no entries, not one empty entry.
    const Case cases[] = {
        {"", {}},
        {"\r\nA\r\nB", {"", "A"}},  // after the last CR LF: not shown
        {"X\r\n", {"X"}},
        {"\r\n\r\n", {"", ""}},
        {"A\r", {"A"}},
        {"  T\r\n  --\r\n", {"  T", "  --"}},
    };
    for (const Case& c : cases) EXPECT_EQ(HelpSplitLines(c.resource), c.lines) << c.resource;
}

TEST(HelpText, Windows1252ConversionBothWays) {
    struct Case {
        const char* utf8;
        const char* cp1252;
        bool ok;
    };
    // Refused input still produces output: one '?' for a complete character outside the code page,
    // as in the four-byte case, but one for each byte of the cut sequence E2 82.
    const Case cases[] = {
        {"abc", "abc", true},
        {"é à ç µ", "\xE9 \xE0 \xE7 \xB5", true},
        {"€ œ – ’ Ÿ", "\x80 \x9C \x96 \x92 \x9F", true},
        {"\xC2\x81", "?", false},        // U+0081 has no byte
        {"\xE2\x82", "??", false},       // cut sequence
        {"\xFF", "?", false},
        {"\xF0\x9F\x98\x80", "?", false},  // outside the code page
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(Utf8ToCp1252(c.utf8, out), c.ok) << c.utf8;
        EXPECT_EQ(out, c.cp1252) << c.utf8;
        // Only an accepted text can make the way back, since a '?' no longer tells what it
        // replaced.
        if (c.ok) {
            EXPECT_EQ(Cp1252ToUtf8(out), c.utf8);
        }
    }
    // Every assigned byte comes back as itself.
    for (int b = 1; b < 256; ++b) {
        std::string one(1, static_cast<char>(b)), back;
        std::string utf8 = Cp1252ToUtf8(one);
        // Windows-1252 leaves these five bytes undefined. The conversion to UTF-8 returns no
        // status, so the gap is observed on the way back, where Utf8ToCp1252 must refuse the
        // result.
        bool unassigned = b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
        EXPECT_EQ(Utf8ToCp1252(utf8, back), !unassigned) << b;
        if (!unassigned) {
            EXPECT_EQ(back, one) << b;
        }
    }
}

}  // namespace
