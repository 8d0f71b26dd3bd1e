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
#include "core/machine/tape_trap.h"
#include "core/storage/storage_hooks.h"
#include "core/z80/z80.h"

struct Vg5000;

// interactive: the load command (asks for a file, creates a missing one);
// otherwise a cold start reloading settings.tapePath from its file, or only
// rewinding when unsaved changes could not be written back. Returns why no
// tape was found ("No such file or directory", "is a FIFO, not a regular
// file", "no file name"); empty after a load that worked or did nothing.
std::string TapeLoad(Vg5000& m, Media& media, const HostInterface& host, bool interactive);
void TapeUnload(Vg5000& m, Media& media, const HostInterface& host);
// Writes the buffer back when loaded and modified, atomically, to the file
// the user chose for it (a symbolic link is followed to its target; any
// extension). A path read from a snapshot is never written: a restored tape
// goes to the file host.storage.askTapeSaveFile names, and without one stays
// in memory. A file changed on disk since it was read is left alone and the
// tape goes to a new STEM-korvex.EXT beside it. A failed write keeps
// modified set, reports the reason through host.files and posts
// kWarnTapeWriteError. Says what it did, for the front end to act on.
WriteBackResult TapeFlush(Vg5000& m, Media& media, const HostInterface& host);
// Makes path (named by the user) the file the tape in the deck is written
// to, and settings.tapePath.
void TapeChooseFile(Media& media, const char* path);
// Whether the tape in the deck has a file of the user's to go back to.
bool TapeHasFile(const Media& media);
// The tape in the deck has no file any more (its bytes came from a
// snapshot): written only where the user says.
void TapeDetachFile(Media& media);
// Clamps to 0 .. length.
void TapeSeek(Vg5000& m, const HostInterface& host, int32_t position);
// Replaces the buffer with bytes from elsewhere (a snapshot, the rewind),
// without touching the file the deck writes to (a snapshot's caller
// detaches it): capacity length + 256, position clamped to
// 0 .. length + 1. A negative length or a failed allocation leaves the deck
// empty and unloaded and returns false.
bool TapeRestore(Vg5000& m, const uint8_t* bytes, int32_t length, int32_t position, bool loaded, bool modified);
// Empties the deck without writing anything: buffer released, not loaded,
// not modified, counters 0; the settings are left alone.
void TapeClear(Vg5000& m, Media& media);

// Status bar text: "%04d/%04d (R) name", empty with no tape.
std::string TapeStatusText(Vg5000& m);
