// Any program in any register state: the CPU must keep its accounting
// (every call returns 0 or less, no enable left pending, bits 4 and 6 of
// iff never set) and every call must end, whatever the bytes are.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/machine/machine.h"
#include "core/z80/z80.h"

static uint8_t fuzzRom[kRomSize];
static uint8_t FuzzPortIn(void*, uint16_t port) { return static_cast<uint8_t>(port ^ (port >> 8)); }
static void FuzzPortOut(void*, uint16_t, uint8_t) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kZ80StoredBytes + 2) return 0;
    Z80Bus machineBus = vg.bus;
    vg.bus.in = FuzzPortIn;
    vg.bus.out = FuzzPortOut;
    vg.bus.trap = nullptr;
    vg.config.sdInterface = data[0] & 1;
    vg.config.ramExtension = (data[0] >> 1) % 3;
    vg.ramTop = RamTopFor(vg.config.ramExtension);
    vg.writeFloor = (data[0] & 8) ? 0 : 0x4000;
    vg.rom = fuzzRom;
    MachineMapMemory(vg);
    std::memset(fuzzRom, 0, sizeof fuzzRom);
    std::memset(vg.ram, 0, sizeof vg.ram);
    Z80Reset(vg.cpu);
    uint8_t image[kZ80StoredBytes];
    std::memcpy(image, data + 1, kZ80StoredBytes);
    image[24] &= 0x8F;  // a stored image never holds bits 4-6
    Z80LoadImage(vg.cpu, image);
    // The rest of the input is the program, at pc and repeated after it.
    const uint8_t* code = data + 1 + kZ80StoredBytes;
    size_t codeSize = size - 1 - kZ80StoredBytes;
    uint16_t at = vg.cpu.pc;
    int saved = vg.writeFloor;
    vg.writeFloor = 0;
    MachineMapMemory(vg);
    for (size_t k = 0; k < 0x10000; ++k) MemWrite(vg, static_cast<uint16_t>(at + k), code[k % codeSize]);
    vg.writeFloor = saved;
    MachineMapMemory(vg);
    for (int call = 0; call < 4000; ++call) {
        int32_t result = Z80Execute(vg.cpu, vg.bus, 1);
        if (result > 0 || (vg.cpu.iff & 0x70)) std::abort();
        if (call % 97 == 0) Z80Interrupt(vg.cpu, vg.bus, call % 2 ? 0xFF : kZ80NmiVector);
    }
    vg.bus = machineBus;
    return 0;
}
