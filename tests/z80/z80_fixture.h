// A machine with writable memory everywhere (a zeroed ROM buffer, 48 KB of
// RAM, writeFloor 0) and a recording port bus, for running code through
// Z80Execute.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/machine/machine.h"
#include "core/z80/tables.h"
#include "core/z80/z80.h"

struct PortAccess {
    uint16_t port;
    uint8_t value;
    bool operator==(const PortAccess&) const = default;
};

struct PortRecorder {
    std::vector<PortAccess> reads;
    std::vector<PortAccess> writes;
    std::vector<uint8_t> inputs;  // bytes the next reads return, then 0xFF
    size_t nextInput = 0;
};

inline PortRecorder portRecorder;

inline uint8_t RecordedPortIn(void*, uint16_t port) {
    uint8_t v = portRecorder.nextInput < portRecorder.inputs.size() ? portRecorder.inputs[portRecorder.nextInput++]
                                                                    : 0xFF;
    portRecorder.reads.push_back({port, v});
    return v;
}

inline void RecordedPortOut(void*, uint16_t port, uint8_t value) { portRecorder.writes.push_back({port, value}); }

class Z80Test : public ::testing::Test {
protected:
    void SetUp() override {
        static uint8_t rom[kRomSize];
        std::memset(rom, 0, sizeof rom);
        vg.rom = rom;
        vg.config.sdInterface = false;
        vg.config.ramExtension = 2;
        vg.ramTop = 0xFFFF;
        vg.writeFloor = 0;
        MachineMapMemory(vg);
        std::memset(vg.ram, 0, sizeof vg.ram);
        Z80Reset(vg.cpu);
        portRecorder = PortRecorder{};
        machineBus = vg.bus;
        vg.bus.in = RecordedPortIn;
        vg.bus.out = RecordedPortOut;
        vg.bus.trap = nullptr;
    }

    void TearDown() override {
        vg.bus.in = machineBus.in;
        vg.bus.out = machineBus.out;
        vg.bus.trap = machineBus.trap;
    }

    Z80Bus machineBus;

    static void Poke(uint16_t address, std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) MemWrite(vg, address++, b);
    }
    static void Poke(uint16_t address, const std::vector<uint8_t>& bytes) {
        for (uint8_t b : bytes) MemWrite(vg, address++, b);
    }
    static int32_t RunAt(uint16_t address, const std::vector<uint8_t>& code, int32_t budget = 1) {
        Poke(address, code);
        vg.cpu.pc = address;
        return Z80Execute(vg.cpu, vg.bus, budget);
    }
    static uint8_t Peek(uint16_t address) { return MemRead(vg, address); }
    static uint16_t PeekWord(uint16_t address) {
        return static_cast<uint16_t>(MemRead(vg, address) | MemRead(vg, static_cast<uint16_t>(address + 1)) << 8);
    }

    // Puts code at `address`, points pc at it and runs one call with the budget.
    static int32_t RunAt(uint16_t address, std::initializer_list<uint8_t> code, int32_t budget = 1) {
        Poke(address, code);
        vg.cpu.pc = address;
        return Z80Execute(vg.cpu, vg.bus, budget);
    }

    static uint8_t A() { return Hi(vg.cpu.af); }
    static uint8_t F() { return Lo(vg.cpu.af); }
    static void SetAF(uint8_t a, uint8_t f) { vg.cpu.af = static_cast<uint16_t>(a << 8 | f); }
};

// One instruction run from 0x8000 with budget 1. Register fields left at -1
// are 0 on entry and must be unchanged on exit.
struct Regs {
    int af = -1, bc = -1, de = -1, hl = -1, ix = -1, iy = -1, sp = -1;
};

struct MemByte {
    uint16_t address;
    uint8_t value;
};

struct OpCase {
    const char* name;
    std::vector<uint8_t> code;
    Regs in;
    Regs out;
    int cycles;
    int pc = -1;  // -1: the address after the code
    std::vector<MemByte> memIn = {};
    std::vector<MemByte> memOut = {};
};

inline void RunOpCase(const OpCase& c) {
    SCOPED_TRACE(c.name);
    std::memset(vg.ram, 0, sizeof vg.ram);
    Z80Reset(vg.cpu);
    for (const MemByte& m : c.memIn) MemWrite(vg, m.address, m.value);
    uint16_t at = 0x8000;
    for (size_t k = 0; k < c.code.size(); ++k) MemWrite(vg, static_cast<uint16_t>(at + k), c.code[k]);
    auto in = [](int v) { return static_cast<uint16_t>(v < 0 ? 0 : v); };
    vg.cpu.af = in(c.in.af); vg.cpu.bc = in(c.in.bc); vg.cpu.de = in(c.in.de); vg.cpu.hl = in(c.in.hl);
    vg.cpu.ix = in(c.in.ix); vg.cpu.iy = in(c.in.iy);
    vg.cpu.sp = c.in.sp < 0 ? 0xF000 : static_cast<uint16_t>(c.in.sp);
    Regs before{vg.cpu.af, vg.cpu.bc, vg.cpu.de, vg.cpu.hl, vg.cpu.ix, vg.cpu.iy, vg.cpu.sp};
    vg.cpu.pc = at;
    int32_t result = Z80Execute(vg.cpu, vg.bus, 1);
    EXPECT_EQ(1 - result, c.cycles) << "cycles";
    int pc = c.pc < 0 ? at + static_cast<int>(c.code.size()) : c.pc;
    EXPECT_EQ(vg.cpu.pc, pc) << "pc";
    auto out = [](int expected, int before) { return expected < 0 ? before : expected; };
    EXPECT_EQ(vg.cpu.af, out(c.out.af, before.af)) << "af";
    EXPECT_EQ(vg.cpu.bc, out(c.out.bc, before.bc)) << "bc";
    EXPECT_EQ(vg.cpu.de, out(c.out.de, before.de)) << "de";
    EXPECT_EQ(vg.cpu.hl, out(c.out.hl, before.hl)) << "hl";
    EXPECT_EQ(vg.cpu.ix, out(c.out.ix, before.ix)) << "ix";
    EXPECT_EQ(vg.cpu.iy, out(c.out.iy, before.iy)) << "iy";
    EXPECT_EQ(vg.cpu.sp, out(c.out.sp, before.sp)) << "sp";
    for (const MemByte& m : c.memOut) EXPECT_EQ(MemRead(vg, m.address), m.value) << "memory at " << m.address;
}

inline void RunOpCases(const std::vector<OpCase>& cases) {
    for (const OpCase& c : cases) RunOpCase(c);
}
