// Hexadecimal entry fields.
#include "core/debugger/fields.h"

static int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

uint32_t ReadHexField(const char* text, int maxChars) {
    if (!text || maxChars <= 0) return 0;
    int length = 0;
    while (length < maxChars && text[length]) ++length;

    int k = 0;
    while (k < length && IsBlank(text[k])) ++k;
    bool negative = false;
    if (k < length && (text[k] == '+' || text[k] == '-')) negative = text[k++] == '-';
    // "0x" counts as a prefix only when a digit follows; otherwise the 0 is
    // the number and the x ends it.
    if (k + 2 < length && text[k] == '0' && (text[k + 1] == 'x' || text[k + 1] == 'X') && HexValue(text[k + 2]) >= 0)
        k += 2;
    uint32_t value = 0;
    while (k < length && HexValue(text[k]) >= 0) value = value * 16 + static_cast<uint32_t>(HexValue(text[k++]));
    return negative ? 0u - value : value;
}
