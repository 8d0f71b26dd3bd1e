// Shared set-up of the tape tests: a scratch directory, the built-in trap
// addresses, and hooks that record what the deck reports.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/machine/machine.h"
#include "core/storage/storage_hooks.h"
#include "core/storage/tape_deck.h"
#include "tests/support/machine_record.h"
#include "tests/support/temp_dir.h"

struct TapeRecorder {
    std::vector<int> warnings;
    int statusRefreshes = 0;
    int counterRefreshes = 0;
    int listingRefreshes = 0;
};
inline TapeRecorder tapeRecorder;

class TapeTest : public MachineTest {
protected:
    TempDir dir;

    void SetUp() override {
        TapeUnload(m, session.media, host);
        tapeRecorder = TapeRecorder{};
        m.romPatches = kBuiltinRomPatches;
        m.config.tapeWriteProtect = false;
        m.config.tapeAudible = false;
        m.config.tapeActualSpeed = false;
        m.tapeStallCycles = 0;
        host = HostInterface{};
        host.postWarning = [](void*, int n) { tapeRecorder.warnings.push_back(n); };
        host.refreshStatusBar = [](void*) { ++tapeRecorder.statusRefreshes; };
        host.storage = StorageHooks{};
        host.tapeWindowRefreshCounter = [](void*) { ++tapeRecorder.counterRefreshes; };
        host.storage.tapeWindowRefreshListing = [](void*) { ++tapeRecorder.listingRefreshes; };
    }
    void TearDown() override {
        // Leave nothing for the next test to flush into a removed directory.
        m.tapeDeck.modified = false;
        TapeUnload(m, session.media, host);
        host = HostInterface{};
        host.storage = StorageHooks{};
    }

    // Loads a tape file with these bytes, as a cold start would, writable.
    std::string Load(const std::vector<uint8_t>& bytes, const std::string& name = "tape.k7") {
        m.tapeDeck.modified = false;  // a fresh file: the previous tape is not flushed into it
        TapeUnload(m, session.media, host);
        std::string path = dir.File(name);
        TempDir::Write(path, bytes);
        session.media.tapePath = path;
        TapeReload(m, session.media, host);
        m.config.tapeWriteProtect = false;
        return path;
    }

    std::vector<uint8_t> Contents() {
        return std::vector<uint8_t>(m.tapeDeck.data, m.tapeDeck.data + m.tapeDeck.length);
    }

    // Runs one trap as the CPU would after executing ED FE at address trap.
    Z80State Trap(uint16_t trap, uint16_t af = 0x5A5A) {
        Z80State s{};
        s.af = af;
        s.pc = static_cast<uint16_t>(trap + 2);
        m.run = &runOptions;  // as within a run, which tells its host
        TapeTrap(m, s);
        m.run = nullptr;
        return s;
    }
    Z80State Read() { return Trap(kBuiltinRomPatches.tapeReadTrap); }
    Z80State Write(uint8_t byte) {
        return Trap(kBuiltinRomPatches.tapeWriteTrap, static_cast<uint16_t>(byte << 8 | 0xC3));
    }
};
