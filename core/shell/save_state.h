// The emulated machine as bytes: what a snapshot's extension block holds
// beyond the fixed part, and the whole machine for the rewind ring.
//
// The state is a list of fields in a fixed order, little-endian, with no
// gaps; a later version only appends fields, so a reader takes the fields it
// knows from a longer state and leaves those a shorter one lacks as they are.
//
// Version 2, "rest" (what the snapshot's fixed part lacks). Version 1 held
// the processor of before the exact Z80 (no WZ, no halt and hold-off
// states); its blocks are not read, and such a file restores as one
// without a block.
//   machine: SD interface flag, ROM image in force (16,384 bytes, patches
//     and debugger writes included), the 5 patch addresses, write floor,
//     the 256 port latches (keyboard rows and joysticks among them), the
//     scheduler's counters and periods (and the frequency they were made
//     for), sound level, accumulator and marks, the cycles owed by the
//     last sample's overrun,
//     elapsed cycles, frame interrupts raised
//   Z80: every field of Z80State, the stored image included
//   EF9345: registers, status, busy time, status flags, blink phase, the
//     row state carried from cell to cell (size states, cell mask, latched
//     background, serial attributes)
//   frame buffer: the pixels (a restore counts every row as changed)
//   tape deck: position, loaded and modified flags, stall cycles
//   SD card: modified flag and the whole SPI state (not the image)
//   typing: state, batch size, position and the text still held
// "Whole" puts before it what the fixed part holds (ROM choice, frequency,
// RAM size, RAM, EF9345 memory, palette): the whole machine but the tape's
// bytes and the SD image.
// Each device reads and writes its own fields next to its record
// (MachineStateFields, Z80StateFields, ...; core/files/state_io.h), and
// its reader checks them: a state holding a value the machine cannot run
// from is refused whole.
//
// The snapshot's extension block, after the tape bytes:
//   0  8  magic "KVXSTATE"
//   8  4  version (kSaveStateVersion when written)
//   12 4  payload length
//   16 4  CRC-32 (zlib's) of the payload
//   20    payload: the state's length (4 bytes), then the "rest" state
//         compressed with zlib
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Vg5000;

constexpr uint32_t kSaveStateVersion = 2;
constexpr uint32_t kSaveStateOldestVersion = 2;  // the first whose fields we read
constexpr char kSaveStateMagic[8] = {'K', 'V', 'X', 'S', 'T', 'A', 'T', 'E'};
constexpr int kSaveStateHeaderSize = 20;

enum SaveStateParts { kStateRest, kStateWhole };

// The machine's state now.
std::vector<uint8_t> SaveStateCapture(Vg5000& m, SaveStateParts parts);

// Puts a captured state back, written by `version` (kSaveStateOldestVersion
// to kSaveStateVersion, or later). Every counter, period, budget, index and
// flag is checked against its range. False, with the machine as it was and
// *why (when given) naming the first field that failed, when the state is
// shorter than the fields of the oldest version or holds a value the
// machine cannot run from.
bool SaveStateRestore(Vg5000& m, const uint8_t* state, size_t size, uint32_t version, SaveStateParts parts,
                      std::string* why = nullptr);

// The extension block of the "rest" state now. A build without zlib (the
// browser's) writes no block and takes none: its snapshots restore through
// the cold start.
std::vector<uint8_t> SaveStateBlock(Vg5000& m);
// The extension block of a "rest" state written by `version`: the header
// with its length and CRC, then the state compressed. Empty without zlib.
std::vector<uint8_t> SaveStateSeal(const std::vector<uint8_t>& state, uint32_t version);
// Checks a block (magic, a version we read, length within `size`, CRC)
// and unpacks its state; false when any check fails.
bool SaveStateUnpackBlock(const uint8_t* block, size_t size, std::vector<uint8_t>& state, uint32_t& version);
