// Screen text: what the EF9345 shows, read back as UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "core/ef9345/ef9345.h"
#include "core/ef9345/screen_text.h"
#include "core/machine/machine.h"
#include "tests/support/machine_record.h"

namespace {

class ScreenText : public MachineTest {
protected:
    // Register indexes of the side-effect-free views.
    enum { kTgs = 8, kMat = 9, kPat = 10, kDor = 11, kRor = 12 };

    void SetUp() override { Mode(0x00, 0x07); }
    // TGS and PAT pick the mode; ROR 8 puts screen row 1 at memory row 8.
    void Mode(uint8_t tgs, uint8_t pat) {
        Ef9345Reset(m.ef9345);
        Ef9345PokeRegister(m.ef9345, kTgs, tgs);
        Ef9345PokeRegister(m.ef9345, kPat, pat);
        Ef9345PokeRegister(m.ef9345, kRor, 0x08);
        Ef9345SelectMode(m.ef9345);
    }
    // The three planes of screen row `row` (1-24), column `column`.
    void Put(int row, int column, uint8_t p0, uint8_t p1, uint8_t p2 = 0x70) {
        int address = column + 64 * (row + 7);
        m.ef9345.memory[address] = p0;
        m.ef9345.memory[address + 0x800] = p1;
        m.ef9345.memory[address + 0x1000] = p2;
    }
    void PutText(int row, int column, const char* text, uint8_t b = 0x00) {
        for (; *text; ++text) Put(row, column++, static_cast<uint8_t>(*text), b);
    }
    std::string Trimmed(std::string s) {
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    }
};

bool GlyphBlank(int set, int code) {
    for (int r = 0; r < 10; ++r)
        if (characterRom[set * kGlyphSetSize + (code >> 2) * 64 + r * 4 + (code & 3)]) return false;
    return true;
}

}  // namespace

TEST_F(ScreenText, TextSetTableAgreesWithTheCharacterGenerator) {
    // A code is a space exactly when its glyph lights nothing, and every
    // character with dots is a distinct text.
    for (int code = 0; code < 128; ++code) {
        std::string text = TextSetCharacter(code);
        EXPECT_EQ(text == " ", GlyphBlank(0, code)) << code;
        if (text == " ") continue;
        for (int other = code + 1; other < 128; ++other) EXPECT_NE(text, TextSetCharacter(other)) << code << " " << other;
    }
    EXPECT_STREQ(TextSetCharacter('A'), "A");
    EXPECT_STREQ(TextSetCharacter(0x12), "\u00E9");  // the VG5000's e acute
    EXPECT_STREQ(TextSetCharacter(0x7F), kScreenTextBlock);
}

TEST_F(ScreenText, ThreeByteModeCells) {
    struct Case {
        uint8_t c, b, a;
        const char* shown;
    };
    const Case cases[] = {
        {'K', 0x00, 0x70, "K"},
        {'k', 0x10, 0x70, "k"},            // set 1, underlined: same letters
        {0x12, 0x00, 0x70, "\u00E9"},      // text-set accented letter
        {0x45, 0x40, 0x70, "\u00E9"},      // set 4: acute over e
        {0x25, 0x40, 0x70, "\u00EA"},      // set 4: circumflex over e
        {0x61, 0x50, 0x70, "\u00E0"},      // set 5: grave over a
        {0x05, 0x40, 0x70, "e"},           // set 4 without a mark
        {0x45, 0x60, 0x70, "\u00EB"},      // set 6: two dots over e
        {0x63, 0x70, 0x70, "\u00E7"},      // set 7: cedilla under c
        {0x22, 0x60, 0x70, "b\u0307"},     // no precomposed b with a dot: combining mark
        {0x3F, 0x20, 0x70, kScreenTextBlock},  // set 2: every mosaic block
        {0x40, 0x20, 0x70, " "},           // set 2: a mosaic without blocks
        {0x41, 0x30, 0x70, kScreenTextBlock},  // set 3: line drawing
        {0x41, 0xC0, 0x0F, kScreenTextBlock},  // quadrichrome
        {' ', 0x00, 0x70, " "},
    };
    for (const Case& c : cases) {
        Put(1, 0, c.c, c.b, c.a);
        EXPECT_EQ(ScreenTextRow(m.ef9345, 1).substr(0, std::string(c.shown).size()), c.shown)
            << std::hex << int(c.c) << " " << int(c.b);
    }
}

