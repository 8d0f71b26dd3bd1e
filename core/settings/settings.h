// The front end's preferences, its session's (Session::settings): read from
// korvex.ini at start-up with the machine's configuration (MachineConfig,
// core/machine/machine.h), the media last chosen (Media) and the debugger's
// fields, and written back with them at exit.
#pragma once

#include <cstdint>
#include <filesystem>

#include "core/files/files.h"

enum Language : int { kFrench = 0, kEnglish = 1 };

struct Settings {
    Language language;
    bool typeByCharacter;  // keys type the host's characters, not the VG5000 key at their place
    bool smoothScaling;    // the picture fills the area with filtering, not whole dots
    bool confirmColdStart;  // the hard reset asks first (until told not to)
    int zoomWidthPercent;   // 1 .. 999, percent of 336
    int zoomHeightPercent;  // 1 .. 999, percent of 270
    int volume;             // 0 .. 9
    bool fullScreen;        // the window is full screen now (stored in snapshots, not in korvex.ini)
    int rewindSeconds;      // history kept for rewind, kRewindMinSeconds .. kRewindMaxSeconds

    friend bool operator==(const Settings&, const Settings&) = default;
};

