// The emulated machine as bytes: what a snapshot's extension block holds
// beyond the fixed part, and the whole machine for the rewind ring. The
// README's "Machine state format" section is the reference for readers.
//
// Version 3. A state is a list of sections, each a 4-byte ASCII tag, the
// payload's length (4 bytes) and the payload; integers are little-endian,
// fields follow each other without gaps. Each device writes and reads its
// own section next to its record (core/files/state_io.h):
//   CONF  ROM choice, frequency, RAM extension, RAM top      (whole only)
//   RAM   the 48 KB of RAM                                   (whole only)
//   VRAM  the EF9345's 16 KB                                 (whole only)
//   PALT  the 16 palette entries                             (whole only)
//   MMAP  SD interface switch, write floor, ROM image in force, patches
//   PORT  the 256 port latches
//   SCHD  the scheduler: frequency, counters, row slot, sound level,
//         cycles owed, cycles run, frame interrupts
//   Z80   the processor's registers, flags, hold-offs, WZ
//   VDP   the EF9345's registers, status, busy time, row state
//   TAPE  deck position, loaded and modified flags, stall cycles
//   SDSP  the SD card's SPI state (not its image)
//   TYPE  the typing's state, batch size and the text still held
// "Rest" states (a snapshot's block) hold all but the whole-only ones,
// which the fixed part holds. The picture is not state: after a restore the
// front end's presenter draws it again from the restored video processor
// (RedrawScreen, core/machine/machine.h).
//
// Version rules: a later version only appends fields at the end of a
// section, or adds sections; a reader takes the fields it knows of each
// section it knows, skips the rest and unknown tags, and refuses a state
// that lacks a section it needs, holds one twice, or has one shorter than
// its fields. Versions 1 and 2 (one run of fields, the picture's pixels
// among them) are not read: such a file restores as one without a block.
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

constexpr uint32_t kSaveStateVersion = 3;
constexpr uint32_t kSaveStateOldestVersion = 3;  // the first whose fields we read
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
