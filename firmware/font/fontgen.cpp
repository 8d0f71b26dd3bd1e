// Build-time generator of the 8 KB character generator image.
//
//   korvex_fontgen text.font output.cpp
//
// Sets 0 and 1: the text glyphs drawn in text.font (see its header).
// Set 2: 2 x 3 mosaics; set 3: line drawing, bars and shades; both are made
// here by rule (the meaning of each code is listed in core/ef9345/ef9345.h).
// Layout of a set: glyph row r of code c at (c >> 2) * 64 + r * 4 + (c & 3);
// bit 0 is the leftmost dot.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kSetSize = 2048;
uint8_t rom[4 * kSetSize];

void Put(int set, int code, int row, uint8_t bits) {
    rom[set * kSetSize + (code >> 2) * 64 + row * 4 + (code & 3)] = bits;
}

int Fail(const std::string& where, const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", where.c_str(), what.c_str());
    return 1;
}

// Reads text.font into set 0. Every code 0x00-0x7F must be drawn once.
int ReadTextFont(const char* path) {
    std::ifstream in(path);
    if (!in) return Fail(path, "cannot open");
    bool drawn[128] = {};
    std::vector<int> codes;
    int row = 10;  // rows still expected for the current block; 10 = none open
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        std::string where = std::string(path) + ":" + std::to_string(lineNumber);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        std::istringstream words(line);
        std::vector<std::string> tokens;
        for (std::string t; words >> t;) tokens.push_back(t);
        if (tokens.empty()) continue;
        if (tokens[0] == "codes") {
            if (row < 10) return Fail(where, "previous block has fewer than 10 rows");
            codes.clear();
            for (size_t i = 1; i < tokens.size(); ++i) {
                size_t used = 0;
                int code = -1;
                try {
                    code = std::stoi(tokens[i], &used, 16);
                } catch (...) {
                    used = 0;
                }
                if (used != tokens[i].size() || code < 0 || code > 127)
                    return Fail(where, "bad code '" + tokens[i] + "'");
                if (drawn[code]) return Fail(where, "code " + tokens[i] + " drawn twice");
                drawn[code] = true;
                codes.push_back(code);
            }
            if (codes.empty()) return Fail(where, "no codes");
            row = 0;
            continue;
        }
        if (row >= 10) return Fail(where, "glyph row outside a block (missing 'codes' line?)");
        if (tokens.size() != codes.size())
            return Fail(where, "expected " + std::to_string(codes.size()) + " glyph rows");
        for (size_t i = 0; i < tokens.size(); ++i) {
            const std::string& t = tokens[i];
            if (t.size() > 8) return Fail(where, "glyph row wider than 8 dots");
            uint8_t bits = 0;
            for (size_t d = 0; d < t.size(); ++d) {
                if (t[d] == '#')
                    bits |= static_cast<uint8_t>(1u << d);
                else if (t[d] != '.')
                    return Fail(where, "only '#' and '.' draw dots");
            }
            Put(0, codes[i], row, bits);
        }
        ++row;
    }
    if (row < 10) return Fail(path, "last block has fewer than 10 rows");
    for (int c = 0; c < 128; ++c)
        if (!drawn[c]) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%02X", c);
            return Fail(path, std::string("code ") + hex + " is not drawn");
        }
    return 0;
}

// Cell dots as a 10 x 8 grid, then stored into a set.
struct Cell {
    bool dot[10][8] = {};
    void Store(int set, int code) const {
        for (int r = 0; r < 10; ++r) {
            uint8_t bits = 0;
            for (int d = 0; d < 8; ++d)
                if (dot[r][d]) bits |= static_cast<uint8_t>(1u << d);
            Put(set, code, r, bits);
        }
    }
    void Fill(int r0, int r1, int d0, int d1) {
        for (int r = r0; r <= r1; ++r)
            for (int d = d0; d <= d1; ++d) dot[r][d] = true;
    }
};

