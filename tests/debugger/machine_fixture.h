// A machine with a writable ROM image and 48 KB of RAM, all bytes known,
// and a freshly reset EF9345.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/debugger/debugger.h"
#include "core/debugger/symbols.h"
#include "core/ef9345/ef9345.h"
#include "core/machine/machine.h"
#include "core/settings/settings.h"
#include "core/z80/z80.h"
#include "tests/support/machine_record.h"

class DebuggerMachine : public MachineTest {
protected:
    Debugger debugger{};  // the debugger's state and its labels, the test's own
    SymbolTable symbols;
    uint8_t rom[kRomSize];  // the test's ROM, which the debugger may patch

    void SetUp() override {
        m.config.sdInterface = false;
        m.config.ramExtension = 2;
        debugger.memoryAddress = 0;
        debugger.loadAddress = 0x4000;
        debugger.fillByte = 0xFF;
        debugger.breakpoint = 0;
        m.rom = rom;
        m.ramTop = 0xFFFF;
        m.writeFloor = 0x4000;
        MachineMapMemory(m);
        std::memset(rom, 0, sizeof rom);
        std::memset(m.ram, 0, sizeof m.ram);
        std::memset(m.portLatch, 0, sizeof m.portLatch);
        ClearSymbols(symbols);
        Ef9345Reset(m.ef9345);
    }
    void TearDown() override {
        ClearSymbols(symbols);
        Ef9345Reset(m.ef9345);
    }

    // Raw store that ignores writeFloor, for setting up memory.
    void Poke(uint16_t address, const std::vector<uint8_t>& bytes) {
        for (uint8_t b : bytes) {
            if (address < 0x4000)
                rom[address] = b;
            else
                m.ram[address - 0x4000] = b;
            address = static_cast<uint16_t>(address + 1);
        }
    }
    void FillAll(uint8_t value) {
        std::memset(rom, value, sizeof rom);
        std::memset(m.ram, value, sizeof m.ram);
    }
};
