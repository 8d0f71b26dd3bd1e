// Everything a front end keeps around the emulated machine, in one record
// the front end owns and hands down: the machine itself and what surrounds
// it. Nothing of it is process-wide, so two sessions may live side by side.
#pragma once

#include "core/debugger/debugger.h"
#include "core/debugger/symbols.h"
#include "core/keyboard/key_map.h"
#include "core/machine/machine.h"
#include "core/machine/media.h"
#include "core/settings/settings.h"

struct Session {
    Vg5000Owner machine = MachineNew();  // the emulated machine, alone in its record
    Settings settings{};                 // the preferences (korvex.ini)
    Debugger debugger{};                 // the debugger window's state
    SymbolTable symbols;                 // the debugger's labels (empty: no symbol file)
    KeyMap keyMap{};                     // the user's PC keys for the emulated keys (korvex.key)
    // The front end's hooks with their context; handed to each run as
    // RunOptions::host.
    HostInterface host;
    Pause pause;                         // the front end's pause, named in its runs' options
    // The host files behind the machine's media, the places in force, the
    // external ROM as read.
    Media media;

    Session() = default;
    Session(const Session&) = delete;  // the printer port and the hooks may point at it
    Session& operator=(const Session&) = delete;
    // Closes the printer's file and gives the media's locks back.
    ~Session();
};
