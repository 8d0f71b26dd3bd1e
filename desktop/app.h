// Start-up, shutdown and the commands of the main window, between Qt and
// the core.
#pragma once

#include <QString>
#include <filesystem>

#include "desktop/commands.h"
#include "desktop/window_texts.h"

struct Desktop;

// Runs the start-up sequence and shows the main window of desktop's
// machine; file (optional) is opened as if dropped on the window.
void StartUp(Desktop& d, const QString& file);
// Settings saved, tape and SD image written back, printer closed.
void ShutDown(Desktop& d);
// What a command does; its action in the main window calls it.
void RunCommand(Desktop& d, Command command);
// Before the machine goes back to a snapshot or a rewind: the tape and the
// SD image written back as at quit (a file changed on disk is asked about).
// False when tape changes could not be written and the user keeps them.
bool WriteBackBeforeRestore(Desktop& d);
// The data directory (quick files, screenshots, printer) in the desktop's
// file manager; made first when missing.
void OpenFilesFolder(Desktop& d);
// .k7 tape, .sd image, .mrx snapshot or .txt typed in; others are refused
// with a message.
void OpenDroppedFile(Desktop& d, const QString& path);
// The file dialog of every file command. path (kPathSize bytes) holds the
// initial name and receives the choice; false when cancelled. Save asks
// before replacing a file; open-or-create asks before creating one.
enum FileDialogMode : int { kDialogOpenExisting, kDialogOpenOrCreate, kDialogSave };
bool AskFileName(FileKind kind, char* path, FileDialogMode mode);
bool AskFileName(FileKind kind, std::filesystem::path& path, FileDialogMode mode);
// Installs Qt's own French texts when the language is French, removes them
// otherwise.
void ApplyQtTranslations();
