// The three tape trap handlers. The CPU has just executed ED FE, so PC is the
// trap address + 2. Each handler either completes the ROM routine (sets A, F
// and a PC on a RET) or leaves everything as it was, in which case the ROM
// routine goes on after the trap with its own signal code.
#include "core/machine/tape_trap.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/machine/machine.h"

// Bytes taken while nothing consumes the stall (the debugger's steps) must
// not overflow it.
static void AddStall(Vg5000& m) {
    int32_t per = TapeStallPerByte(m);
    m.tapeStallCycles = m.tapeStallCycles > INT32_MAX - per ? INT32_MAX : m.tapeStallCycles + per;
}

// Said to the host of the run in progress; a trap outside a run tells nobody.
static void Warn(Vg5000& m, int message) {
    if (m.run && m.run->host) HostPostWarning(*m.run->host, message);
}

// Counter and status refresh, every 512th byte only.
static void RefreshIfCounterStep(Vg5000& m) {
    if (m.tapeDeck.position % kTapeCounterUnit != 0 || !m.run || !m.run->host) return;
    HostTapeCounterMoved(*m.run->host);
    HostRefreshStatusBar(*m.run->host);
}

static void TapeStartRead(Z80State& s) {
    // The leader is not measured: report success at once, tape or not.
    s.af = 0;
    s.pc = kTapeStartContinue;
}

static void TapeReadByte(Vg5000& m, Z80State& s) {
    TapeDeck& t = m.tapeDeck;
    if (!t.loaded) return;
    if (t.position == t.length) {
        // Warn once: further reads find position > length and stay silent.
        t.position = t.length + 1;
        Warn(m, kWarnEndOfTape);
    }
    if (t.position > t.length) return;
    uint8_t byte = t.data[t.position];
    t.position += 1;
    s.af = static_cast<uint16_t>(byte << 8);
    s.pc = kTapeReadContinue;
    if (m.config.tapeActualSpeed) AddStall(m);
    RefreshIfCounterStep(m);
}

// Makes room for index position; false when the buffer cannot grow.
static bool Reserve(Vg5000& m, int32_t position) {
    TapeDeck& t = m.tapeDeck;
    if (position < t.capacity) return true;
    int64_t wanted = t.capacity > 0 ? t.capacity : 4096;
    while (wanted <= position) wanted *= 2;
    if (wanted > 0x7FFFFFFF) return false;
    void* grown = std::realloc(t.data, static_cast<size_t>(wanted));
    if (!grown) return false;
    t.data = static_cast<uint8_t*>(grown);
    t.capacity = static_cast<int32_t>(wanted);
    return true;
}

static void TapeWriteByte(Vg5000& m, Z80State& s) {
    TapeDeck& t = m.tapeDeck;
    if (!t.loaded) return;
    if (m.config.tapeWriteProtect) {
        // One warning a save: the refused bytes of one save (its leader,
        // then the first header byte that stops it) come well within 50,000
        // cycles of each other; the next command's save comes 130,000
        // cycles or more after the last one.
        constexpr int64_t gap = 50000;
        if (t.refusedWriteCycle < 0 || m.elapsedCycles - t.refusedWriteCycle > gap) Warn(m, kWarnTapeWriteProtect);
        t.refusedWriteCycle = m.elapsedCycles;
        // Refused with carry set: the save stops there and the program
        // that asked is told (BASIC's I/O error).
        s.af = static_cast<uint16_t>(s.af | 0x01);
        s.pc = kTapeWriteContinue;
        return;
    }
    if (!Reserve(m, t.position)) return;  // byte dropped, deck unchanged
    // A write after reading past the end leaves a gap byte at index length.
    if (t.position > t.length) t.data[t.length] = 0;
    t.data[t.position] = Hi(s.af);
    t.changes += 1;
    t.position += 1;
    if (t.position > t.length) t.length = t.position;
    t.modified = true;
    if (!m.config.tapeAudible) s.pc = kTapeWriteContinue;
    if (m.config.tapeActualSpeed) AddStall(m);
    RefreshIfCounterStep(m);
}

void TapeTrap(Vg5000& m, Z80State& s) {
    const RomPatches& p = m.romPatches;
    auto at = [&s](uint16_t trap) { return trap != 0 && s.pc == static_cast<uint16_t>(trap + 2); };
    if (at(p.tapeWriteTrap))
        TapeWriteByte(m, s);
    else if (at(p.tapeStartTrap))
        TapeStartRead(s);
    else if (at(p.tapeReadTrap))
        TapeReadByte(m, s);
}

int32_t TapeStallPerByte(Vg5000& m) { return m.config.cpuKHz * kTapeStallMsPerByte; }

int32_t TapeStallTake(Vg5000& m, int32_t cycles) {
    if (m.tapeStallCycles <= 0 || cycles <= 0) return 0;
    int32_t taken = m.tapeStallCycles < cycles ? m.tapeStallCycles : cycles;
    m.tapeStallCycles -= taken;
    return taken;
}

void TapeStallClear(Vg5000& m) { m.tapeStallCycles = 0; }
