// ROM selection and patching, RAM clearing, the two resets.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/ef9345/ef9345.h"
#include "core/files/files.h"
#include "core/host/frame_buffer.h"
#include "core/machine/machine.h"
#include "core/machine/tape_trap.h"
#include "core/z80/z80.h"

Vg5000 vg;
Ef9345State& ef9345 = vg.ef9345;
FrameBuffer& frameBuffer = vg.frameBuffer;
uint32_t (&palette)[16] = vg.frameBuffer.palette;
FrontEndHooks frontEnd;

// What an address with nothing behind it reads, and where writes that
// nothing accepts go.
static const uint8_t zeroPage[kZ80PageSize] = {};
static uint8_t sinkPage[kZ80PageSize];

void MachineMapMemory() {
    Z80Bus& bus = vg.bus;
    for (int page = 0; page < kZ80Pages; ++page) {
        int address = page << kZ80PageShift;
        const uint8_t* read = zeroPage;
        uint8_t* write = sinkPage;
        if (address < 0x4000) {
            read = vg.rom + address;
            if (address >= vg.writeFloor) write = vg.rom + address;
        } else if (vg.config.sdInterface && address == 0xE000) {
            read = sdDosRom;
        } else if (vg.config.sdInterface || address + kZ80PageSize - 1 <= vg.ramTop) {
            read = write = vg.ram + (address - 0x4000);
        }
        bus.readPage[page] = read;
        bus.writePage[page] = write;
    }
}

static uint8_t BusPortIn(void*, uint16_t port) { return PortIn(port); }
static void BusPortOut(void*, uint16_t port, uint8_t value) { PortOut(port, value); }
void MachineTapeTrap(void*, Z80State& s) { TapeTrap(s); }

// The map of the standard machine from the start (see Machine), the ports
// always the machine's.
[[maybe_unused]] static const bool busReady = [] {
    vg.bus.context = nullptr;
    vg.bus.in = BusPortIn;
    vg.bus.out = BusPortOut;
    vg.bus.trap = nullptr;
    MachineMapMemory();
    return true;
}();

int RamTopFor(int ramExtension) { return 0x7FFF + 0x4000 * ramExtension; }

void SetPause(bool paused) {
    if (vg.pauseLocked) return;
    vg.paused = paused;
    if (frontEnd.pauseChanged) frontEnd.pauseChanged(paused);
}

static void WriteRomByte(int address, uint8_t value) {
    if (address < kRomSize) vg.rom[address] = value;
}

static std::string externalRomPath = "korvex.rom";

void SetExternalRomPath(const char* path) { externalRomPath = (path && *path) ? path : "korvex.rom"; }

static std::string romLoadNote;

const char* RomLoadNote() { return romLoadNote.c_str(); }

void LoadRom() {
    romLoadNote.clear();
    RomPatches& p = vg.romPatches;
    vg.rom = vg.romImage;
    if (vg.config.romChoice == 0 || vg.config.romChoice == 1) {
        std::memcpy(vg.romImage, vg.config.romChoice == 0 ? basicRom10 : basicRom11, kRomSize);
        p = kBuiltinRomPatches;
    } else {
        p = RomPatches{0, 0, 0, 0, 0};
        // At most the ROM and its five patch addresses, from a regular file
        // (a FIFO or a device named korvex.rom is not read).
        std::vector<uint8_t> file;
        std::string reason;
        if (!ReadFileStart(externalRomPath.c_str(), kRomSize + 10, file, reason)) {
            romLoadNote = externalRomPath + ": " + reason;
        } else {
            size_t got = std::min(file.size(), static_cast<size_t>(kRomSize));
            if (got > 0) std::memcpy(vg.externalRom, file.data(), got);  // an empty file has no data()
            if (got < static_cast<size_t>(kRomSize))
                romLoadNote = externalRomPath + ": " + std::to_string(got) + " bytes, less than the " +
                              std::to_string(kRomSize) + " of a ROM";
            if (got == static_cast<size_t>(kRomSize)) {
                // Trailing addresses, high byte first; a missing one stays 0
                // and so does every later one.
                uint16_t* order[5] = {&p.tapeReadTrap, &p.tapeWriteTrap, &p.tapeStartTrap,
                                      &p.jumpPatch, &p.retPatch};
                size_t at = kRomSize;
                for (uint16_t* field : order) {
                    if (at + 2 > file.size()) break;
                    *field = static_cast<uint16_t>(file[at] << 8 | file[at + 1]);
                    at += 2;
                }
            }
        }
        std::memcpy(vg.romImage, vg.externalRom, kRomSize);
    }
    // A patch at the top of the address range would spill past the ROM; a
    // byte beyond 0x3FFF is dropped (addresses are not wrapped, so a patch
    // at 0xFFFF cannot reach 0x0000).
    const uint16_t traps[3] = {p.tapeWriteTrap, p.tapeStartTrap, p.tapeReadTrap};
    for (uint16_t a : traps) {
        if (a > 0) {
            WriteRomByte(a, 0xED);
            WriteRomByte(a + 1, 0xFE);
        }
    }
    if (p.jumpPatch > 0) {
        WriteRomByte(p.jumpPatch, 0xAF);
        WriteRomByte(p.jumpPatch + 1, 0x1F);
    }
    if (p.retPatch > 0) WriteRomByte(p.retPatch, 0xC9);
    MachineMapMemory();
}

void ClearRam() {
    std::memset(vg.ram, 0, sizeof vg.ram);
    if (vg.config.sdInterface) std::memcpy(vg.ram + (0xE000 - 0x4000), sdDosRom, kDosRomSize);
}

void MachinePowerOn() {
    Z80Reset(vg.cpu);
    Ef9345Reset(vg.ef9345);
    vg.ef9345.busyCycles = 0;
    MachineSetPeriods();
    BuildPalette(vg.frameBuffer);
    LoadRom();
    ClearRam();
    vg.bus.trap = MachineTapeTrap;
}

void InitProgram() {
    vg.frameCounter = 0;
    vg.blinkCounter = 0;
    vg.lineCounter = 0;
    vg.lineIndex = 0;
    vg.soundLevel = 0;
    vg.cycleDebt = 0;
    vg.portLatch[7] = 0xFF;
    vg.portLatch[8] = 0xFF;
    for (int row = 0x80; row <= 0x87; ++row) vg.portLatch[row] = 0xFF;
    vg.cpu.pc = 0x0033;
}
