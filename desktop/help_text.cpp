// Help texts: from the embedded UTF-8 sources to the help window's resource
// and list entries.
#include "desktop/help_text.h"

#include <cstdint>

// Both must end in a 0 byte, the only end BuildResource looks for.
extern const char helpSourceFrench[];
extern const char helpSourceEnglish[];

namespace {

// Windows-1252 bytes 0x80-0x9F and their code points; 0 where the byte is
// unassigned.
const uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Gives the Windows-1252 byte of a code point, or -1 when it has none. Codes 0x80-0x9F fall
// through to the table, which holds none of them, so they give -1; 0x0153 is found at index 28 and
// gives 0x9C.
int ByteFor(uint32_t code) {
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<int>(code);
    for (int k = 0; k < 32; ++k) {
        if (kCp1252High[k] != 0 && kCp1252High[k] == code) return 0x80 + k;
    }
    return -1;
}

// Writes at most three bytes, enough up to 0xFFFF, which covers the table and 0xFFFD. For example
// 0xE9 becomes C3 A9.
void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Drops "#" lines, turns LF into CR LF and UTF-8 into Windows-1252.
std::string BuildResource(const char* source) {
    std::string text;
    std::string line;
    for (const char* p = source;; ++p) {
        // The final 0 closes a line as LF does, so a last line without LF is kept, but gets no CR
        // LF.
        if (*p == '\n' || *p == 0) {
            // A source with CR LF ends would otherwise give two CRs per line.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty() || line[0] != '#') {
                std::string converted;
                Utf8ToCp1252(line, converted);
                text += converted;
                if (*p == '\n') text += "\r\n";
            }
            line.clear();
            if (*p == 0) break;
        } else {
            line += *p;
        }
    }
    return text;
}

}  // namespace

// out is cleared before utf8 is read, so the two must not be the same string.
bool Utf8ToCp1252(const std::string& utf8, std::string& out) {
    out.clear();
    bool ok = true;
    for (size_t k = 0; k < utf8.size();) {
        uint8_t c = static_cast<uint8_t>(utf8[k]);
        uint32_t code;
        size_t length;
        if (c < 0x80) {
            code = c, length = 1;
        } else if ((c & 0xE0) == 0xC0) {
            code = c & 0x1F, length = 2;
        } else if ((c & 0xF0) == 0xE0) {
            code = c & 0x0F, length = 3;
        } else if ((c & 0xF8) == 0xF0) {
            code = c & 0x07, length = 4;
        } else {
            code = 0xFFFFFFFF, length = 1;
        }
        // The length test comes first, so a sequence cut off by the end of the string is never
        // read past it.
        bool valid = code != 0xFFFFFFFF && k + length <= utf8.size();
        for (size_t j = 1; valid && j < length; ++j) {
            uint8_t next = static_cast<uint8_t>(utf8[k + j]);
            if ((next & 0xC0) != 0x80) valid = false;
            code = code << 6 | (next & 0x3F);
        }
        int byte = valid ? ByteFor(code) : -1;
        if (byte < 0) {
            ok = false;
            out += '?';
        } else {
            out += static_cast<char>(byte);
        }
        k += valid ? length : 1;
    }
    return ok;
}

std::string Cp1252ToUtf8(const std::string& text) {
    std::string out;
    for (char ch : text) {
        uint8_t c = static_cast<uint8_t>(ch);
        uint32_t code = c;
        // Unassigned bytes become U+FFFD, the replacement character.
        if (c >= 0x80 && c < 0xA0) code = kCp1252High[c - 0x80] ? kCp1252High[c - 0x80] : 0xFFFD;
        AppendUtf8(out, code);
    }
    return out;
}

std::string HelpResource(Language language) {
    return BuildResource(language == kEnglish ? helpSourceEnglish : helpSourceFrench);
}

// Cuts at each CR and takes the next byte as its LF without checking it. "A\r\nB" gives just "A",
// since B has no CR after it.
std::vector<std::string> HelpSplitLines(const char* resource) {
    std::vector<std::string> lines;
    const char* start = resource;
    for (const char* p = resource; *p; ++p) {
        if (*p != '\r') continue;
        lines.emplace_back(start, p);
        // Without this stop, the two steps forward would carry p past the terminating 0.
        if (p[1] == 0) break;  // a CR at the very end: nothing follows
        ++p;                   // the LF after the CR
        start = p + 1;
    }
    return lines;
}

std::vector<std::string> HelpLines(Language language) {
    // The temporary resource lives until the end of this statement; the lines are copies, so they
    // outlast it.
    std::vector<std::string> lines = HelpSplitLines(HelpResource(language).c_str());
    for (std::string& line : lines) line = Cp1252ToUtf8(line);
    return lines;
}

std::string HelpRuleLine() { return "  " + std::string(120, '-') + "  "; }
