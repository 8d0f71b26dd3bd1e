// ROM selection and patching, RAM clearing, the two resets.
#include <cstdlib>
#include <cstring>

#include "core/ef9345/ef9345.h"
#include "core/host/frame_buffer.h"
#include "core/machine/machine.h"
#include "core/machine/tape_trap.h"
#include "core/machine/typing_steps.h"
#include "core/z80/z80.h"


// What an address with nothing behind it reads (writes that nothing accepts
// go to the record's sink page).
static const uint8_t zeroPage[kZ80PageSize] = {};

// Each page starts from the fallback, reading zeros and writing to the sink, and the branches
// override only what the address really has. Pages hold pointers taken here, so a changed input
// has no effect until this runs again.
void MachineMapMemory(Vg5000& m) {
    Z80Bus& bus = m.bus;
    for (int page = 0; page < kZ80Pages; ++page) {
        int address = page << kZ80PageShift;
        const uint8_t* read = zeroPage;
        uint8_t* write = m.sinkPage;
        if (address < 0x4000) {
            read = m.rom + address;
            // With writeFloor at 0x4000 no ROM page passes and writes stay in the sink; at 0 they
            // all do, so a debugger patch lands in the image.
            if (address >= m.writeFloor) write = m.rom + address;
        } else if (m.config.sdInterface && address == 0xE000) {
            // Tested before the RAM case, which would otherwise claim this page; write is left on
            // the sink.
            read = sdDosRom;
        } else if (m.config.sdInterface || address + kZ80PageSize - 1 <= m.ramTop) {
            read = write = m.ram + (address - 0x4000);
        }
        Z80BusSetPage(bus, page, read, write);
    }
}

static uint8_t BusPortIn(void* context, uint16_t port) { return PortIn(*static_cast<Vg5000*>(context), port); }
static void BusPortOut(void* context, uint16_t port, uint8_t value) { PortOut(*static_cast<Vg5000*>(context), port, value); }
void MachineTapeTrap(void* context, Z80State& s) { TapeTrap(*static_cast<Vg5000*>(context), s); }

void MachineInit(Vg5000& m) {
    std::memcpy(m.romImage, basicRom11, kRomSize);
    m.rom = m.romImage;
    // The bus keeps the record's own address, so a record copied elsewhere needs this set again,
    // as MachinePowerOn does.
    m.bus.context = &m;
    m.bus.in = BusPortIn;
    m.bus.out = BusPortOut;
    // No tape trap until MachinePowerOn installs it.
    m.bus.trap = nullptr;
    MachineMapMemory(m);
    StandardPalette(m.palette);
}

void MachineRelease(Vg5000& m) {
    TypingRelease(m);
    std::free(m.tapeDeck.data);
    // Clears the freed pointer too, so a second release frees nothing twice.
    m.tapeDeck = TapeDeck{};
    std::free(m.sdCard.sdImage);
    m.sdCard.sdImage = nullptr;
    m.sdCard.sdSize = 0;
}

void Vg5000Release::operator()(Vg5000* m) const {
    if (!m) return;
    MachineRelease(*m);
    delete m;
}

Vg5000Owner MachineNew() {
    // The parentheses zero the fields without initialisers, such as config.sdInterface, which
    // MachineInit reads through MachineMapMemory.
    Vg5000Owner m(new Vg5000());
    MachineInit(*m);
    return m;
}

// 0 gives 0x7FFF, 1 gives 0xBFFF, 2 gives 0xFFFF.
int RamTopFor(int ramExtension) { return 0x7FFF + 0x4000 * ramExtension; }

static void WriteRomByte(Vg5000& m, int address, uint8_t value) {
    if (address < kRomSize) m.rom[address] = value;
}

void LoadRom(Vg5000& m, const ExternalRom& external) {
    RomPatches& p = m.romPatches;
    // Before the patches, since WriteRomByte writes through m.rom, which may have pointed at
    // another image.
    m.rom = m.romImage;
    if (m.config.romChoice == 0 || m.config.romChoice == 1) {
        std::memcpy(m.romImage, m.config.romChoice == 0 ? basicRom10 : basicRom11, kRomSize);
        p = kBuiltinRomPatches;
    } else {
        std::memcpy(m.romImage, external.image, kRomSize);
        p = external.patches;
    }
    // A patch at the top of the address range would spill past the ROM; a
    // byte beyond 0x3FFF is dropped (addresses are not wrapped, so a patch
    // at 0xFFFF cannot reach 0x0000).
    const uint16_t traps[3] = {p.tapeWriteTrap, p.tapeStartTrap, p.tapeReadTrap};
    // With the built-in addresses, 0x3AA9 receives ED and 0x3AAA receives FE.
    for (uint16_t a : traps) {
        if (a > 0) {
            WriteRomByte(m, a, 0xED);
            WriteRomByte(m, a + 1, 0xFE);
        }
    }
    if (p.jumpPatch > 0) {
        WriteRomByte(m, p.jumpPatch, 0xAF);
        WriteRomByte(m, p.jumpPatch + 1, 0x1F);
    }
    if (p.retPatch > 0) WriteRomByte(m, p.retPatch, 0xC9);
    MachineMapMemory(m);
}

void ClearRam(Vg5000& m) {
    std::memset(m.ram, 0, sizeof m.ram);
    // The processor reads this range from sdDosRom through the map; this copy is for what reads
    // m.ram directly.
    if (m.config.sdInterface) std::memcpy(m.ram + (0xE000 - 0x4000), sdDosRom, kDosRomSize);
}

void MachinePowerOn(Vg5000& m, const ExternalRom& external) {
    Z80Reset(m.cpu);
    Ef9345Reset(m.ef9345);
    m.ef9345.busyCycles = 0;
    MachineSetPeriods(m);
    StandardPalette(m.palette);
    LoadRom(m, external);
    ClearRam(m);
    m.bus.context = &m;
    m.bus.trap = MachineTapeTrap;
}

void InitProgram(Vg5000& m) {
    m.frameCounter = 0;
    m.blinkCounter = 0;
    m.lineCounter = 0;
    m.lineIndex = 0;
    // Needs framePeriod, so MachineSetPeriods must have run. At 4000 kHz the frame is 80000 cycles
    // and slot 0 gets 80000 / 31 = 2580.
    m.linePeriod = MachineRowSlotCycles(m.framePeriod, 0);
    m.soundLevel = 0;
    m.cycleDebt = 0;
    // All bits set means nothing pressed, for the joysticks here and the keyboard rows below.
    m.portLatch[7] = 0xFF;
    m.portLatch[8] = 0xFF;
    for (int row = 0x80; row <= 0x87; ++row) m.portLatch[row] = 0xFF;
    m.cpu.pc = 0x0033;
}
