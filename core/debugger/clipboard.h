// The text the debugger hands to the clipboard for the selected lines of a
// list: each line with its tabs turned into single spaces and ended by
// CR LF. The clipboard block is 65,000 bytes with a terminating zero; a line
// that would take the text past 64,996 bytes stops the collection, so the
// text is cut at the last whole line that fits.
#pragma once

#include <string>
#include <vector>

constexpr size_t kClipboardBlockBytes = 65000;
constexpr size_t kClipboardLineLimit = 64996;

// lines: the selected lines in list order. The result holds no terminator;
// its size is at most kClipboardBlockBytes - 1.
std::string ClipboardText(const std::vector<std::string>& lines);
