// The settings file korvex.ini and the settings dialog's rules.
//
// File layout: a 32-byte header, then three zero-terminated paths.
//   0  version, always 5         1  language      2  ROM choice   3  RAM extension
//   4  cpuKHz, big-endian        6  flags: bit 0 tape write protect, 1 tape
//   audible, 2 tape actual speed, 3 SD interface, 4 typing by character,
//   5 smooth scaling             7  zoom width %, big-endian
//   9  zoom height %, big-endian 11 volume
//   12 rewind history in seconds, big-endian (0 in the files of before it:
//   the default)                 14-15 zero
//   16 breakpoint  18 memory address  20 load address (all big-endian)
//   22 fill byte                 23-31 zero
//   32 tape path, SD path, keyboard text path: bytes then one 0 byte each,
//      at most 259 bytes (a longer path is stored empty and said, never cut;
//      one read longer is not used).
// A header field out of range keeps its default; the others still load.
#pragma once

#include "core/files/files.h"

#include <cstdint>
#include <filesystem>

#include "core/shell/file_places.h"
#include "core/settings/settings.h"

struct Session;
struct Vg5000;

constexpr int kSettingsVersion = 5;
constexpr int kSettingsHeaderSize = 32;
// A larger file is refused: three paths never make it this long.
constexpr int64_t kMaxSettingsFileBytes = 65536;
constexpr int kMinCpuKHz = 400;
constexpr int kMaxCpuKHz = 40000;
constexpr int kDefaultCpuKHz = 4000;
constexpr int kMaxTypedZoom = 9999;  // zoom typed in the dialog, percent

// The defaults of the preferences, the configuration, the media last chosen
// and the debugger's fields; the SD interface flag is left as it is.
void SettingsDefaults(Session& s);

// What reading the file gave: a first start (no file, fewer than 32 bytes or
// another version) keeps the defaults and the front end shows the About box.
// A file that is there but cannot be read (not a regular file, too large,
// unreadable) is also a first start, said through ReportReadProblem.
enum SettingsReadOutcome : int { kSettingsLoaded = 0, kSettingsFirstStart = 1 };
SettingsReadOutcome SettingsRead(Session& s, const char* path);
// Writes the record, replacing the file atomically; false when it cannot be
// written. A failed or non-atomic write goes to *outcome when given, else
// to s.host.files.
bool SettingsWrite(Session& s, const char* path, WriteOutcome* outcome = nullptr);

// The settings file of the places in force, of any length.
std::filesystem::path SettingsFilePath(const Session& s);

// Start-up: the places put in force (UsePlaces), defaults, the file, the line
// period, writeFloor and ramTop. The caller sets the window title and menus
// in the language read and shows the About box for a first start.
SettingsReadOutcome SettingsInit(Session& s, const FilePlaces& places);

// The scheduler's periods (frame, row slot, blink) for the frequency in
// settings, each counter keeping its phase.
void ApplyLinePeriod(Vg5000& m);

// Zoom percentages remembered from the main window's outer size (rounded to
// the nearest percent). The extras are the window's frame, caption, menu
// and status bar sizes.
struct ZoomPercents {
    int width;
    int height;
};
ZoomPercents ZoomFromWindowSize(int windowWidth, int windowHeight, int sideExtra, int topExtra,
                                int bottomExtra);

// --- Settings dialog -------------------------------------------------------

// Frequency buttons: "<<" halves, "<" minus one, "100%" back to 4000, ">"
// plus one, ">>" doubles; each result kept within 400 .. 40000.
enum FrequencyButton : int { kFreqHalve, kFreqMinusOne, kFreqDefault, kFreqPlusOne, kFreqDouble };
int FrequencyButtonValue(FrequencyButton button, long long current);
// The frequency edit's text as applied: unsigned number, 399 or less (or
// unreadable) gives 400, above 40000 gives 40000.
int ReadFrequencyField(const char* text);
// A number edit's text as an unsigned number; leading blanks allowed,
// digits up to the first other character; nothing readable gives 0, values
// too large stop growing at 999999999.
long long ReadUnsignedField(const char* text);

// Volume bar: volume x 8 '|' characters (out holds at least 73 bytes).
void VolumeBarText(int volume, char* out);
// "<" and ">" on the pending volume, which stays within 0 .. 9.
int VolumeButtonValue(int pending, bool up);

// What the dialog shows; -1 in a radio group means none checked.
struct SettingsDialogState {
    int language;      // 0 French (611), 1 English (612)
    int ramExtension;  // 616 + n
    int romChoice;     // 621 + n
    bool tapeAudible;   // 636
    bool writeEnabled;  // 637 (the opposite of tapeWriteProtect)
    bool actualSpeed;   // 638
    bool sdInterface;   // 641
    long long cpuKHz;   // edit 661 as read
    long long zoomWidthPercent;   // edit 687
    long long zoomHeightPercent;  // edit 690
    int pendingVolume;
    bool typeByCharacter;  // 643 (642: by position)
    bool smoothScaling;    // 696
    long long rewindSeconds;  // edit 645 as read
};
// The dialog's fields from the settings (on opening).
SettingsDialogState SettingsDialogFromSettings(Session& s);
// "Restore all default values": French, 16K, Basic 1.1, audible on, write
// disabled, actual speed off, SD off, keys by position, 4000 kHz, zoom
// 200 x 200 without smoothing, volume 4, ten minutes of rewind.
void SettingsDialogDefaults(SettingsDialogState& state);

// What OK and Apply call back into the front end; any may be null.
struct SettingsApplyHooks {
    void (*retranslate)();       // menus and the main window's title
    void (*resizeWindow)();      // window size from the zoom
    bool (*confirmRestart)();    // the confirmation box; null counts as Cancel
    void (*afterApply)();        // menu state, tape window checks, status bar
};
// OK and Apply, in order: frequency clamp, language (retranslate), zoom as
// typed up to 9999 (resize), tape flags, SD, volume, rewind seconds (kept
// within kRewindMinSeconds .. kRewindMaxSeconds), then a RAM or ROM change asks for
// confirmation with the emulation paused (OK: store both, ramTop, ColdStart;
// Cancel: neither changes), then the line period and afterApply. Returns
// whether a cold start was made.
bool SettingsDialogApply(Session& s, const SettingsDialogState& state, const SettingsApplyHooks& hooks);