// Set 2: bits 0-5 the blocks (row k / 2, column k % 2); bit 6 separated.
void MakeMosaics() {
    static const int kRows[3][2] = {{0, 2}, {3, 6}, {7, 9}};
    static const int kSeparatedRows[3][2] = {{0, 1}, {3, 5}, {7, 8}};
    static const int kColumns[2][2] = {{0, 3}, {4, 7}};
    static const int kSeparatedColumns[2][2] = {{0, 2}, {4, 6}};
    for (int code = 0; code < 128; ++code) {
        bool separated = code & 0x40;
        Cell cell;
        for (int k = 0; k < 6; ++k) {
            if (!(code & (1 << k))) continue;
            const int* rows = separated ? kSeparatedRows[k / 2] : kRows[k / 2];
            const int* cols = separated ? kSeparatedColumns[k % 2] : kColumns[k % 2];
            cell.Fill(rows[0], rows[1], cols[0], cols[1]);
        }
        cell.Store(2, code);
    }
}

// Set 3: line drawing, bars, shades and half blocks.
void MakeLineDrawing() {
    // Per style: the dots of the vertical strokes and the rows of the
    // horizontal ones.
    struct Style {
        std::vector<int> columns, rows;
        bool dotted;
    };
    const Style kStyles[4] = {
        {{3}, {4}, false},        // thin
        {{3, 4}, {4, 5}, false},  // thick
        {{2, 5}, {3, 6}, false},  // double
        {{3}, {4}, true},         // dotted
    };
    for (int code = 0; code < 0x40; ++code) {
        const Style& s = kStyles[code >> 4];
        int firstColumn = s.columns.front(), lastColumn = s.columns.back();
        int firstRow = s.rows.front(), lastRow = s.rows.back();
        Cell cell;
        for (int c : s.columns) {
            if (code & 1) cell.Fill(0, lastRow, c, c);   // up
            if (code & 4) cell.Fill(firstRow, 9, c, c);  // down
        }
        for (int r : s.rows) {
            if (code & 2) cell.Fill(r, r, firstColumn, 7);  // right
            if (code & 8) cell.Fill(r, r, 0, lastColumn);   // left
        }
        if (s.dotted)
            for (int r = 0; r < 10; ++r)
                for (int d = 0; d < 8; ++d)
                    if ((r + d) % 2 == 0) cell.dot[r][d] = false;
        cell.Store(3, code);
    }
    for (int n = 0; n <= 10; ++n) {
        Cell cell;
        if (n > 0) cell.Fill(10 - n, 9, 0, 7);
        cell.Store(3, 0x40 + n);
    }
    for (int n = 0; n <= 8; ++n) {
        Cell cell;
        if (n > 0) cell.Fill(0, 9, 0, n - 1);
        cell.Store(3, 0x50 + n);
    }
    for (int k = 0; k < 4; ++k) {
        Cell cell;
        for (int r = 0; r < 10; ++r)
            for (int d = 0; d < 8; ++d) {
                bool even = r % 2 == 0, evenDot = d % 2 == 0;
                bool on[4] = {even && evenDot, (r + d) % 2 == 0, !(!even && !evenDot), true};
                cell.dot[r][d] = on[k];
            }
        cell.Store(3, 0x60 + k);
    }
    Cell top, bottom, left, right;
    top.Fill(0, 4, 0, 7);
    bottom.Fill(5, 9, 0, 7);
    left.Fill(0, 9, 0, 3);
    right.Fill(0, 9, 4, 7);
    top.Store(3, 0x64);
    bottom.Store(3, 0x65);
    left.Store(3, 0x66);
    right.Store(3, 0x67);
}

int WriteSource(const char* path) {
    std::string text =
        "// Generated by korvex_fontgen from firmware/font/text.font: do not edit.\n"
        "#include <cstdint>\n"
        "extern const uint8_t characterRom[8192];\n"
        "alignas(64) const uint8_t characterRom[8192] = {\n";
    char byte[8];
    for (int i = 0; i < 4 * kSetSize; ++i) {
        std::snprintf(byte, sizeof byte, "0x%02X,", rom[i]);
        text += byte;
        text += (i % 16 == 15) ? "\n" : "";
    }
    text += "};\n";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) return Fail(path, "cannot write");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: korvex_fontgen text.font output.cpp\n");
        return 2;
    }
    if (ReadTextFont(argv[1]) != 0) return 1;
    for (int i = 0; i < kSetSize; ++i) rom[kSetSize + i] = rom[i];
    MakeMosaics();
    MakeLineDrawing();
    return WriteSource(argv[2]);
}
