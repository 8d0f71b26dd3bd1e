/*
 * Checks how the debugger's patch, fill and load calls write to the machine's memory. Patches and
 * loads reach the ROM below 0x4000, while fills leave it alone. Tests start from known bytes, call
 * the tool, then compare memory through MemRead or directly in the rom and m.ram arrays. Calls
 * that take text fields also update the shared Debugger, and writeFloor has to be 0x4000 again
 * after a patch or load.
 */
#include "core/debugger/memory_tools.h"
#include "core/settings/settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "machine_fixture.h"

namespace {

class MemoryTools : public DebuggerMachine {};

TEST_F(MemoryTools, PatchReachesTheRomAndRestoresTheFloor) {
    EXPECT_EQ(DebugPatch(m, 0x0000, 0xC9), 0x0001);
    EXPECT_EQ(rom[0], 0xC9);
    EXPECT_EQ(m.writeFloor, 0x4000);
    // The normal path still refuses the ROM afterwards.
    MemWrite(m, 0x0001, 0x77);
    EXPECT_EQ(rom[1], 0x00);
}

TEST_F(MemoryTools, PatchAtFfffWrapsToZero) {
    EXPECT_EQ(DebugPatch(m, 0xFFFF, 0x5A), 0x0000);
    EXPECT_EQ(MemRead(m, 0xFFFF), 0x5A);

    DebugModify(m, debugger, "ffff", "a5");
    EXPECT_EQ(MemRead(m, 0xFFFF), 0xA5);
    EXPECT_EQ(debugger.memoryAddress, 0x0000);
    // Repeated Modify patches consecutive bytes from there.
    DebugModify(m, debugger, "0", "c9");
    // Parsing stops at the first character that is not a hex digit, so 12X gives 0x12.
    DebugModify(m, debugger, "1", "12X");
    EXPECT_EQ(rom[0], 0xC9);
    EXPECT_EQ(rom[1], 0x12);
    EXPECT_EQ(debugger.memoryAddress, 0x0002);
    EXPECT_EQ(m.writeFloor, 0x4000);
}

TEST_F(MemoryTools, PatchKeepsTheMemoryMapRefusals) {
    m.config.sdInterface = true;
    MachineMapMemory(m);
    uint8_t before = MemRead(m, 0xE000);
    // Flipping all bits gives a value that differs from the current one, so a store that got
    // through would show.
    DebugPatch(m, 0xE000, static_cast<uint8_t>(before ^ 0xFF));
    EXPECT_EQ(MemRead(m, 0xE000), before);
    EXPECT_EQ(m.ram[0xE000 - 0x4000], 0x00);
    m.config.sdInterface = false;
    MachineMapMemory(m);

    m.ramTop = 0x7FFF;
    MachineMapMemory(m);
    DebugPatch(m, 0x8000, 0x42);
    EXPECT_EQ(m.ram[0x8000 - 0x4000], 0x00);
    EXPECT_EQ(m.writeFloor, 0x4000);
}

TEST_F(MemoryTools, FillFrom3800WritesOnly4000To47ff) {
    FillAll(0xAA);
    // The fill spans 4096 bytes, 0x3800 to 0x47FF. Its first 2048 fall in the ROM and are dropped.
    DebugFillFromFields(m, debugger, "3800", "00");
    EXPECT_EQ(debugger.loadAddress, 0x3800);
    EXPECT_EQ(debugger.fillByte, 0x00);
    for (int a = 0; a < 0x10000; ++a) {
        uint8_t expected = a >= 0x4000 && a <= 0x47FF ? 0x00 : 0xAA;
        ASSERT_EQ(MemRead(m, static_cast<uint16_t>(a)), expected) << std::hex << a;
    }
}

TEST_F(MemoryTools, FillWrapsAt16BitsAndSkipsTheRom) {
    FillAll(0xAA);
    // The first 2048 bytes reach 0xFFFF; the rest wrap to 0x0000 to 0x07FF, where the ROM keeps
    // its 0xAA.
    DebugFill(m, 0xF800, 0x11);
    for (int a = 0; a < 0x10000; ++a) {
        uint8_t expected = a >= 0xF800 ? 0x11 : 0xAA;
        ASSERT_EQ(MemRead(m, static_cast<uint16_t>(a)), expected) << std::hex << a;
    }
}

std::string WriteTempFile(const char* name, const std::vector<uint8_t>& data) {
    std::string path = std::string(KORVEX_BINARY_DIR) + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f) {
        if (!data.empty()) std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
    return path;
}

TEST_F(MemoryTools, A70000ByteFileWrapsIntoTheRomAndGoesOn) {
    std::vector<uint8_t> data(70000);
    // Adding k / 256 makes neighbouring pages differ: byte 0 is 0 and byte 256 is 1, where k * 7
    // alone would give 0 for both.
    for (size_t k = 0; k < data.size(); ++k) data[k] = static_cast<uint8_t>(k * 7 + k / 256);
    std::string path = WriteTempFile("debugger_load_70000.bin", data);

    // What each address holds at the end: the last byte that landed there.
    std::vector<int> expected(0x10000, 0);
    // Byte 49152 lands at 0x0000. The last 4464 bytes land on 0x4000 to 0x516F a second time and
    // replace what the start of the file put there.
    for (size_t k = 0; k < data.size(); ++k) expected[(0x4000 + k) & 0xFFFF] = data[k];

    EXPECT_EQ(DebugLoadBinary(m, debugger, "4000", path.c_str()), 70000);
    EXPECT_EQ(debugger.loadAddress, 0x4000);
    EXPECT_EQ(m.writeFloor, 0x4000);
    for (int a = 0; a < 0x10000; ++a) ASSERT_EQ(MemRead(m, static_cast<uint16_t>(a)), expected[a]) << std::hex << a;
    // The wrap went past 0x3FFF back into RAM: 0x4000 holds byte 65536.
    EXPECT_EQ(MemRead(m, 0x4000), data[65536]);
    std::remove(path.c_str());
}

TEST_F(MemoryTools, LoadOfMissingOrEmptyFiles) {
    FillAll(0x33);
    std::string missing = std::string(KORVEX_BINARY_DIR) + "/no_such_file.bin";
    EXPECT_EQ(DebugLoadBinaryFile(m, missing.c_str(), 0x4000), -1);
    EXPECT_EQ(DebugLoadBinaryFile(m, nullptr, 0x4000), -1);
    std::string empty = WriteTempFile("debugger_load_empty.bin", {});
    EXPECT_EQ(DebugLoadBinaryFile(m, empty.c_str(), 0x4000), 0);
    for (int a = 0; a < 0x10000; ++a) ASSERT_EQ(MemRead(m, static_cast<uint16_t>(a)), 0x33);
    EXPECT_EQ(m.writeFloor, 0x4000);
    std::remove(empty.c_str());
}

TEST_F(MemoryTools, LoadBytesDropsWhatTheMapRefuses) {
    m.ramTop = 0x7FFF;
    MachineMapMemory(m);
    std::vector<uint8_t> data(0x10, 0x99);
    // Eight bytes fit at 0x7FF8 to 0x7FFF; the other eight, for 0x8000 to 0x8007, lie above ramTop
    // and are dropped.
    DebugLoadBytes(m, 0x7FF8, data.data(), data.size());
    EXPECT_EQ(MemRead(m, 0x7FFF), 0x99);
    EXPECT_EQ(m.ram[0x8000 - 0x4000], 0x00);
    EXPECT_EQ(m.ram[0x8007 - 0x4000], 0x00);
}

}  // namespace
