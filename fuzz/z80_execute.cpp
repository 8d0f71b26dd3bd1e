// Any program in any register state: the CPU must keep its accounting
// (every call returns 0 or less, no enable left pending, bits 4 and 6 of
// iff never set) and every call must end, whatever the bytes are.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/machine/machine.h"
#include "core/z80/z80.h"
#include "fuzz/fuzz_machine.h"

static uint8_t fuzzRom[kRomSize];
static uint8_t FuzzPortIn(void*, uint16_t port) { return static_cast<uint8_t>(port ^ (port >> 8)); }
static void FuzzPortOut(void*, uint16_t, uint8_t) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Vg5000& m = FuzzMachine();
    if (size < kZ80StoredBytes + 2) return 0;
    Z80Bus machineBus = m.bus;
    m.bus.in = FuzzPortIn;
    m.bus.out = FuzzPortOut;
    m.bus.trap = nullptr;
    m.config.sdInterface = data[0] & 1;
    m.config.ramExtension = (data[0] >> 1) % 3;
    m.ramTop = RamTopFor(m.config.ramExtension);
    m.writeFloor = (data[0] & 8) ? 0 : 0x4000;
    m.rom = fuzzRom;
    MachineMapMemory(m);
    std::memset(fuzzRom, 0, sizeof fuzzRom);
    std::memset(m.ram, 0, sizeof m.ram);
    Z80Reset(m.cpu);
    uint8_t image[kZ80StoredBytes];
    std::memcpy(image, data + 1, kZ80StoredBytes);
    image[24] &= 0x8F;  // a stored image never holds bits 4-6
    Z80LoadImage(m.cpu, image);
    // The rest of the input is the program, at pc and repeated after it.
    const uint8_t* code = data + 1 + kZ80StoredBytes;
    size_t codeSize = size - 1 - kZ80StoredBytes;
    uint16_t at = m.cpu.pc;
    int saved = m.writeFloor;
    m.writeFloor = 0;
    MachineMapMemory(m);
    for (size_t k = 0; k < 0x10000; ++k) MemWrite(m, static_cast<uint16_t>(at + k), code[k % codeSize]);
    m.writeFloor = saved;
    MachineMapMemory(m);
    for (int call = 0; call < 4000; ++call) {
        int32_t result = Z80Execute(m.cpu, m.bus, 1);
        if (result > 0 || (m.cpu.iff & 0x70)) std::abort();
        if (call % 97 == 0) Z80Interrupt(m.cpu, m.bus, call % 2 ? 0xFF : kZ80NmiVector);
    }
    m.bus = machineBus;
    return 0;
}
