// The help text's sections, as the tests of the help and of the menus read
// them.
#pragma once

#include <string>
#include <vector>

#include "desktop/help_text.h"

// The body lines of the section with this title (between its rule line and
// the next title).
inline std::vector<std::string> HelpSection(const std::vector<std::string>& lines, const std::string& title) {
    std::vector<std::string> body;
    bool inside = false;
    for (size_t k = 0; k < lines.size(); ++k) {
        bool isTitle = k + 1 < lines.size() && lines[k + 1] == HelpRuleLine();
        if (isTitle) {
            inside = lines[k] == "  " + title;
        } else if (inside && lines[k] != HelpRuleLine()) {
            body.push_back(lines[k]);
        }
    }
    return body;
}

inline bool HelpMentions(const std::vector<std::string>& body, const std::string& word) {
    for (const std::string& line : body) {
        if (line.find(word) != std::string::npos) return true;
    }
    return false;
}
