// The host files behind the machine's media: the file each medium writes
// back to and how it stood when read, the printer's file and the external
// ROM as read. The front end's session keeps them (Session::media), apart
// from the machine's record: never stored in a snapshot nor restored by one
// or by the rewind, so neither can choose which file is written.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/files/files.h"
#include "core/machine/machine.h"

struct Medium {
    std::filesystem::path file;  // the user's file, links resolved; empty: none (in memory only)
    // The name shown and proposed for it: the path as the user gave it, or
    // the one a snapshot's tape had (a suggestion, never written to).
    std::filesystem::path name;
    FileStamp identity;          // as it stood when read or last written
    FileLock lock;               // held while it may be written
};

struct PrinterFile {
    std::filesystem::path path;  // empty: dataDirectory + "korvex-printer.txt"
    FILE* open = nullptr;        // within a line
    bool afterCr = false;        // an LF right after a CR ends the same line
    bool failureSaid = false;    // one report per file, not one per byte
    bool muted = false;          // bytes go nowhere (a replay of what was printed)
};

// Where the front end keeps its files (core/shell/file_places.h).
// Directories end with '/'. As a record starts: every file relative to the
// current directory.
struct FilePlaces {
    bool portable = true;
    std::string startDirectory;   // the current directory at start-up
    std::string configDirectory;  // created at start-up when not portable
    std::string dataDirectory;    // quick files, screenshots, printer
    std::string settingsFile = "korvex.ini";
    std::string keyMapFile = "korvex.key";
    std::string romFile = "korvex.rom";
};

struct Media {
    FilePlaces places;  // the places in force (UsePlaces)
    Medium tape;
    Medium sd;
    PrinterFile printer;
    std::filesystem::path romFile;  // the external ROM; empty: korvex.rom in the current directory
    // romFile as last read (ReadExternalRom, core/shell/cold_start.h), which
    // a power-on with ROM choice 2 copies.
    ExternalRom externalRom{};
    std::filesystem::path lastQuickSnapshot;  // the last F11 file of this run, which F8 restores
    // The data directory in force (UsePlaces), with a trailing separator:
    // home of the printer output and the numbered quick files; empty: the
    // current directory.
    std::string dataDirectory;
    std::filesystem::path keyMapFile;  // korvex.key in force; empty: the current directory's
    // The media of the last run and the typed text file, as the user chose
    // them (the tape reloaded at start, the SD image, the keyboard
    // simulator's file). Of any length here; korvex.ini holds up to 259
    // bytes each, and one that does not fit is stored empty.
    std::filesystem::path tapePath;
    std::filesystem::path sdPath;
    std::filesystem::path keyboardTextPath;
};
