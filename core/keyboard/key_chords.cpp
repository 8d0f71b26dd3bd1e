/*
 * Finds the key and modifiers that type a Unicode code point. Letters are worked out
 * arithmetically, while other characters go through a table that gives a key name and a modifier.
 * Both routes end in KeyIndexByName, which turns the name into a keyTable index, so the names here
 * must match that table exactly. Nothing is kept between calls.
 */
#include "core/keyboard/key_chords.h"

#include <cstring>

#include "core/keyboard/key_table.h"

namespace {
// Bit flags, tested with & when the chord is built.
enum : uint8_t { kAlone = 0, kShift = 1, kCtrl = 2 };

struct CharacterKey {
    uint32_t codePoint;
    const char* key;
    uint8_t with;
};

// clang-format off
constexpr CharacterKey kCharacterKeys[] = {
    {' ', "ESPACE", kAlone},
    {'1', "1", kAlone}, {'!', "1", kShift}, {0xEE, "1", kCtrl},     // î
    {'2', "2", kAlone}, {'"', "2", kShift}, {0xE9, "2", kCtrl},     // é
    {'3', "3", kAlone}, {'#', "3", kShift}, {0xF9, "3", kCtrl},     // ù
    {'4', "4", kAlone}, {'$', "4", kShift}, {0xEF, "4", kCtrl},     // ï
    {'5', "5", kAlone}, {'%', "5", kShift}, {0xE2, "5", kCtrl},     // â
    {'6', "6", kAlone}, {'&', "6", kShift}, {0xFB, "6", kCtrl},     // û
    {'7', "7", kAlone}, {'\'', "7", kShift}, {0xE8, "7", kCtrl},    // è
    {'8', "8", kAlone}, {'(', "8", kShift}, {0xF4, "8", kCtrl},     // ô
    {'9', "9", kAlone}, {')', "9", kShift}, {0xE7, "9", kCtrl},     // ç
    {'0', "0", kAlone}, {'@', "0", kShift}, {0xE0, "0", kCtrl},     // à
    {':', ":", kAlone}, {'^', ":", kShift}, {0xEA, ":", kCtrl},     // ê
    {';', ";", kAlone}, {'\\', ";", kShift}, {0xA3, ";", kCtrl},    // £
    {']', "]", kAlone}, {'[', "]", kShift}, {0xBD, "]", kCtrl},     // ½
    {'.', "..", kAlone}, {'|', "..", kShift},
    {',', ",", kAlone}, {'?', ",", kShift},
    {'<', "<", kAlone}, {'>', "<", kShift},
    {'+', "+", kAlone}, {'~', "+", kShift},
    {'-', "-", kAlone}, {'_', "-", kShift},
    {'*', "\u00D7", kAlone}, {0xD7, "\u00D7", kAlone}, {'{', "\u00D7", kShift},
    {'/', "\u00F7", kAlone}, {0xF7, "\u00F7", kAlone}, {'}', "\u00F7", kShift},
    {'=', "=", kAlone}, {'`', "=", kShift},
};
// clang-format on
}  // namespace

int KeyIndexByName(const char* name) {
    // A linear, case-sensitive search; the first entry of that name wins.
    for (int k = 0; k < kKeyCount; ++k)
        if (std::strcmp(keyTable[k].name, name) == 0) return k;
    return -1;
}

int KeyChordShiftKey() { return KeyIndexByName("MAJ GAUCHE"); }
int KeyChordCtrlKey() { return KeyIndexByName("CTRL"); }

bool KeyChordFor(uint32_t codePoint, KeyChord& chord) {
    if ((codePoint >= 'a' && codePoint <= 'z') || (codePoint >= 'A' && codePoint <= 'Z')) {
        // Clearing bit 5 makes the capital that names the key: 'q' (0x71) becomes 'Q' (0x51).
        // Shift is then set only for code points up to 'Z'.
        char name[2] = {static_cast<char>(codePoint & ~0x20u), 0};
        chord = {KeyIndexByName(name), codePoint <= 'Z', false};
        // On failure here chord has already been overwritten with key -1, whereas a character
        // found nowhere leaves it untouched.
        return chord.key >= 0;
    }
    for (const CharacterKey& c : kCharacterKeys) {
        if (c.codePoint != codePoint) continue;
        chord = {KeyIndexByName(c.key), (c.with & kShift) != 0, (c.with & kCtrl) != 0};
        return chord.key >= 0;
    }
    return false;
}
