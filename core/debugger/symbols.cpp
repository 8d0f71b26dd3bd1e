// Symbol files and label lookup.
#include "core/debugger/symbols.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/files/files.h"

// Reads symbol files made of "name EQU value" lines and looks symbols up by address or name.
// LoadSymbolFile fetches the whole file, ParseSymbols cuts it into lines, and ParseLine adds each
// symbol to a temporary list. That list replaces the table only when no line failed, so a bad file
// leaves the old symbols in force. The table is kept sorted by value, which the binary search in
// SymbolAt depends on.
static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

static bool IsNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '.' || c == '?' || c == '@';
}

static bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '$'; }

static int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    // 99 is above the bases used here, so ParseDigits rejects the character with its single
    // comparison.
    return 99;
}

// Reads digits of the given base into value; false on an empty run, a
// foreign digit or an overflow past 16 bits.
static bool ParseDigits(const std::string& digits, int base, uint16_t& value) {
    if (digits.empty()) return false;
    uint32_t v = 0;
    for (char c : digits) {
        int d = DigitValue(c);
        if (d >= base) return false;
        v = v * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
        // Checking at each digit keeps v at FFFF or less before the next multiplication, so the
        // 32-bit arithmetic cannot overflow however long the token is.
        if (v > 0xFFFF) return false;
    }
    value = static_cast<uint16_t>(v);
    return true;
}

static bool ParseValue(const std::string& token, uint16_t& value) {
    if (token.empty()) return false;
    char last = token.back();
    // The 0x form must be tested before the suffixes, or 0x1B would be taken for binary because of
    // its final B.
    if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X'))
        return ParseDigits(token.substr(2), 16, value);
    if (token[0] == '$' || token[0] == '#') return ParseDigits(token.substr(1), 16, value);
    if (token[0] == '%') return ParseDigits(token.substr(1), 2, value);
    // A suffixed hexadecimal value needs a leading digit: 0FFh is 255, while FFh is refused.
    if (token[0] < '0' || token[0] > '9') return false;
    if (last == 'h' || last == 'H') return ParseDigits(token.substr(0, token.size() - 1), 16, value);
    if (last == 'b' || last == 'B') return ParseDigits(token.substr(0, token.size() - 1), 2, value);
    return ParseDigits(token, 10, value);
}

// One line: empty message when it holds a symbol or nothing.
static std::string ParseLine(const std::string& line, std::vector<Symbol>& out) {
    size_t k = 0, n = line.size();
    auto skipBlanks = [&] {
        while (k < n && IsBlank(line[k])) ++k;
    };
    skipBlanks();
    if (k == n || line[k] == ';') return std::string();
    if (!IsNameStart(line[k])) return "a symbol name was expected";
    size_t start = k;
    while (k < n && IsNameChar(line[k])) ++k;
    std::string name = line.substr(start, k - start);
    if (k < n && line[k] == ':') ++k;
    // A blank is required even after the colon, so "start: EQU 1" is accepted and "start:EQU 1" is
    // not.
    if (k < n && !IsBlank(line[k])) return "unexpected character after the name " + name;
    skipBlanks();
    // The length test comes first because it guards the three indexed reads. EQU at the very end
    // of the line passes here and is reported below as a missing value.
    if (n - k < 3 || (line[k] != 'E' && line[k] != 'e') || (line[k + 1] != 'Q' && line[k + 1] != 'q') ||
        (line[k + 2] != 'U' && line[k + 2] != 'u') || (n - k > 3 && !IsBlank(line[k + 3])))
        return "EQU was expected after " + name;
    k += 3;
    skipBlanks();
    start = k;
    while (k < n && !IsBlank(line[k]) && line[k] != ';') ++k;
    std::string token = line.substr(start, k - start);
    skipBlanks();
    if (k < n && line[k] != ';') return "unexpected text after the value of " + name;
    uint16_t value = 0;
    if (token.empty()) return "a value was expected for " + name;
    if (!ParseValue(token, value)) return "bad or out-of-range value " + token + " for " + name;
    // Reached only after the whole line has been checked. Repeated names and values are not
    // refused.
    out.push_back({name, value});
    return std::string();
}

SymbolReadResult ParseSymbols(const char* text, size_t size, SymbolTable& table) {
    SymbolReadResult result = {true, 0, {}, 0};
    std::vector<Symbol> found;
    int lineNumber = 0;
    size_t pos = 0;
    while (pos < size) {
        size_t end = pos;
        while (end < size && text[end] != '\n') ++end;
        ++lineNumber;
        // A carriage return before the newline stays in the line, where IsBlank lets ParseLine
        // skip it.
        std::string line(text + pos, end - pos);
        std::string message;
        if (line.find('\0') != std::string::npos)
            message = "a zero byte in the line";
        else
            message = ParseLine(line, found);
        if (!message.empty()) {
            // Each bad line is counted, but only the first kMaxSymbolErrors keep their message.
            ++result.errorCount;
            if (result.errors.size() < static_cast<size_t>(kMaxSymbolErrors))
                result.errors.push_back({lineNumber, message});
        }
        pos = end + 1;
    }
    result.ok = result.errorCount == 0;
    result.count = static_cast<int>(found.size());
    if (result.ok) {
        // A stable sort keeps file order among equal values, so SymbolAt returns the name that
        // came first in the file.
        std::stable_sort(found.begin(), found.end(), [](const Symbol& a, const Symbol& b) { return a.value < b.value; });
        table.symbols = std::move(found);
    }
    return result;
}

SymbolReadResult LoadSymbolFile(SymbolTable& table, const char* path) {
    SymbolReadResult failed = {false, 0, {}, 1};
    std::string data, reason;
    // The limit is left wide open here so that an oversized file gets its own message from the
    // size test below.
    ReadableFile f = OpenForReading(path, INT64_MAX, reason);
    if (f.fd < 0) {
        // Line number 0 marks an error about the file as a whole, since ParseSymbols counts lines
        // from 1.
        failed.errors.push_back({0, "the file cannot be opened: " + reason});
        return failed;
    }
    if (f.size > static_cast<int64_t>(kMaxSymbolFileBytes)) {
        CloseFile(f.fd);
        failed.errors.push_back({0, "the file is too large for a symbol file"});
        return failed;
    }
    data.resize(static_cast<size_t>(f.size));
    bool read = ReadExactly(f.fd, data.data(), data.size(), reason);
    CloseFile(f.fd);
    if (!read) {
        failed.errors.push_back({0, "the file cannot be read: " + reason});
        return failed;
    }
    return ParseSymbols(data.data(), data.size(), table);
}

void ClearSymbols(SymbolTable& table) { table.symbols.clear(); }

const char* SymbolAt(const SymbolTable& table, uint16_t address) {
    const std::vector<Symbol>& s = table.symbols;
    auto it = std::lower_bound(s.begin(), s.end(), address, [](const Symbol& a, uint16_t v) { return a.value < v; });
    // lower_bound gives the first value not below the address, so an exact match must still be
    // checked. The returned pointer belongs to the table and does not outlive a reload or
    // ClearSymbols.
    if (it == s.end() || it->value != address) return nullptr;
    return it->name.c_str();
}

int SymbolValue(const SymbolTable& table, const char* name) {
    if (!name) return -1;
    // Names are compared case-sensitively in order of value, so a name defined twice gives its
    // lowest value.
    for (const Symbol& s : table.symbols)
        if (s.name == name) return s.value;
    return -1;
}
