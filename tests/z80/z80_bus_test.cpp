// The processor reaches memory, ports and the trap only through the bus it
// is given: a bus of its own here, nothing of the machine's.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/z80/z80.h"

namespace {

struct OwnBus {
    uint8_t memory[0x10000];
    uint8_t readOnly[kZ80PageSize];  // shown at 0xC000, writes refused
    uint8_t sink[kZ80PageSize];
    std::vector<uint16_t> inPorts;
    std::vector<std::pair<uint16_t, uint8_t>> outs;
    int traps = 0;
    Z80Bus bus;
};

uint8_t OwnIn(void* context, uint16_t port) {
    auto* own = static_cast<OwnBus*>(context);
    own->inPorts.push_back(port);
    return 0x5A;
}

void OwnOut(void* context, uint16_t port, uint8_t value) {
    static_cast<OwnBus*>(context)->outs.push_back({port, value});
}

void OwnTrap(void* context, Z80State& s) {
    static_cast<OwnBus*>(context)->traps += 1;
    s.bc = 0x1234;
}

void Build(OwnBus& own) {
    std::memset(own.memory, 0, sizeof own.memory);
    std::memset(own.readOnly, 0xAB, sizeof own.readOnly);
    for (int page = 0; page < kZ80Pages; ++page) {
        Z80BusSetPage(own.bus, page, own.memory + page * kZ80PageSize, own.memory + page * kZ80PageSize);
    }
    Z80BusSetPage(own.bus, 0xC, own.readOnly, own.sink);
    own.bus.context = &own;
    own.bus.in = OwnIn;
    own.bus.out = OwnOut;
    own.bus.trap = OwnTrap;
}

TEST(Z80Bus, MemoryPortsAndTrapGoThroughTheBusGiven) {
    static OwnBus own;
    Build(own);
    const uint8_t program[] = {
        0x3A, 0x00, 0xC0,  // LD A,(C000h): the read-only page
        0x32, 0x10, 0x80,  // LD (8010h),A
        0x32, 0x00, 0xC0,  // LD (C000h),A: refused
        0x3E, 0x12,        // LD A,12h
        0xD3, 0x34,        // OUT (34h),A: port 1234h
        0xDB, 0x56,        // IN A,(56h): port 1256h
        0xED, 0xFE,        // trap
        0x76,              // HALT
    };
    std::memcpy(own.memory + 0x4000, program, sizeof program);
    Z80State s;
    Z80Reset(s);
    s.pc = 0x4000;
    for (int k = 0; k < 20 && !s.halted; ++k) Z80Execute(s, own.bus, 1);
    ASSERT_TRUE(s.halted);
    EXPECT_EQ(own.memory[0x8010], 0xAB);
    EXPECT_EQ(own.readOnly[0], 0xAB);
    EXPECT_EQ(own.sink[0], 0xAB);
    EXPECT_EQ(own.outs, (std::vector<std::pair<uint16_t, uint8_t>>{{0x1234, 0x12}}));
    EXPECT_EQ(own.inPorts, (std::vector<uint16_t>{0x1256}));
    EXPECT_EQ(Hi(s.af), 0x5A);
    EXPECT_EQ(own.traps, 1);
    EXPECT_EQ(s.bc, 0x1234);
}

TEST(Z80Bus, NullTrapDoesNothingAndInterruptsPushThroughTheBus) {
    static OwnBus own;
    Build(own);
    own.bus.trap = nullptr;
    const uint8_t program[] = {0xED, 0xFE, 0x00};  // trap (8 cycles), NOP
    std::memcpy(own.memory + 0x4000, program, sizeof program);
    Z80State s;
    Z80Reset(s);
    s.pc = 0x4000;
    s.sp = 0x9000;
    EXPECT_EQ(Z80Execute(s, own.bus, 1), -7);
    EXPECT_EQ(s.pc, 0x4002);
    s.iff = kIffIff1 | kIffIff2 | kIffMode1;
    Z80Interrupt(s, own.bus, 0xFF);
    EXPECT_EQ(s.pc, 0x0038);
    EXPECT_EQ(own.memory[0x8FFF], 0x40);
    EXPECT_EQ(own.memory[0x8FFE], 0x02);
}

}  // namespace
