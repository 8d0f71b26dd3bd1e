// The cassette deck: a .k7 image held in memory and served to the ROM's tape
// routines through traps. A .k7 file is exactly the byte stream the ROM
// wrote, with nothing added; an empty file is a blank tape.
//
// The ROM's three primitives are patched with ED FE (write byte, start of
// read, read byte). The handlers set PC to a RET of the built-in ROMs so the
// intercepted routine returns at once to its caller.
#pragma once

#include <cstdint>
#include <string>

#include "core/machine/devices.h"
#include "core/z80/z80.h"

// Why the last TapeLoad found no tape ("No such file or directory", "is a
// FIFO, not a regular file"); empty after a load that worked.
extern std::string tapeLoadError;

// The stall (Vg5000::tapeStallCycles): cycles the sound pacing must still
// skip because of the real-speed option: each byte read or written with
// settings.tapeActualSpeed adds 10 ms of emulated time (settings.cpuKHz x
// 10 cycles, 40,000 at 4,000 kHz), so bytes that follow each other within
// one sample each count.
constexpr int32_t kTapeStallMsPerByte = 10;
int32_t TapeStallPerByte();
constexpr int32_t kTapeCounterUnit = 512;  // bytes per counter step

// Continuation addresses: RET instructions of the built-in ROMs.
constexpr uint16_t kTapeStartContinue = 0x3B47;
constexpr uint16_t kTapeWriteContinue = 0x3ACF;
constexpr uint16_t kTapeReadContinue = 0x3B8D;

// interactive: the load command (asks for a file, creates a missing one);
// otherwise a cold start reloading settings.tapePath from its file, or only
// rewinding when unsaved changes could not be written back.
void TapeLoad(bool interactive);
void TapeUnload();
// Writes the buffer back when loaded and modified, atomically, to the file
// the user chose for it (a symbolic link is followed to its target; any
// extension). A path read from a snapshot is never written: a restored tape
// goes to the file storageHooks.askTapeSaveFile names, and without one stays
// in memory. A file changed on disk since it was read is left alone and the
// tape goes to a new STEM-korvex.EXT beside it. A failed write keeps
// modified set, reports the reason through fileReportHook and posts
// kWarnTapeWriteError.
void TapeFlush();
// Makes path (named by the user) the file the tape in the deck is written
// to, and settings.tapePath.
void TapeChooseFile(const char* path);
// Whether the tape in the deck has a file of the user's to go back to.
bool TapeHasFile();
// Clamps to 0 .. length.
void TapeSeek(int32_t position);
// Replaces the buffer with bytes from elsewhere (a snapshot), without
// touching the file: capacity length + 256, position clamped to
// 0 .. length + 1. A negative length or a failed allocation leaves the deck
// empty and unloaded and returns false.
bool TapeRestore(const uint8_t* bytes, int32_t length, int32_t position, bool loaded, bool modified);
// Empties the deck without writing anything: buffer released, not loaded,
// not modified, counters 0; the settings are left alone.
void TapeClear();

// The ED FE trap dispatcher, the machine bus's trap.
void TapeTrap(Z80State& s);

// Takes up to `cycles` off a pending stall and returns how many it took
// (0 when none is pending); the caller runs the machine for the rest of
// its sample, so a stall ends at its exact cycle.
int32_t TapeStallTake(int32_t cycles);
void TapeStallClear();

// Status bar text: "%04d/%04d (R) name", empty with no tape.
std::string TapeStatusText();
