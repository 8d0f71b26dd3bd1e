// Any file for the debugger's binary load, at an address taken from the
// input: every byte is read, the ROM floor comes back, writes wrap at 16
// bits.
#include <cstring>
#include <vector>

#include "core/debugger/memory_tools.h"
#include "core/machine/machine.h"
#include "fuzz/fuzz_file.h"
#include "fuzz/fuzz_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Vg5000& m = FuzzMachine();
    if (size < 2) return 0;
    uint16_t address = static_cast<uint16_t>(data[0] << 8 | data[1]);
    std::string path = FuzzWriteFile("load.bin", data + 2, size - 2);
    m.config.ramExtension = 2;
    m.ramTop = RamTopFor(2);
    m.writeFloor = 0x4000;
    MachineMapMemory(m);
    std::memset(m.ram, 0, sizeof m.ram);
    long long loaded = DebugLoadBinaryFile(m, path.c_str(), address);
    FUZZ_CHECK(loaded == static_cast<long long>(size - 2));
    FUZZ_CHECK(m.writeFloor == 0x4000);
    // The last byte that landed in RAM at each address is there.
    if (size > 2) {
        size_t last = size - 3;
        uint16_t at = static_cast<uint16_t>(address + last);
        if (at >= 0x4000) FUZZ_CHECK(m.ram[at - 0x4000] == data[2 + last]);
    }
    return 0;
}
