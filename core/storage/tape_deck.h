// The cassette deck: a .k7 image held in memory and served to the ROM's tape
// routines through traps. A .k7 file is exactly the byte stream the ROM
// wrote, with nothing added; an empty file is a blank tape.
//
// The ROM's three primitives are patched with ED FE (write byte, start of
// read, read byte). The handlers set PC to a RET of the built-in ROMs so the
// intercepted routine returns at once to its caller.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/machine/devices.h"
#include "core/machine/tape_trap.h"
#include "core/storage/storage_hooks.h"
#include "core/z80/z80.h"

struct Vg5000;

// A cold start: the tape in the deck is written back unasked (a file
// changed on disk keeps its contents, the tape goes beside it), then
// media.tapePath is read again; changes that could not be written stay,
// and the tape is only rewound. Returns why no tape was found ("No such
// file or directory", "is a FIFO, not a regular file", "no file name");
// empty after a load that worked or did nothing.
std::string TapeReload(Vg5000& m, Media& media, const HostInterface& host);
// The file the front end chose (the load command, a drop): the tape in the
// deck is unloaded first (TapeUnload), the new one write-protected. With
// create, a missing file is made as a blank tape. Returns why it could not
// be read; the deck is empty then.
std::string TapeLoadFile(Vg5000& m, Media& media, const HostInterface& host, std::filesystem::path path,
                         bool create);
// Writes back unasked (as TapeReload), then empties the deck and forgets
// the tape's file. A front end that asks the user writes back first.
void TapeUnload(Vg5000& m, Media& media, const HostInterface& host);
// Writes the buffer back when loaded and modified, atomically, to the file
// the user chose for it (a symbolic link is followed to its target; any
// extension). Nothing is asked here: where the write needs the user's
// word the result says so and nothing is written, and the front end calls
// again with the answer:
//   - Changed: the file changed on disk since it was read (answers:
//     Overwrite, SaveAs, Beside, Discard, Keep);
//   - NoFile: the tape came from a snapshot and has no file of the user's;
//     result.file is the name it had, to propose (answers: SaveAs, Discard,
//     Keep). A path read from a snapshot is never written unless chosen.
// A failed write keeps modified set, reports the reason through
// host.files and posts kWarnTapeWriteError.
WriteBackResult TapeFlush(Vg5000& m, Media& media, const HostInterface& host, const WriteBackAnswer& answer = {});
// Makes path (named by the user) the file the tape in the deck is written
// to, its name and media.tapePath.
void TapeChooseFile(Media& media, const std::filesystem::path& path);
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
std::string TapeStatusText(Vg5000& m, const Media& media);
