// Any text to type: conversion never grows it, and it never holds a 0 before
// its end.
#include <cstring>
#include <string>

#include "core/keyboard/typing.h"
#include "core/machine/machine.h"
#include "fuzz/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string converted = Utf8ToWindows1252(text.data(), text.size());
    FUZZ_CHECK(converted.size() <= size);
    LoadTypingText(vg, text.c_str());
    size_t expected = std::strlen(text.c_str());
    if (vg.typing.buffer) {
        FUZZ_CHECK(expected > 0);
        FUZZ_CHECK(std::strlen(reinterpret_cast<const char*>(vg.typing.buffer)) <= expected);
    } else {
        FUZZ_CHECK(expected == 0);
    }
    TypingRelease(vg);
    return 0;
}
