// Any text to type: conversion never grows it, and it never holds a 0 before
// its end.
#include <cstring>
#include <string>

#include "core/keyboard/typing.h"
#include "core/machine/machine.h"
#include "fuzz/fuzz_file.h"
#include "fuzz/fuzz_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Vg5000& m = FuzzMachine();
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string converted = Utf8ToWindows1252(text.data(), text.size());
    FUZZ_CHECK(converted.size() <= size);
    LoadTypingText(m, text.c_str());
    size_t expected = std::strlen(text.c_str());
    if (m.typing.buffer) {
        FUZZ_CHECK(expected > 0);
        FUZZ_CHECK(std::strlen(reinterpret_cast<const char*>(m.typing.buffer)) <= expected);
    } else {
        FUZZ_CHECK(expected == 0);
    }
    TypingRelease(m);
    return 0;
}
