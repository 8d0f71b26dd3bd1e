// Screen text; see screen_text.h.
#include "core/ef9345/screen_text.h"

#include <cstring>

namespace {

// The text set (glyph sets 0 and 1) by code. Codes 0x01-0x1F are the
// VG5000's own symbols and accented letters; 0x00 has no glyph.
const char* const kTextSet[128] = {
    " ",      "\u2190", "\u2192", "\u2191", "\u2193", "\u00E4", "\u00EB", "\u00F6",  // 00-07
    "\u00FC", "\u00B0", "\u00A7", "\u00B5", "\u00F7", "\u00B1", "\u00BC", "\u00BE",  // 08-0F
    "\u2592", "\u00EE", "\u00E9", "\u00F9", "\u00EF", "\u00E7", "\u00FB", "\u00E0",  // 10-17
    "\u00E2", "\u00E8", "\u00F4", "\u00EA", "\u00A3", "\u00BD", "\u25AA", "\u2665",  // 18-1F
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?",
    "@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",
    "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~", "\u2588",
};

// Marks of the accented sets: sets 4 and 5 put none, a bar (circumflex),
// an acute or a grave over the letter; sets 6 and 7 none, a dot, two dots
// or a cedilla.
enum Mark { kNoMark, kCircumflex, kAcute, kGrave, kDotAbove, kDiaeresis, kCedilla };
const Mark kMarks[2][4] = {{kNoMark, kCircumflex, kAcute, kGrave}, {kNoMark, kDotAbove, kDiaeresis, kCedilla}};
const char* const kCombining[] = {"", "\u0302", "\u0301", "\u0300", "\u0307", "\u0308", "\u0327"};

struct Composed {
    Mark mark;
    char letter;
    const char* text;
};
// Letters with a precomposed form; others get the combining mark.
const Composed kComposed[] = {
    {kCircumflex, 'a', "\u00E2"}, {kCircumflex, 'e', "\u00EA"}, {kCircumflex, 'i', "\u00EE"},
    {kCircumflex, 'o', "\u00F4"}, {kCircumflex, 'u', "\u00FB"}, {kCircumflex, 'c', "\u0109"},
    {kCircumflex, 'g', "\u011D"}, {kCircumflex, 'h', "\u0125"}, {kCircumflex, 'j', "\u0135"},
    {kCircumflex, 's', "\u015D"}, {kCircumflex, 'w', "\u0175"}, {kCircumflex, 'y', "\u0177"},
    {kAcute, 'a', "\u00E1"},      {kAcute, 'e', "\u00E9"},      {kAcute, 'i', "\u00ED"},
    {kAcute, 'o', "\u00F3"},      {kAcute, 'u', "\u00FA"},      {kAcute, 'y', "\u00FD"},
    {kAcute, 'c', "\u0107"},      {kAcute, 'n', "\u0144"},      {kAcute, 's', "\u015B"},
    {kAcute, 'z', "\u017A"},      {kAcute, 'l', "\u013A"},      {kAcute, 'r', "\u0155"},
    {kGrave, 'a', "\u00E0"},      {kGrave, 'e', "\u00E8"},      {kGrave, 'i', "\u00EC"},
    {kGrave, 'o', "\u00F2"},      {kGrave, 'u', "\u00F9"},      {kDotAbove, 'c', "\u010B"},
    {kDotAbove, 'e', "\u0117"},   {kDotAbove, 'g', "\u0121"},   {kDotAbove, 'z', "\u017C"},
    {kDiaeresis, 'a', "\u00E4"},  {kDiaeresis, 'e', "\u00EB"},  {kDiaeresis, 'i', "\u00EF"},
    {kDiaeresis, 'o', "\u00F6"},  {kDiaeresis, 'u', "\u00FC"},  {kDiaeresis, 'y', "\u00FF"},
    {kCedilla, 'c', "\u00E7"},    {kCedilla, 's', "\u015F"},    {kCedilla, 't', "\u0163"},
    {kCedilla, 'e', "\u0229"},    {kCedilla, 'g', "\u0123"},    {kCedilla, 'k', "\u0137"},
    {kCedilla, 'l', "\u013C"},    {kCedilla, 'n', "\u0146"},    {kCedilla, 'r', "\u0157"},
};

// Whether the glyph of code lights no dot of the shown rows 0-9.
bool GlyphBlank(const uint8_t* set, int code, uint8_t dots) {
    if (!set) return true;
    for (int r = 0; r < 10; ++r)
        if (set[(code >> 2) * 64 + r * 4 + (code & 3)] & dots) return false;
    return true;
}

std::string AccentedText(int set, int code) {
    const char* base = kTextSet[0x60 + (code & 0x1F)];
    Mark mark = kMarks[(set - 4) / 2][code >> 5];
    if (mark == kNoMark || std::strcmp(base, kScreenTextBlock) == 0) return base;
    for (const Composed& c : kComposed)
        if (c.mark == mark && base[0] == c.letter && base[1] == 0) return c.text;
    return std::string(base) + kCombining[mark];
}

}  // namespace

