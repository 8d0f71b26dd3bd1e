// Clipboard text of selected list lines.
#include "core/debugger/clipboard.h"

std::string ClipboardText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        // Tested before CR LF is added: 64,996 bytes, two more and the terminating zero still fit
        // the block.
        if (line.size() + text.size() > kClipboardLineLimit) break;
        for (char c : line) text += c == '\t' ? ' ' : c;
        text += "\r\n";
    }
    return text;
}
