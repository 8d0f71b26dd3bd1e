#include "core/keyboard/typing.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "core/files/files.h"
#include "core/host/frame_buffer.h"
#include "core/machine/machine.h"
#include "core/settings/settings.h"
#include "core/z80/z80.h"

const TypingTranslation typingTranslations[kTypingTranslationCount] = {
    {0xA3, 0x1C},  // £
    {0xBD, 0x1D},  // ½
    {0xE0, 0x17},  // à
    {0xE2, 0x18},  // â
    {0xE7, 0x15},  // ç
    {0xE8, 0x19},  // è
    {0xE9, 0x12},  // é
    {0xEA, 0x1B},  // ê
    {0xEB, 0x65},  // ë
    {0xEE, 0x11},  // î
    {0xEF, 0x14},  // ï
    {0xF4, 0x1A},  // ô
    {0xF6, 0x5F},  // ö
    {0xF9, 0x13},  // ù
    {0xFB, 0x16},  // û
};


// Bytes missing from the table pass unchanged, so plain ASCII is kept: 0xE9 becomes 0x12, 0x41
// stays 0x41.
uint8_t TypingTranslate(uint8_t textByte) {
    for (const TypingTranslation& t : typingTranslations)
        if (t.text == textByte) return t.code;
    return textByte;
}

// Windows-1252 bytes 0x80-0x9F by code point; the five unassigned bytes have
// none.
static const uint16_t kCp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

// Decodes one UTF-8 sequence at text[i]; returns its length, 0 if invalid.
static size_t DecodeUtf8(const uint8_t* s, size_t left, uint32_t* cp) {
    uint8_t b = s[0];
    size_t n;
    // Smallest code point that needs this length; a longer form is refused below. C1 81 would give
    // 0x41, under 0x80, so it is invalid.
    uint32_t min;
    if (b < 0x80) {
        *cp = b;
        return 1;
    } else if ((b & 0xE0) == 0xC0) {
        n = 2, min = 0x80, *cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3, min = 0x800, *cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4, min = 0x10000, *cp = b & 0x07;
    } else {
        return 0;
    }
    if (left < n) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((s[k] & 0xC0) != 0x80) return 0;
        *cp = *cp << 6 | (s[k] & 0x3F);
    }
    // The bytes E2 82 AC build 0x02, 0x82, then 0x20AC, which passes. Surrogates and values past
    // 0x10FFFF do not.
    if (*cp < min || *cp > 0x10FFFF || (*cp >= 0xD800 && *cp <= 0xDFFF)) return 0;
    return n;
}

static int Windows1252Byte(uint32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    // The index gives the byte: 0x0153 is entry 28, hence 0x9C. Code points 0x80-0x9F match no
    // entry and yield -1.
    for (int k = 0; k < 32; ++k)
        if (kCp1252High[k] != 0 && kCp1252High[k] == cp) return 0x80 + k;
    return -1;
}

std::string Utf8ToWindows1252(const char* text, size_t length) {
    const uint8_t* s = reinterpret_cast<const uint8_t*>(text);
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length;) {
        uint32_t cp;
        size_t n = DecodeUtf8(s + i, length - i, &cp);
        // One bad sequence discards everything converted so far, so the result never mixes two
        // encodings.
        if (n == 0) return std::string(text, length);  // not UTF-8: Windows-1252 already
        int byte = Windows1252Byte(cp);
        if (byte >= 0) out.push_back(static_cast<char>(byte));
        i += n;
    }
    return out;
}

// Line ends as any system writes them: LF, CR LF, CR (and LF CR) each
// become one carriage return, the machine's RET.
std::string TypingLineEnds(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\r' && c != '\n') {
            out.push_back(c);
            continue;
        }
        out.push_back('\r');
        char pair = c == '\r' ? '\n' : '\r';
        if (i + 1 < text.size() && text[i + 1] == pair) ++i;
    }
    return out;
}

// Converts, translates and stores a text as the new m.typing.buffer.
static void StoreText(Vg5000& m, const char* text, size_t length) {
    std::string converted = TypingLineEnds(Utf8ToWindows1252(text, length));
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(converted.size() + 1));
    if (!buffer) return;
    for (size_t i = 0; i < converted.size(); ++i)
        buffer[i] = TypingTranslate(static_cast<uint8_t>(converted[i]));
    buffer[converted.size()] = 0;
    m.typing.buffer = buffer;
    m.typing.pos = 0;
}

void LoadTextFile(Vg5000& m, const std::filesystem::path& file) {
    TypingRelease(m);
    // Never a FIFO or a device, never more than a text anyone types.
    std::string bytes, reason;
    if (!ReadWholeFile(file.c_str(), kMaxTypingFileBytes, bytes, reason)) return;
    try {
        for (char& c : bytes)
            if (c == 0) c = 0x20;
        StoreText(m, bytes.data(), bytes.size());
    } catch (const std::bad_alloc&) {
        TypingRelease(m);  // too large: nothing to type
    }
}

void LoadTypingText(Vg5000& m, const char* text) {
    TypingRelease(m);
    if (!text || !*text) return;
    try {
        StoreText(m, text, std::strlen(text));
    } catch (const std::bad_alloc&) {
        TypingRelease(m);
    }
}
