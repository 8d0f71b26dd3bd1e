// Where Korvex keeps its files.
//
// Portable mode: when the start directory (the current directory at start-up)
// holds a korvex.ini, everything lives there, as in a copy unpacked anywhere.
// Otherwise the XDG base directories: the settings (korvex.ini), the key map
// (korvex.key) and an external ROM (korvex.rom) in $XDG_CONFIG_HOME/korvex/
// (default ~/.config/korvex/); quick snapshots, screenshots and the printer
// file in $XDG_DATA_HOME/korvex/ (default ~/.local/share/korvex/).
//
// The headless runner, a tool run in a directory on purpose, takes korvex.ini
// and korvex.rom from the start directory when they are there (else from the
// configuration directory) and writes its default printer file there.
#pragma once

#include <string>

#include "core/machine/media.h"

struct Session;

// What the resolution reads from the process; tests fill their own.
struct PlaceEnvironment {
    std::string currentDirectory;  // absolute
    std::string home;              // $HOME (or the password file's); empty: none
    std::string xdgConfigHome;     // $XDG_CONFIG_HOME; empty: unset
    std::string xdgDataHome;       // $XDG_DATA_HOME; empty: unset
};
// The real process's: getcwd, $HOME (the password entry when unset) and the
// two XDG variables.
PlaceEnvironment ProcessEnvironment();

// FilePlaces: core/machine/media.h (the places in force are the session's,
// Session::media.places).

// The window's places: portable when the start directory holds korvex.ini
// or when there is no home directory to put the files in; XDG otherwise. A
// relative XDG variable is ignored, as the XDG rules say.
FilePlaces WindowPlaces(const PlaceEnvironment& env);
// The headless runner's: korvex.ini and korvex.rom each from the start
// directory when present there, else the configuration directory's; the
// data directory is the start directory.
FilePlaces RunnerPlaces(const PlaceEnvironment& env);

// Every file relative to the current directory: the places before any
// start-up.
FilePlaces CurrentDirectoryPlaces();

// Makes places the ones in force: the media's dataDirectory becomes the data directory
// (prefix of the quick files and the printer file), and the settings file,
// key map and external ROM paths are set.
void UsePlaces(Session& s, const FilePlaces& places);

// Creates the directory and its missing parents (new ones 0700, as the XDG
// rules ask for the base directories). True when it is a directory after.
bool MakeDirectories(const std::string& path);
