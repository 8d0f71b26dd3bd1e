// Patch, binary load and fill.
#include "core/debugger/memory_tools.h"

#include <cstdio>

#include "core/debugger/fields.h"
#include "core/machine/machine.h"

uint16_t DebugPatch(uint16_t address, uint8_t value) {
    int floor = machine.writeFloor;
    machine.writeFloor = 0;
    MachineMapMemory();
    MemWrite(address, value);
    machine.writeFloor = floor;
    MachineMapMemory();
    return static_cast<uint16_t>(address + 1);
}

void DebugModify(const char* addressField, const char* valueField) {
    settings.debugMemoryAddress = ReadAddressField(addressField);
    uint8_t value = ReadByteField(valueField);
    settings.debugMemoryAddress = DebugPatch(settings.debugMemoryAddress, value);
}

void DebugLoadBytes(uint16_t address, const uint8_t* data, size_t size) {
    if (!data) return;
    int floor = machine.writeFloor;
    machine.writeFloor = 0;
    MachineMapMemory();
    for (size_t k = 0; k < size; ++k) MemWrite(static_cast<uint16_t>(address + k), data[k]);
    machine.writeFloor = floor;
    MachineMapMemory();
}

long long DebugLoadBinaryFile(const char* path, uint16_t address) {
    FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return -1;
    uint8_t buffer[4096];
    long long total = 0;
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        DebugLoadBytes(static_cast<uint16_t>(address + total), buffer, got);
        total += static_cast<long long>(got);
    }
    std::fclose(f);
    return total;
}

long long DebugLoadBinary(const char* loadAddressField, const char* path) {
    settings.debugLoadAddress = ReadAddressField(loadAddressField);
    return DebugLoadBinaryFile(path, settings.debugLoadAddress);
}

void DebugFill(uint16_t address, uint8_t value) {
    for (int k = 0; k < kFillBytes; ++k) MemWrite(static_cast<uint16_t>(address + k), value);
}

void DebugFillFromFields(const char* loadAddressField, const char* fillByteField) {
    settings.debugLoadAddress = ReadAddressField(loadAddressField);
    settings.debugFillByte = ReadByteField(fillByteField);
    DebugFill(settings.debugLoadAddress, settings.debugFillByte);
}
