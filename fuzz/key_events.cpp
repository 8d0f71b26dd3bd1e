// Key events under any key map: the first 300 bytes of the input are
// korvex.key, the rest are key presses and releases with any code and any
// index. They only ever touch the keyboard rows and the joystick bytes (and
// never the joysticks' unused bits 6 and 7).
#include <unistd.h>

#include <cstring>

#include "core/keyboard/key_events.h"
#include "core/keyboard/key_map.h"
#include "core/machine/machine.h"
#include "core/z80/z80.h"
#include "fuzz/fuzz_file.h"
#include "fuzz/fuzz_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Vg5000& m = FuzzMachine();
    static const bool moved = chdir(FuzzDirectory().c_str()) == 0;
    FUZZ_CHECK(moved);
    const size_t mapBytes = size < static_cast<size_t>(kKeyMapFileBytes) ? size : kKeyMapFileBytes;
    FuzzWriteFile(kKeyMapFile, data, mapBytes);
    LoadKeyMap(m, FuzzSession().keyMap, FuzzSession().media.keyMapFile, FuzzSession().host.files);
    for (int r = 0x80; r <= 0x87; ++r) FUZZ_CHECK(m.portLatch[r] == 0xFF);

    // Key traffic with codes taken from the input.
    uint8_t before[256];
    std::memcpy(before, m.portLatch, sizeof before);
    for (size_t k = mapBytes; k + 2 < size && k < mapBytes + 600; k += 3) {
        PcKeyEvent(m, FuzzSession().keyMap, static_cast<uint32_t>(data[k] | data[k + 1] << 8), data[k + 2] & 1);
        KeyEvent(m, static_cast<int8_t>(data[k + 2]), data[k] & 1);  // any index, negative ones too
    }
    for (int p = 0; p < 256; ++p) {
        if (p == 7 || p == 8 || (p >= 0x80 && p <= 0x87)) continue;
        FUZZ_CHECK(m.portLatch[p] == before[p]);
    }
    FUZZ_CHECK((m.portLatch[7] & 0xC0) == 0xC0 && (m.portLatch[8] & 0xC0) == 0xC0);
    return 0;
}