TEST_F(ScreenText, RowsFollowTheDisplayedMemoryRows) {
    PutText(1, 0, "FIRST");
    PutText(24, 35, "LAST");
    std::string all = ::ScreenText(m.ef9345);
    ASSERT_EQ(all.size(), 25u * 41u);  // 25 rows of 40 characters and a line feed
    EXPECT_EQ(Trimmed(ScreenTextRow(m.ef9345, 1)), "FIRST");
    EXPECT_EQ(ScreenTextRow(m.ef9345, 24).substr(35), "LAST ");
    EXPECT_EQ(Trimmed(ScreenTextRow(m.ef9345, 0)), "");
    EXPECT_TRUE(ScreenShowsText(m.ef9345, "FIRST"));
    EXPECT_TRUE(ScreenShowsText(m.ef9345, "LAST"));
    EXPECT_FALSE(ScreenShowsText(m.ef9345, "FIRSTLAST"));

    // ROR 9: row 1 shows memory row 9, LAST moves up a row and FIRST
    // (memory row 8) comes round to the bottom row.
    Ef9345PokeRegister(m.ef9345, kRor, 0x09);
    Ef9345SelectMode(m.ef9345);
    EXPECT_EQ(Trimmed(ScreenTextRow(m.ef9345, 1)), "");
    EXPECT_EQ(Trimmed(ScreenTextRow(m.ef9345, 23)).substr(35), "LAST");
    EXPECT_EQ(Trimmed(ScreenTextRow(m.ef9345, 24)), "FIRST");
}

TEST_F(ScreenText, RowsSwitchedOffAreBlank) {
    PutText(1, 0, "TOP");
    PutText(12, 0, "BOTTOM");
    Mode(0x00, 0x05);  // rows 1-11 off
    PutText(1, 0, "TOP");
    PutText(12, 0, "BOTTOM");
    EXPECT_EQ(ScreenTextRow(m.ef9345, 1), std::string(40, ' '));
    EXPECT_EQ(Trimmed(ScreenTextRow(m.ef9345, 12)), "BOTTOM");
}

TEST_F(ScreenText, ConcealedOnlyWhenEnabledAndDoubleWidthSpills) {
    Put(1, 0, 'S', 0x04);  // conceal bit
    EXPECT_EQ(ScreenTextRow(m.ef9345, 1).substr(0, 1), "S");
    Mode(0x00, 0x0F);  // PAT bit 3: conceal enabled
    Put(1, 0, 'S', 0x04);
    EXPECT_EQ(ScreenTextRow(m.ef9345, 1).substr(0, 1), " ");

    Mode(0x00, 0x07);
    PutText(1, 4, "XAYZ");
    Put(1, 5, 'A', 0x08);  // double width: column 6 shows its right half
    EXPECT_EQ(Trimmed(ScreenTextRow(m.ef9345, 1)), "    XA Z");
}

TEST_F(ScreenText, TwoByteMode) {
    Mode(0x00, 0x87);  // PAT bit 7: 40 columns, two bytes
    ASSERT_EQ(Ef9345ShownMode(m.ef9345), kMode40TwoByte);
    // Plane 0 the attribute E, plane 1 the code K.
    const char* word = "OK";
    for (int k = 0; word[k]; ++k) Put(2, k, 0x07, static_cast<uint8_t>(word[k]));
    Put(2, 2, 0x07, 0x84);  // delimiter: a solid block
    Put(2, 3, 0x87, 0x3F);  // E bit 7: the mosaic set
    Put(2, 4, 0x07, 0x12);
    EXPECT_EQ(Trimmed(ScreenTextRow(m.ef9345, 2)), std::string("OK") + kScreenTextBlock + kScreenTextBlock + "\u00E9");
}

TEST_F(ScreenText, EightyColumnMode) {
    Mode(0xC0, 0x07);  // TGS bits 6-7: 80 columns
    ASSERT_EQ(Ef9345ShownMode(m.ef9345), kMode80Column);
    Put(1, 0, 'H', 'I', 0x00);
    Put(1, 1, 0x80 | 0x01, ' ', 0x00);  // left: a mosaic with one block
    Put(1, 2, 0x80, 0x80, 0x20);        // left mosaic lit only by an attribute block; right empty
    std::string row = ScreenTextRow(m.ef9345, 1);
    EXPECT_EQ(row.size(), 80u + 2 * (std::string(kScreenTextBlock).size() - 1));
    EXPECT_EQ(Trimmed(row), std::string("HI") + kScreenTextBlock + " " + kScreenTextBlock);
}
