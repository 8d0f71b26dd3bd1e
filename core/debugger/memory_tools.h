// The debugger's writes into memory: patch one byte, load a binary file,
// fill 4 KB. Patch and load lower m.writeFloor to 0 around their own
// writes, so they reach the ROM image in force; the fill keeps the normal
// floor and never writes below 0x4000. MemWrite's other refusals (the DOS
// ROM area while the SD interface is on, addresses above the RAM top while
// it is off) drop bytes silently.
#pragma once

#include <cstddef>
#include <cstdint>

struct Debugger;
struct Vg5000;

constexpr int kFillBytes = 4096;

// Writes value at address with the floor at 0; returns the next address
// (16-bit wrap: FFFF is followed by 0000).
uint16_t DebugPatch(Vg5000& m, uint16_t address, uint8_t value);

// "Modify": reads the address and value fields, patches, and leaves
// debugger.memoryAddress on the next address.
void DebugModify(Vg5000& m, Debugger& debugger, const char* addressField, const char* valueField);

// Writes size bytes from address on, wrapping at 16 bits, with the floor at
// 0 (any size: a file longer than 64 KB goes round again).
void DebugLoadBytes(Vg5000& m, uint16_t address, const uint8_t* data, size_t size);

// Loads the whole file at path to address. Returns the number of bytes read
// from the file, or -1 when it cannot be opened, is not a regular file or is
// larger than kMaxDebugLoadBytes (nothing written).
constexpr long long kMaxDebugLoadBytes = 16 << 20;
long long DebugLoadBinaryFile(Vg5000& m, const char* path, uint16_t address);

// "Load binary file" after the file dialog: reads the load address field into
// debugger.loadAddress, then loads path there.
long long DebugLoadBinary(Vg5000& m, Debugger& debugger, const char* loadAddressField, const char* path);

// Writes value at address + 0 .. 4095 (16-bit wrap) with the normal floor.
void DebugFill(Vg5000& m, uint16_t address, uint8_t value);

// "Load 4Kbytes": reads the load address and fill byte fields into debugger,
// then fills.
void DebugFillFromFields(Vg5000& m, Debugger& debugger, const char* loadAddressField, const char* fillByteField);
