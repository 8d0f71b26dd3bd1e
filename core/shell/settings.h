// The persistent user settings: one record, read from korvex.ini at start-up
// and written at exit. Other subsystems read its fields directly.
#pragma once

#include <cstdint>

constexpr int kPathSize = 260;  // path buffers, terminator included

enum Language : int { kFrench = 0, kEnglish = 1 };

struct Settings {
    Language language;
    int romChoice;     // 0 Basic 1.0, 1 Basic 1.1, 2 korvex.rom
    int ramExtension;  // 0 16K, 1 16K + 16K, 2 16K + 32K
    int cpuKHz;        // 400 .. 40000
    bool tapeWriteProtect;
    bool tapeAudible;
    bool tapeActualSpeed;
    bool sdInterface;
    bool typeByCharacter;  // keys type the host's characters, not the VG5000 key at their place
    bool smoothScaling;    // the picture fills the area with filtering, not whole dots
    int zoomWidthPercent;   // 1 .. 999, percent of 336
    int zoomHeightPercent;  // 1 .. 999, percent of 270
    int volume;             // 0 .. 9
    uint16_t debugBreakpoint;
    uint16_t debugMemoryAddress;
    uint16_t debugLoadAddress;
    uint8_t debugFillByte;
    char tapePath[kPathSize];
    char sdPath[kPathSize];
    char keyboardTextPath[kPathSize];
};

extern Settings settings;

// The data directory of the places in force (UsePlaces), with a trailing
// separator: home of the printer output and the numbered quick files.
extern char startDirectory[kPathSize];
