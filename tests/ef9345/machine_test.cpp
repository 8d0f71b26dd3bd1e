// The EF9345 as the machine reaches it: ports 0x8F / 0xCF and the cold start.
#include <gtest/gtest.h>

#include "core/ef9345/ef9345.h"
#include "core/host/frame_buffer.h"
#include "core/machine/machine.h"

namespace {

TEST(Ef9345Machine, PortsReachTheChipThroughTheAddressLatch) {
    Ef9345Reset();
    ef9345.busyCycles = 0;
    PortOut(0x8F, 0x21);
    PortOut(0xCF, 0x12);
    PortOut(0x8F, 0x28);
    PortOut(0xCF, 0x81);
    EXPECT_EQ(ef9345.tgs, 0x12);
    EXPECT_EQ(ef9345.busyCycles, 8);
    // An IN from 0xCF with the address still 0x28 reads the status and runs
    // the command again; the high byte of the port address plays no part.
    PortOut(0x8F, 0x21);
    PortOut(0x12CF, 0x40);
    PortOut(0x8F, 0x28);
    ef9345.busyCycles = 0;
    EXPECT_EQ(PortIn(0xABCF) & 0x80, 0x00);
    EXPECT_EQ(ef9345.tgs, 0x40);
    EXPECT_EQ(ef9345.busyCycles, 8);
    // Outside 0x20-0x2F the chip is not reached.
    PortOut(0x8F, 0x30);
    EXPECT_EQ(PortIn(0xCF), 0x80);
    PortOut(0xCF, 0x99);
    EXPECT_EQ(ef9345.reg[0], 0x81);
}

TEST(Ef9345Machine, ColdStartResetsTheChipAndBuildsThePalette) {
    ef9345.reg[5] = 7;
    ef9345.pat = 0x77;
    ef9345.memory[0x1234] = 9;
    ef9345.busyCycles = 500;
    ef9345.f1Held = true;
    for (uint32_t& p : palette) p = 0x123456;
    ColdStart();
    for (int i = 0; i < kEf9345RegisterBytes; ++i) EXPECT_EQ(Ef9345PeekRegister(i), 0) << i;
    EXPECT_EQ(ef9345.memory[0x1234], 0);
    EXPECT_EQ(ef9345.busyCycles, 0);
    EXPECT_FALSE(ef9345.f1Held);
    EXPECT_EQ(palette[0], 0x000000u);
    EXPECT_EQ(palette[7], 0xFFFFFFu);
    EXPECT_EQ(palette[12], 0x0000FFu);
}

}  // namespace
