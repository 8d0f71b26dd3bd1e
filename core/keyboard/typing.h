// Keyboard simulation: types a text into the machine by meeting the BASIC
// ROM's keyboard routine at its key-wait point (0x02A7) and resuming it at
// 0x02EE with the character in A, one batch of characters per timer tick.
// The machine runs at the caller's pace meanwhile, with its sound: a batch
// opened by the tick's TypingStep makes the scheduler stop at the key-wait
// point (m.stopPc), where the run loop calls TypingAtKeyWait for the
// next character. A batch ends after a carriage return, m.typing.batch
// characters, kTypingWaitCycles of waiting or with its tick (TypingTickEnd);
// the rest waits for the next tick, so between ticks no batch is open.
// RAM byte 0x47FE is held at 0 during each batch and restored afterwards.
//
// Text goes through two steps before typing: UTF-8 input is turned into
// Windows-1252 (characters with no Windows-1252 form are dropped; text that
// is not valid UTF-8 is taken as Windows-1252 already), then a few accented
// letters become VG5000 codes. Line ends of any system type one RET each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/machine/typing_steps.h"

struct Vg5000;

struct TypingTranslation {
    uint8_t text;  // Windows-1252 byte
    uint8_t code;  // VG5000 code
};
constexpr int kTypingTranslationCount = 15;
extern const TypingTranslation typingTranslations[kTypingTranslationCount];

uint8_t TypingTranslate(uint8_t textByte);
// UTF-8 to Windows-1252; input that is not valid UTF-8 comes back unchanged.
std::string Utf8ToWindows1252(const char* text, size_t length);
// Every line end (LF, CR LF, CR or LF CR) as one carriage return.
std::string TypingLineEnds(const std::string& text);

// Loads the text file (the session's Media::keyboardTextPath); a 0 byte in the file becomes a space.
// Nothing to type when it cannot be read, is not a regular file or is
// larger than kMaxTypingFileBytes.
constexpr int64_t kMaxTypingFileBytes = 16 << 20;
void LoadTextFile(Vg5000& m, const std::filesystem::path& file);
// Loads a text such as the clipboard's, up to its terminator.
void LoadTypingText(Vg5000& m, const char* text);
