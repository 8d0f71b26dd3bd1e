// Any korvex.key: the bytes it holds (at most 300) replace the leading bytes
// of the map, the rest keeps its defaults; key events with any code then only
// touch the keyboard rows and the joystick bytes.
#include <unistd.h>

#include <cstring>

#include "core/keyboard/key_events.h"
#include "core/keyboard/key_map.h"
#include "core/machine/machine.h"
#include "core/z80/z80.h"
#include "fuzz/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool moved = chdir(FuzzDirectory().c_str()) == 0;
    FUZZ_CHECK(moved);
    FuzzWriteFile(kKeyMapFile, data, size);
    LoadKeyMap();
    uint8_t bytes[kKeyMapFileBytes];
    for (int k = 0; k < kKeyCount; ++k) {
        uint32_t v = static_cast<uint32_t>(keyMap[k]);
        for (int j = 0; j < 4; ++j) bytes[4 * k + j] = static_cast<uint8_t>(v >> (8 * j));
    }
    for (int i = 0; i < kKeyMapFileBytes; ++i) {
        uint32_t fallback = static_cast<uint32_t>(keyTable[i / 4].defaultPcKey) >> (8 * (i % 4)) & 0xFF;
        FUZZ_CHECK(bytes[i] == (static_cast<size_t>(i) < size ? data[i] : fallback));
    }
    for (int r = 0x80; r <= 0x87; ++r) FUZZ_CHECK(machine.portLatch[r] == 0xFF);

    // Key traffic with codes taken from the input.
    uint8_t before[256];
    std::memcpy(before, machine.portLatch, sizeof before);
    for (size_t k = 0; k + 2 < size && k < 600; k += 3) {
        PcKeyEvent(static_cast<uint32_t>(data[k] | data[k + 1] << 8), data[k + 2] & 1);
        KeyEvent(static_cast<int8_t>(data[k + 2]), data[k] & 1);  // any index, negative ones too
    }
    for (int p = 0; p < 256; ++p) {
        if (p == 7 || p == 8 || (p >= 0x80 && p <= 0x87)) continue;
        FUZZ_CHECK(machine.portLatch[p] == before[p]);
    }
    FUZZ_CHECK((machine.portLatch[7] & 0xC0) == 0xC0 && (machine.portLatch[8] & 0xC0) == 0xC0);
    return 0;
}
