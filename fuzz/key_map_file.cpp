// Any korvex.key: the bytes it holds (up to 300) replace the leading bytes of
// the little-endian map; the rest stays at the defaults.
#include <unistd.h>

#include "core/keyboard/key_map.h"
#include "core/machine/machine.h"
#include "fuzz/fuzz_file.h"
#include "fuzz/fuzz_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Vg5000& m = FuzzMachine();
    static const bool moved = chdir(FuzzDirectory().c_str()) == 0;
    FUZZ_CHECK(moved);
    FuzzWriteFile(kKeyMapFile, data, size);
    LoadKeyMap(m, FuzzSession().keyMap, FuzzSession().media.keyMapFile, FuzzSession().host.files);
    for (int i = 0; i < kKeyCount; ++i) {
        uint32_t v = static_cast<uint32_t>(FuzzSession().keyMap.pcKey[i]);
        uint32_t d = static_cast<uint32_t>(keyTable[i].defaultPcKey);
        for (int b = 0; b < 4; ++b) {
            size_t at = static_cast<size_t>(4 * i + b);
            uint8_t want = at < size ? data[at] : static_cast<uint8_t>(d >> (8 * b));
            FUZZ_CHECK(static_cast<uint8_t>(v >> (8 * b)) == want);
        }
    }
    FUZZ_CHECK(m.portLatch[0x80] == 0xFF && m.portLatch[7] == 0xFF);
    return 0;
}
