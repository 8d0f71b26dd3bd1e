// Any file to type: read from disk as the keyboard simulation does, it
// never grows in conversion and holds no 0 before its end.
#include <cstring>
#include <string>

#include "core/keyboard/typing.h"
#include "core/machine/machine.h"
#include "core/settings/settings.h"
#include "fuzz/fuzz_file.h"
#include "fuzz/fuzz_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Vg5000& m = FuzzMachine();
    std::string path = FuzzWriteFile("text.txt", data, size);
    FuzzSession().media.keyboardTextPath = path.c_str();
    LoadTextFile(m, FuzzSession().media.keyboardTextPath);
    if (m.typing.buffer) FUZZ_CHECK(std::strlen(reinterpret_cast<const char*>(m.typing.buffer)) <= size);
    TypingRelease(m);
    return 0;
}
