// The help window's texts, French and English.
//
// The resource of a language is Windows-1252 text with CR LF line ends and a
// terminating 0 byte. It starts with an empty line and is cut into sections:
// a title line indented by two spaces, then a rule line (two spaces, 120
// hyphens, two spaces), then body lines indented by two spaces. The window
// shows one list entry per line: the characters before each CR; whatever
// follows the last CR LF is not shown.
#pragma once

#include <string>
#include <vector>

#include "core/settings/settings.h"

// Built once from the embedded sources (UTF-8, LF, "#" lines dropped).
std::string HelpResource(Language language);

// The list entries of a resource, as the window walks it (Windows-1252).
std::vector<std::string> HelpSplitLines(const char* resource);
// The entries of a language's help, in UTF-8 for display.
std::vector<std::string> HelpLines(Language language);

// The rule line under each section title.
std::string HelpRuleLine();

// Text conversions. Utf8ToCp1252 returns false when a character has no
// Windows-1252 byte (it is then written as '?'), or the UTF-8 is malformed.
bool Utf8ToCp1252(const std::string& utf8, std::string& out);
std::string Cp1252ToUtf8(const std::string& text);
