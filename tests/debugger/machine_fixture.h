// A machine with a writable ROM image and 48 KB of RAM, all bytes known,
// and a freshly reset EF9345.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/debugger/symbols.h"
#include "core/ef9345/ef9345.h"
#include "core/machine/machine.h"
#include "core/settings/settings.h"
#include "core/z80/z80.h"

class DebuggerMachine : public testing::Test {
protected:
    void SetUp() override {
        vg.config.sdInterface = false;
        vg.config.ramExtension = 2;
        settings.debugMemoryAddress = 0;
        settings.debugLoadAddress = 0x4000;
        settings.debugFillByte = 0xFF;
        settings.debugBreakpoint = 0;
        vg.rom = vg.externalRom;
        vg.ramTop = 0xFFFF;
        vg.writeFloor = 0x4000;
        MachineMapMemory(vg);
        std::memset(vg.externalRom, 0, sizeof vg.externalRom);
        std::memset(vg.ram, 0, sizeof vg.ram);
        std::memset(vg.portLatch, 0, sizeof vg.portLatch);
        ClearSymbols();
        Ef9345Reset(vg.ef9345);
    }
    void TearDown() override {
        ClearSymbols();
        Ef9345Reset(vg.ef9345);
    }

    // Raw store that ignores writeFloor, for setting up memory.
    static void Poke(uint16_t address, const std::vector<uint8_t>& bytes) {
        for (uint8_t b : bytes) {
            if (address < 0x4000)
                vg.externalRom[address] = b;
            else
                vg.ram[address - 0x4000] = b;
            address = static_cast<uint16_t>(address + 1);
        }
    }
    static void FillAll(uint8_t value) {
        std::memset(vg.externalRom, value, sizeof vg.externalRom);
        std::memset(vg.ram, value, sizeof vg.ram);
    }
};
