// What the runner writes: the sound as a WAV file, the instruction trace,
// the RAM dump, the screen text, screenshots and snapshots.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/files/files.h"

struct Vg5000;

// An 8-bit mono PCM WAV file at the sound rate, written as the run goes;
// the sizes in the header are filled in by Close.
// Written to a temporary file and put in place by WavClose, so the old file
// stays whole until the new one is.
struct WavWriter {
    FileWriter file;
    bool open = false;
    uint32_t samples = 0;
};
bool WavOpen(WavWriter& wav, const char* path, std::string& reason);
void WavAppend(WavWriter& wav, const uint8_t* samples, int count);
bool WavClose(WavWriter& wav, std::string& reason);
// Drops the new file: the old one stays.
void WavAbandon(WavWriter& wav);

// One line per instruction, for the instruction about to run: its address,
// its bytes, its mnemonic and the registers before it.
bool TraceOpen(const char* path, std::string& reason);
void TraceInstruction(Vg5000& m);
bool TraceClose(std::string& reason);

// The 49,152 RAM bytes of 0x4000-0xFFFF as stored.
bool DumpRam(Vg5000& m, const char* path, std::string& reason);
