// Patch, binary load and fill.
#include "core/debugger/memory_tools.h"

#include <algorithm>
#include <cstdio>

#include "core/debugger/fields.h"
#include "core/files/files.h"
#include "core/machine/machine.h"
#include "core/debugger/debugger.h"

// Writes into the machine's memory for the patch, load and fill commands. Patch and load save
// m.writeFloor, set it to 0, remap, write, then restore it and remap again, so the lowered floor
// does not outlast the call. The functions that take entry fields store the parsed values in the
// Debugger before they write.
uint16_t DebugPatch(Vg5000& m, uint16_t address, uint8_t value) {
    int floor = m.writeFloor;
    m.writeFloor = 0;
    MachineMapMemory(m);
    MemWrite(m, address, value);
    m.writeFloor = floor;
    MachineMapMemory(m);
    return static_cast<uint16_t>(address + 1);
}

void DebugModify(Vg5000& m, Debugger& debugger, const char* addressField, const char* valueField) {
    debugger.memoryAddress = ReadAddressField(addressField);
    uint8_t value = ReadByteField(valueField);
    debugger.memoryAddress = DebugPatch(m, debugger.memoryAddress, value);
}

void DebugLoadBytes(Vg5000& m, uint16_t address, const uint8_t* data, size_t size) {
    if (!data) return;
    int floor = m.writeFloor;
    m.writeFloor = 0;
    MachineMapMemory(m);
    // Past 64 KB the later bytes overwrite the earlier ones, since the address wraps.
    for (size_t k = 0; k < size; ++k) MemWrite(m, static_cast<uint16_t>(address + k), data[k]);
    m.writeFloor = floor;
    MachineMapMemory(m);
}

long long DebugLoadBinaryFile(Vg5000& m, const char* path, uint16_t address) {
    std::string reason;
    ReadableFile f = OpenForReading(path, kMaxDebugLoadBytes, reason);
    if (f.fd < 0) return -1;
    uint8_t buffer[4096];
    long long total = 0;
    while (total < f.size) {
        size_t n = static_cast<size_t>(std::min<long long>(sizeof buffer, f.size - total));
        // A chunk that fails is neither written nor counted, so total covers whole chunks only: a
        // 5000-byte file is read as 4096 and then 904 bytes.
        if (!ReadExactly(f.fd, buffer, n, reason)) break;  // shrank: what was read stays
        // The cast wraps between chunks too: from F000, the second chunk starts at 0000.
        DebugLoadBytes(m, static_cast<uint16_t>(address + total), buffer, n);
        total += static_cast<long long>(n);
    }
    CloseFile(f.fd);
    return total;
}

long long DebugLoadBinary(Vg5000& m, Debugger& debugger, const char* loadAddressField, const char* path) {
    debugger.loadAddress = ReadAddressField(loadAddressField);
    return DebugLoadBinaryFile(m, path, debugger.loadAddress);
}

void DebugFill(Vg5000& m, uint16_t address, uint8_t value) {
    for (int k = 0; k < kFillBytes; ++k) MemWrite(m, static_cast<uint16_t>(address + k), value);
}

void DebugFillFromFields(Vg5000& m, Debugger& debugger, const char* loadAddressField, const char* fillByteField) {
    debugger.loadAddress = ReadAddressField(loadAddressField);
    debugger.fillByte = ReadByteField(fillByteField);
    DebugFill(m, debugger.loadAddress, debugger.fillByte);
}
