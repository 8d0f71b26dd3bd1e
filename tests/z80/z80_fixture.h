// Each test's own machine with writable memory everywhere (a zeroed ROM
// buffer, 48 KB of RAM, writeFloor 0) and a recording port bus, for running
// code through Z80Execute.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/machine/machine.h"
#include "core/z80/tables.h"
#include "core/z80/z80.h"
#include "tests/support/machine_record.h"

struct PortAccess {
    uint16_t port;
    uint8_t value;
    // Lets EXPECT_EQ compare whole vectors of accesses, so number, order, ports and values must
    // all agree.
    bool operator==(const PortAccess&) const = default;
};

struct PortRecorder {
    std::vector<PortAccess> reads;
    std::vector<PortAccess> writes;
    std::vector<uint8_t> inputs;  // bytes the next reads return, then 0xFF
    size_t nextInput = 0;
};

// The bus handlers below ignore their context pointer and reach the recorder through this global.
// inline gives one object across all test files that include the header, so SetUp must replace it
// to keep tests apart.
inline PortRecorder portRecorder;

inline uint8_t RecordedPortIn(void*, uint16_t port) {
    // Input bytes are used up in order, whatever the port. Once they run out a read returns 0xFF
    // and nextInput stays put, and the read is still recorded.
    uint8_t v = portRecorder.nextInput < portRecorder.inputs.size() ? portRecorder.inputs[portRecorder.nextInput++]
                                                                    : 0xFF;
    portRecorder.reads.push_back({port, v});
    return v;
}

inline void RecordedPortOut(void*, uint16_t port, uint8_t value) { portRecorder.writes.push_back({port, value}); }

// One instruction run from 0x8000 with budget 1. Register fields left at -1
// are 0 on entry and must be unchanged on exit.
struct Regs {
    // Unlike the rest, an unset sp enters as 0xF000; see RunOpCase.
    int af = -1, bc = -1, de = -1, hl = -1, ix = -1, iy = -1, sp = -1;
};

struct MemByte {
    uint16_t address;
    uint8_t value;
};

// Filled positionally by the case tables, so new members go last and need a default.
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

class Z80Test : public MachineTest {
protected:
    // Runs before each test, so memory, CPU and recorder start fresh. RunOpCase and RunCase rewind
    // parts of this again between cases, but the mapping and the bus handlers are set only here.
    void SetUp() override {
        m.rom = m.romImage;  // zeroed with the record
        m.config.sdInterface = false;
        m.config.ramExtension = 2;
        m.ramTop = 0xFFFF;
        m.writeFloor = 0;
        // Called once rom, config, ramTop and writeFloor hold this fixture's values, so whatever
        // the mapping takes from them is already right; keep the order.
        MachineMapMemory(m);
        std::memset(m.ram, 0, sizeof m.ram);
        Z80Reset(m.cpu);
        portRecorder = PortRecorder{};
        m.bus.in = RecordedPortIn;
        m.bus.out = RecordedPortOut;
        m.bus.trap = nullptr;
    }

    // Chosen for a braced list; the vector overload takes code held in a variable. address is 16
    // bits wide, so a run of bytes past 0xFFFF continues at 0x0000.
    void Poke(uint16_t address, std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) MemWrite(m, address++, b);
    }
    void Poke(uint16_t address, const std::vector<uint8_t>& bytes) {
        for (uint8_t b : bytes) MemWrite(m, address++, b);
    }
    int32_t RunAt(uint16_t address, const std::vector<uint8_t>& code, int32_t budget = 1) {
        Poke(address, code);
        m.cpu.pc = address;
        // Returns the remaining budget, not the cycles used: those are budget minus the result.
        return Z80Execute(m.cpu, m.bus, budget);
    }
    uint8_t Peek(uint16_t address) { return MemRead(m, address); }
    uint16_t PeekWord(uint16_t address) {
        // Little-endian, as the Z80 stores words. The cast wraps the second address, so a word at
        // 0xFFFF takes its high byte from 0x0000.
        return static_cast<uint16_t>(MemRead(m, address) | MemRead(m, static_cast<uint16_t>(address + 1)) << 8);
    }

    // Puts code at `address`, points pc at it and runs one call with the budget.
    int32_t RunAt(uint16_t address, std::initializer_list<uint8_t> code, int32_t budget = 1) {
        Poke(address, code);
        m.cpu.pc = address;
        return Z80Execute(m.cpu, m.bus, budget);
    }

    uint8_t A() { return Hi(m.cpu.af); }
    uint8_t F() { return Lo(m.cpu.af); }
    void SetAF(uint8_t a, uint8_t f) { m.cpu.af = static_cast<uint16_t>(a << 8 | f); }

    // Stricter than a check of listed registers: all seven pairs are compared, so a side effect on
    // one the case does not mention fails it. Registers outside Regs, such as WZ and R, are not
    // looked at.
    void RunOpCase(const OpCase& c) {
        SCOPED_TRACE(c.name);
        std::memset(m.ram, 0, sizeof m.ram);
        Z80Reset(m.cpu);
        for (const MemByte& b : c.memIn) MemWrite(m, b.address, b.value);
        uint16_t at = 0x8000;
        for (size_t k = 0; k < c.code.size(); ++k) MemWrite(m, static_cast<uint16_t>(at + k), c.code[k]);
        auto in = [](int v) { return static_cast<uint16_t>(v < 0 ? 0 : v); };
        m.cpu.af = in(c.in.af); m.cpu.bc = in(c.in.bc); m.cpu.de = in(c.in.de); m.cpu.hl = in(c.in.hl);
        m.cpu.ix = in(c.in.ix); m.cpu.iy = in(c.in.iy);
        // Gives stack instructions room in RAM, well above the code at 0x8000.
        m.cpu.sp = c.in.sp < 0 ? 0xF000 : static_cast<uint16_t>(c.in.sp);
        // Taken after the defaults are applied and before the run, so an unset output is compared
        // with the value that really went in.
        Regs before{m.cpu.af, m.cpu.bc, m.cpu.de, m.cpu.hl, m.cpu.ix, m.cpu.iy, m.cpu.sp};
        m.cpu.pc = at;
        int32_t result = Z80Execute(m.cpu, m.bus, 1);
        // With a budget of 1 the result is 1 minus the cycles run, so a 4-cycle instruction
        // returns -3.
        EXPECT_EQ(1 - result, c.cycles) << "cycles";
        int pc = c.pc < 0 ? at + static_cast<int>(c.code.size()) : c.pc;
        EXPECT_EQ(m.cpu.pc, pc) << "pc";
        auto out = [](int expected, int before) { return expected < 0 ? before : expected; };
        EXPECT_EQ(m.cpu.af, out(c.out.af, before.af)) << "af";
        EXPECT_EQ(m.cpu.bc, out(c.out.bc, before.bc)) << "bc";
        EXPECT_EQ(m.cpu.de, out(c.out.de, before.de)) << "de";
        EXPECT_EQ(m.cpu.hl, out(c.out.hl, before.hl)) << "hl";
        EXPECT_EQ(m.cpu.ix, out(c.out.ix, before.ix)) << "ix";
        EXPECT_EQ(m.cpu.iy, out(c.out.iy, before.iy)) << "iy";
        EXPECT_EQ(m.cpu.sp, out(c.out.sp, before.sp)) << "sp";
        for (const MemByte& b : c.memOut) EXPECT_EQ(MemRead(m, b.address), b.value) << "memory at " << b.address;
    }

    void RunOpCases(const std::vector<OpCase>& cases) {
        for (const OpCase& c : cases) RunOpCase(c);
    }
};
