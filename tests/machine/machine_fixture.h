// The machine core on a clean state, in a scratch current directory (the
// ROM file, the key map and the printer file are looked up there).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/ef9345/ef9345.h"
#include "core/machine/machine.h"
#include "core/shell/printer.h"
#include "core/settings/settings.h"
#include "core/z80/z80.h"
#include "tests/support/machine_record.h"
#include "tests/support/temp_dir.h"

class MachineFixture : public MachineTest {
protected:
    TempDir dir;

    void SetUp() override {
        dir.Enter();
        std::string start = dir.path + "/";
        session.media.dataDirectory = start;
        PrinterSetPath(session, nullptr);
        m.config.romChoice = 1;
        m.config.ramExtension = 0;
        m.config.sdInterface = false;
        MachineMapMemory(m);
        m.config.cpuKHz = 4000;
        session.media.tapePath.clear();
        session.media.sdPath.clear();
        m.ramTop = RamTopFor(m.config.ramExtension);
        m.writeFloor = 0x4000;
        MachineMapMemory(m);
        host = HostInterface{};
        std::memset(m.portLatch, 0, sizeof m.portLatch);
    }

    void TearDown() override {
        PrinterClose(session.media);
        host = HostInterface{};
    }

    void Poke(uint16_t address, const std::vector<uint8_t>& bytes) {
        for (uint8_t b : bytes) MemWrite(m, address++, b);
    }
};