const char* TextSetCharacter(int code) { return kTextSet[code & 0x7F]; }

std::string ShownCellText(Ef9345State& e, const Ef9345ShownCell& cell, Ef9345Mode mode) {
    const int code = cell.code & 0x7F;
    if (mode == kMode80Column) {
        if (cell.mosaic) {
            // Blocks 0-6 are the code's bits, 7-9 the underline, flash and
            // negative bits of the attribute.
            bool any = code != 0 || cell.underline || cell.flash || cell.negative;
            return any ? kScreenTextBlock : " ";
        }
        // Only dots 0-5 of the first ROM set are shown in this mode.
        return GlyphBlank(characterRom, code, 0x3F) ? " " : TextSetCharacter(code);
    }
    if (cell.delimiter || cell.mosaic) return kScreenTextBlock;
    const bool concealOn = Ef9345PeekRegister(e, 10) & 0x08;  // PAT bit 3
    if (cell.conceal && concealOn) return " ";
    const uint8_t* glyphs = cell.set < 16 ? e.setTable[cell.set] : nullptr;
    if (GlyphBlank(glyphs, code, 0xFF)) return " ";
    switch (cell.set) {
        case 0:
        case 1: return TextSetCharacter(code);
        case 4:
        case 5:
        case 6:
        case 7: return AccentedText(cell.set, code);
        default: return kScreenTextBlock;  // mosaics, line drawing, sets in memory
    }
}

std::string ScreenTextRow(Ef9345State& e, int row) {
    Ef9345ShownCell cells[80];
    const Ef9345Mode mode = Ef9345ShownMode(e);
    const int width = mode == kMode80Column ? 80 : 40;
    int count = Ef9345ShownRow(e, row, cells);
    std::string text;
    if (count <= 0) return std::string(static_cast<size_t>(width), ' ');
    bool rightHalf = false;
    for (int column = 0; column < count; ++column) {
        // The column after a double-width character shows its right half.
        if (rightHalf) {
            text += ' ';
            rightHalf = false;
            continue;
        }
        text += ShownCellText(e, cells[column], mode);
        rightHalf = mode != kMode80Column && cells[column].doubleWidth && !cells[column].mosaic;
    }
    for (int column = count; column < width; ++column) text += ' ';
    return text;
}

std::string ScreenText(Ef9345State& e) {
    std::string text;
    for (int row = 0; row < kScreenTextRows; ++row) {
        text += ScreenTextRow(e, row);
        text += '\n';
    }
    return text;
}

bool ScreenShowsText(Ef9345State& e, const std::string& text) {
    for (int row = 0; row < kScreenTextRows; ++row)
        if (ScreenTextRow(e, row).find(text) != std::string::npos) return true;
    return false;
}
