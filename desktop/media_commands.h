// The window's side of the media: the questions a write-back needs (a file
// changed by another program, a snapshot's tape without a file), asked
// after the core call returned, and the commands that load and eject the
// tape and the SD image. A writable medium is locked while it is open: one
// that another process holds opens read-only, and the box says why.
#pragma once

#include <QString>
#include <string>

#include "core/storage/storage_hooks.h"

struct Session;

// Writes the medium back, asking the user where the core needs an answer
// and calling again with it. Closing on a signal nobody is asked: the
// changes go beside the file (or beside the name proposed).
WriteBackResult WriteTapeBack(Session& s);
WriteBackResult WriteSdBack(Session& s);
// The tape written back; when its changes are still in memory after it (no
// file chosen, a failed write, kept as asked), whether the user lets them
// go. WriteMediaBackOrAgree: the SD image first, asked the same, then the
// tape (before a restore and before quitting).
bool TapeWrittenBackOrLetGo(Session& s);
bool WriteMediaBackOrAgree(Session& s);

// The menu's and the tape window's commands.
void LoadTapeCommand(Session& s);
void EjectTapeCommand(Session& s);
void LoadSdCommand(Session& s);
void EjectSdCommand(Session& s);
// A tape or SD image dropped or named on the command line; false (a box
// said why) when it could not be read.
bool OpenTapeFile(Session& s, const QString& path);
bool OpenSdFile(Session& s, const QString& path);

// The file named on the command line or dropped cannot be used: the box
// names it and says why.
void ShowCannotOpen(const QString& path, const std::string& reason);
// The SD image is larger than the memory left for it.
void SaySdOutOfMemory();

// After a cold start or a change of the tape's write protection: a
// writable tape and a loaded SD image are locked, or opened read-only with
// a box naming the process that holds them.
void LockWritableMedia(Session& s);
