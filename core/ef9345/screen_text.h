// What the screen shows, as UTF-8 text: the reader behind the headless
// runner's screen text and stop-on-text, and the debugger's screen copy.
// It reads the EF9345 through its side-effect-free views only.
//
// A character of the text sets is itself (the VG5000's own letters, such as
// 0x12 e acute, as the letters they are), a character of the accented sets
// is its letter with the mark drawn over or under it, a delimiter, mosaic,
// line-drawing, quadrichrome or memory-defined cell is a full block
// (U+2588), and a cell without a lit dot, a concealed cell and a row
// switched off are spaces. Flashing characters are always shown.
#pragma once

#include <string>

#include "core/ef9345/ef9345.h"

constexpr int kScreenTextRows = 25;
constexpr const char* kScreenTextBlock = "\u2588";

// Row 0-24 (0 the service row): 40 characters in the 40-column modes, 80 in
// the 80-column mode.
std::string ScreenTextRow(Ef9345State& e, int row);
// The 25 rows, each followed by a line feed.
std::string ScreenText(Ef9345State& e);
// Whether text appears within one row of the screen.
bool ScreenShowsText(Ef9345State& e, const std::string& text);

// The text of one cell as Ef9345ShownRow reports it (exposed for tests).
std::string ShownCellText(Ef9345State& e, const Ef9345ShownCell& cell, Ef9345Mode mode);
// The text-set character of a code 0-127, UTF-8 (exposed for tests).
const char* TextSetCharacter(int code);
