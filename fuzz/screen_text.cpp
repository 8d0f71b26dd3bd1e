// Screen text from any video state: the first 13 bytes are the registers
// R0-R7, TGS, MAT, PAT, DOR, ROR, the rest fills the video memory. Whatever
// they say, the reader stays inside the memory and the glyph sets and gives
// 25 rows of 40 or 80 characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/ef9345/ef9345.h"
#include "core/ef9345/screen_text.h"
#include "core/machine/machine.h"
#include "fuzz/fuzz_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Vg5000& m = FuzzMachine();
    Ef9345Reset(m.ef9345);
    size_t registers = size < static_cast<size_t>(kEf9345RegisterBytes) ? size : kEf9345RegisterBytes;
    for (size_t k = 0; k < registers; ++k) Ef9345PokeRegister(m.ef9345, static_cast<int>(k), data[k]);
    Ef9345SelectMode(m.ef9345);
    size_t rest = size - registers;
    if (rest > static_cast<size_t>(kEf9345MemorySize)) rest = kEf9345MemorySize;
    std::memcpy(m.ef9345.memory, data + registers, rest);

    const size_t width = Ef9345ShownMode(m.ef9345) == kMode80Column ? 80 : 40;
    for (int row = 0; row < kScreenTextRows; ++row) {
        // Each character is 1 to 5 bytes of UTF-8 (a letter and a mark).
        std::string text = ScreenTextRow(m.ef9345, row);
        if (text.size() < width || text.size() > 5 * width) std::abort();
    }
    ScreenShowsText(m.ef9345, "Ok");
    return 0;
}
