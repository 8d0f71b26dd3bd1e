// The machine core on a clean state, in a scratch current directory (the
// ROM file, the key map and the printer file are looked up there).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/ef9345/ef9345.h"
#include "core/machine/machine.h"
#include "core/settings/settings.h"
#include "core/z80/z80.h"
#include "tests/support/temp_dir.h"

class MachineTest : public testing::Test {
protected:
    TempDir dir;

    void SetUp() override {
        dir.Enter();
        std::string start = dir.path + "/";
        std::snprintf(startDirectory, sizeof startDirectory, "%s", start.c_str());
        PrinterSetPath(nullptr);
        vg.config.romChoice = 1;
        vg.config.ramExtension = 0;
        vg.config.sdInterface = false;
        MachineMapMemory(vg);
        vg.config.cpuKHz = 4000;
        settings.tapePath[0] = 0;
        settings.sdPath[0] = 0;
        vg.ramTop = RamTopFor(vg.config.ramExtension);
        vg.writeFloor = 0x4000;
        MachineMapMemory(vg);
        frontEnd = FrontEndHooks{};
        std::memset(vg.portLatch, 0, sizeof vg.portLatch);
    }

    void TearDown() override {
        PrinterClose();
        frontEnd = FrontEndHooks{};
    }

    static void Poke(uint16_t address, const std::vector<uint8_t>& bytes) {
        for (uint8_t b : bytes) MemWrite(vg, address++, b);
    }
};
