// The cold start: the machine powered on with the configuration in force,
// the key map and both media read again from their files, the program reset.
// The media are written back unasked first (TapeReload, SdReload): a front
// end that asks the user writes them back before.
#pragma once

#include <string>

struct Media;
struct Session;

// What a cold start has to say, for the front end to show; empty when all
// went well.
struct ColdStartResult {
    std::string romNote;    // an external ROM that could not be read or is short
    std::string tapeError;  // why the tape named in the settings did not load
    std::string sdError;    // why the SD image named did not load
    bool sdOutOfMemory = false;  // the SD image is too large for the memory left
};
ColdStartResult ColdStart(Session& s);

// Reads the external ROM file (media.romFile; empty: korvex.rom in the
// current directory) into media.externalRom: at most the image and its five
// patch addresses, from a regular file (a FIFO or a device is not read).
// The image takes the bytes the file has, the rest staying as they were; a
// missing address is 0 and so is every later one. Returns what it has to
// say about a file that could not be read or is shorter than 16 KB (it
// still loads); empty otherwise.
std::string ReadExternalRom(Media& media);
