// The cold start: the machine powered on with the configuration in force,
// the key map and both media read again from their files, the program reset.
#pragma once

#include <string>

struct Session;

// What a cold start has to say, for the front end to show; empty when all
// went well.
struct ColdStartResult {
    std::string romNote;    // an external ROM that could not be read or is short
    std::string tapeError;  // why the tape named in the settings did not load
    std::string sdError;    // why the SD image named did not load
};
ColdStartResult ColdStart(Session& s);
