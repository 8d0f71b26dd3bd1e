// The cassette deck as the machine runs it: the three ROM routines the
// loader patched with ED FE (write byte, start of read, read byte) are served
// from the deck's bytes (TapeDeck, core/machine/devices.h), and the
// real-speed option's stall. The .k7 file itself is core/storage/tape_deck.h's.
#pragma once

#include <cstdint>

#include "core/z80/z80.h"

struct Vg5000;

// The stall (Vg5000::tapeStallCycles): cycles the sound pacing must still
// skip because of the real-speed option: each byte read or written with
// m.config.tapeActualSpeed adds 10 ms of emulated time (m.config.cpuKHz x
// 10 cycles, 40,000 at 4,000 kHz), so bytes that follow each other within
// one sample each count.
constexpr int32_t kTapeStallMsPerByte = 10;
int32_t TapeStallPerByte(Vg5000& m);
constexpr int32_t kTapeCounterUnit = 512;  // bytes per counter step

// Continuation addresses: RET instructions of the built-in ROMs.
constexpr uint16_t kTapeStartContinue = 0x3B47;
constexpr uint16_t kTapeWriteContinue = 0x3ACF;
constexpr uint16_t kTapeReadContinue = 0x3B8D;

// The ED FE trap dispatcher, the machine bus's trap.
void TapeTrap(Vg5000& m, Z80State& s);

// Takes up to `cycles` off a pending stall and returns how many it took
// (0 when none is pending); the caller runs the machine for the rest of
// its sample, so a stall ends at its exact cycle.
int32_t TapeStallTake(Vg5000& m, int32_t cycles);
void TapeStallClear(Vg5000& m);

