// korvex.ini reading and writing, start-up of the settings, and the rules of
// the settings dialog.
#include "core/shell/cold_start.h"
#include "core/shell/settings_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/files/files.h"
#include "core/machine/machine.h"
#include "core/shell/rewind.h"
#include "core/shell/session.h"
#include "core/storage/tape_deck.h"

// Runs before SettingsRead, which overwrites only what it accepts; a field it refuses keeps the
// value given here.
void SettingsDefaults(Session& s) {
    Vg5000& m = *s.machine;
    Settings& settings = s.settings;
    settings.language = kFrench;
    m.config.romChoice = 1;
    m.config.ramExtension = 0;
    m.config.cpuKHz = kDefaultCpuKHz;
    m.config.tapeWriteProtect = true;
    m.config.tapeAudible = true;
    m.config.tapeActualSpeed = false;
    settings.typeByCharacter = false;
    settings.smoothScaling = false;
    settings.confirmColdStart = true;
    settings.zoomWidthPercent = 200;
    settings.zoomHeightPercent = 200;
    settings.volume = 4;
    settings.rewindSeconds = kRewindDefaultSeconds;
    s.media.tapePath.clear();
    s.media.sdPath.clear();
    s.media.keyboardTextPath.clear();
    // The values come from a newly made Debugger, so its own initialisers stay the one place that
    // defines them. Only these four fields are reset; the rest of the debugger's state is left
    // alone.
    const Debugger fresh{};
    s.debugger.breakpoint = fresh.breakpoint;
    s.debugger.memoryAddress = fresh.memoryAddress;
    s.debugger.loadAddress = fresh.loadAddress;
    s.debugger.fillByte = fresh.fillByte;
}

// High byte first, giving 0 .. 65535: the bytes 0x0F 0xA0 read as 4000.
static int Big16(const uint8_t* p) { return p[0] << 8 | p[1]; }

static bool InRange(int value, int low, int high) { return value >= low && value <= high; }

// One stored path: up to a 0 byte or the end of the file. The file holds
// at most 259 bytes a path; a longer one was not written by us and is not
// used (never cut into another file's name): false then, the path empty.
static bool ReadPath(const std::vector<uint8_t>& file, size_t& at, std::filesystem::path& out) {
    // The scan starts where the previous path ended, and at is left after this one's 0 byte, so
    // successive calls walk through the paths in file order. At the end of the file the result is
    // an empty path, which counts as fitting.
    const size_t from = at;
    while (at < file.size() && file[at] != 0) ++at;
    const size_t length = at - from;
    if (at < file.size()) ++at;  // the 0 byte
    // Checked only after at has moved on, so a refused path does not shift the ones behind it.
    if (length > static_cast<size_t>(kPathSize - 1)) {
        out.clear();
        return false;
    }
    out = std::string(file.begin() + static_cast<std::ptrdiff_t>(from), file.begin() + static_cast<std::ptrdiff_t>(from + length));
    return true;
}

// Fills the session from the file, field by field, over defaults that must already be in place.
// Both first-start returns come before any field is stored, so they leave the defaults whole.
SettingsReadOutcome SettingsRead(Session& s, const char* path) {
    Vg5000& m = *s.machine;
    Settings& settings = s.settings;
    std::vector<uint8_t> file;
    std::string reason;
    if (!ReadWholeFile(path, kMaxSettingsFileBytes, file, reason)) {
        // There but unreadable (a directory, a FIFO, too large, no
        // permission): said, and the defaults used.
        ReportReadProblem(s.host.files, path, reason);
        return kSettingsFirstStart;
    }
    // The size test comes first: it guards the read of file[0] and all the fixed header offsets
    // used below.
    if (file.size() < kSettingsHeaderSize || file[0] != kSettingsVersion) return kSettingsFirstStart;
    const uint8_t* h = file.data();
    if (InRange(h[1], 0, 1)) settings.language = static_cast<Language>(h[1]);
    if (InRange(h[2], 0, 2)) m.config.romChoice = h[2];
    if (InRange(h[3], 0, 2)) m.config.ramExtension = h[3];
    if (InRange(Big16(h + 4), kMinCpuKHz, kMaxCpuKHz)) m.config.cpuKHz = Big16(h + 4);
    // The flag bits need no range check, since any combination is valid: 0x43 means write protect
    // on, audible on and no question before a cold start.
    m.config.tapeWriteProtect = h[6] & 1;
    m.config.tapeAudible = h[6] & 2;
    m.config.tapeActualSpeed = h[6] & 4;
    m.config.sdInterface = h[6] & 8;
    settings.typeByCharacter = h[6] & 0x10;
    settings.smoothScaling = h[6] & 0x20;
    // Stored inverted, so a file with this bit clear keeps the question on.
    settings.confirmColdStart = !(h[6] & 0x40);  // set: never ask again
    if (InRange(Big16(h + 7), 1, 999)) settings.zoomWidthPercent = Big16(h + 7);
    if (InRange(Big16(h + 9), 1, 999)) settings.zoomHeightPercent = Big16(h + 9);
    if (InRange(h[11], 0, 9)) settings.volume = h[11];
    // Zero in the files of before the setting: the default stays.
    if (InRange(Big16(h + 12), kRewindMinSeconds, kRewindMaxSeconds)) settings.rewindSeconds = Big16(h + 12);
    // Any 16-bit value is a valid address, so these are taken unchecked.
    s.debugger.breakpoint = static_cast<uint16_t>(Big16(h + 16));
    s.debugger.memoryAddress = static_cast<uint16_t>(Big16(h + 18));
    s.debugger.loadAddress = static_cast<uint16_t>(Big16(h + 20));
    s.debugger.fillByte = h[22];
    size_t at = kSettingsHeaderSize;
    bool fit = ReadPath(file, at, s.media.tapePath);
    // ReadPath stands to the left of && so that it runs even when an earlier path failed. The
    // other way round it would be skipped, at would not advance, and the next path would be read
    // from the wrong place.
    fit = ReadPath(file, at, s.media.sdPath) && fit;
    fit = ReadPath(file, at, s.media.keyboardTextPath) && fit;
    // One message covers all three paths, and the outcome is still kSettingsLoaded because the
    // rest of the file is in use.
    if (!fit && s.host.files.read)
        s.host.files.read(s.host.files.context, std::string(path) + ": a path in it is longer than " +
                                                    std::to_string(kPathSize - 1) + " bytes, so it is not used");
    return kSettingsLoaded;
}

// The inverse of Big16. Only the low 16 bits are kept, enough for the highest frequency: 40000 is
// stored as 0x9C 0x40.
static void PutBig16(uint8_t* p, int value) {
    p[0] = static_cast<uint8_t>(value >> 8);
    p[1] = static_cast<uint8_t>(value);
}

// A path that does not fit the file's 259 bytes is stored empty, never
// cut; `what` names it in the note said after the write.
static void WritePath(std::vector<uint8_t>& out, const std::filesystem::path& path, const char* what,
                      std::string& note) {
    const std::string& bytes = path.native();
    // The limit counts bytes, not characters, and leaves room for the 0 byte within kPathSize. It
    // matches the limit in ReadPath, so a path written here is accepted when read back.
    if (bytes.size() <= static_cast<size_t>(kPathSize - 1)) {
        out.insert(out.end(), bytes.begin(), bytes.end());
    } else {
        note += std::string(note.empty() ? "" : "; ") + what + " " + bytes + " is longer than " +
                std::to_string(kPathSize - 1) + " bytes, so it is not remembered";
    }
    // Written for an empty or dropped path too: ReadPath finds the paths by counting terminators,
    // so the later ones stay in their places.
    out.push_back(0);
}

bool SettingsWrite(Session& s, const char* path, WriteOutcome* outcome) {
    const Vg5000& m = *s.machine;
    const Settings& settings = s.settings;
    // Zeroed first, so the bytes not assigned below (14-15 and 23-31) go out as 0.
    uint8_t h[kSettingsHeaderSize] = {};
    h[0] = kSettingsVersion;
    h[1] = static_cast<uint8_t>(settings.language);
    h[2] = static_cast<uint8_t>(m.config.romChoice);
    h[3] = static_cast<uint8_t>(m.config.ramExtension);
    PutBig16(h + 4, m.config.cpuKHz);
    h[6] = static_cast<uint8_t>((m.config.tapeWriteProtect ? 1 : 0) | (m.config.tapeAudible ? 2 : 0) |
                                (m.config.tapeActualSpeed ? 4 : 0) | (m.config.sdInterface ? 8 : 0) | (settings.typeByCharacter ? 0x10 : 0) |
                                (settings.smoothScaling ? 0x20 : 0) | (settings.confirmColdStart ? 0 : 0x40));
    PutBig16(h + 7, settings.zoomWidthPercent);
    PutBig16(h + 9, settings.zoomHeightPercent);
    h[11] = static_cast<uint8_t>(settings.volume);
    PutBig16(h + 12, settings.rewindSeconds);
    PutBig16(h + 16, s.debugger.breakpoint);
    PutBig16(h + 18, s.debugger.memoryAddress);
    PutBig16(h + 20, s.debugger.loadAddress);
    h[22] = s.debugger.fillByte;

    std::vector<uint8_t> bytes(h, h + sizeof h);
    // A tape restored from a snapshot (loaded or not) names a file the user
    // never chose: it is not remembered, so the next start cannot take it
    // for theirs.
    const bool tapeWithoutFile = (m.tapeDeck.loaded || m.tapeDeck.data) && !TapeHasFile(s.media);
    std::string note;
    // The order tape, SD, text must match the three ReadPath calls in SettingsRead, as nothing in
    // the file labels the paths.
    WritePath(bytes, tapeWithoutFile ? std::filesystem::path() : s.media.tapePath, "the tape", note);
    WritePath(bytes, s.media.sdPath, "the SD image", note);
    WritePath(bytes, s.media.keyboardTextPath, "the text file", note);
    // The note travels with the write's outcome, so a path that was left out can be told even when
    // the file itself was written.
    return ReportOutcome(s.host.files, WithNote(WriteWholeFile(path, bytes.data(), bytes.size()), note), outcome);
}

std::filesystem::path SettingsFilePath(const Session& s) { return s.media.places.settingsFile; }

void ApplyLinePeriod(Vg5000& m) { MachineSetPeriods(m); }

// The order matters: the places supply the path of the settings file, the defaults must be there
// before the file overrides them, and the periods and ramTop are derived from the frequency and
// RAM extension just read.
SettingsReadOutcome SettingsInit(Session& s, const FilePlaces& places) {
    Vg5000& m = *s.machine;
    UsePlaces(s, places);
    SettingsDefaults(s);
    SettingsReadOutcome outcome = SettingsRead(s, SettingsFilePath(s).c_str());
    ApplyLinePeriod(m);
    m.writeFloor = 0x4000;
    m.ramTop = RamTopFor(m.config.ramExtension);
    // Comes last, once the configuration, writeFloor and ramTop hold their start values.
    MachineMapMemory(m);
    return outcome;
}

ZoomPercents ZoomFromWindowSize(int windowWidth, int windowHeight, int sideExtra, int topExtra,
                                int bottomExtra) {
    ZoomPercents z;
    z.width = ((windowWidth - 2 * sideExtra) * 100 + 168) / 336;
    z.height = ((windowHeight - topExtra - bottomExtra) * 100 + 135) / 270;
    return z;
}

// Takes a long long so that a large typed or doubled value is compared before it is narrowed to
// int.
static int ClampFrequency(long long value) {
    if (value < kMinCpuKHz) return kMinCpuKHz;
    if (value > kMaxCpuKHz) return kMaxCpuKHz;
    return static_cast<int>(value);
}

// Works on the number currently in the edit, which may be out of range, and clamps after the
// arithmetic: halving 600 gives 400, doubling 30000 gives 40000.
int FrequencyButtonValue(FrequencyButton button, long long current) {
    switch (button) {
        case kFreqHalve: return ClampFrequency(current / 2);
        case kFreqMinusOne: return ClampFrequency(current - 1);
        case kFreqDefault: return kDefaultCpuKHz;
        case kFreqPlusOne: return ClampFrequency(current + 1);
        case kFreqDouble: return ClampFrequency(current * 2);
    }
    return ClampFrequency(current);
}

// There is no sign handling: the minus in "-5" is not a digit, so the result is 0. A null text
// also gives 0.
long long ReadUnsignedField(const char* text) {
    if (text == nullptr) return 0;
    while (*text == ' ' || *text == '\t') ++text;
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        // Capped after each digit, so the next multiplication by 10 stays far inside a long long
        // however long the text is.
        if (value > 999999999) value = 999999999;
    }
    return value;
}

int ReadFrequencyField(const char* text) { return ClampFrequency(ReadUnsignedField(text)); }

void VolumeBarText(int volume, char* out) {
    if (volume < 0) volume = 0;
    if (volume > 9) volume = 9;
    // At most 72 after the clamp, which with the terminator makes the 73 bytes asked of out.
    // Volume 4 draws 32 bars.
    int n = volume * 8;
    std::memset(out, '|', n);
    out[n] = 0;
}

// At either end the value comes back unchanged: 9 stays 9 going up, 0 stays 0 going down.
int VolumeButtonValue(int pending, bool up) {
    if (up) return pending <= 8 ? pending + 1 : pending;
    return pending > 0 ? pending - 1 : pending;
}

// Takes a copy: edits in the dialog touch only this state until SettingsDialogApply stores it. The
// write flag is inverted here and turned back there.
SettingsDialogState SettingsDialogFromSettings(Session& session) {
    const Vg5000& m = *session.machine;
    const Settings& settings = session.settings;
    SettingsDialogState s;
    s.language = settings.language == kEnglish ? 1 : 0;
    s.ramExtension = m.config.ramExtension;
    s.romChoice = m.config.romChoice;
    s.tapeAudible = m.config.tapeAudible;
    s.writeEnabled = !m.config.tapeWriteProtect;
    s.actualSpeed = m.config.tapeActualSpeed;
    s.sdInterface = m.config.sdInterface;
    s.typeByCharacter = settings.typeByCharacter;
    s.smoothScaling = settings.smoothScaling;
    s.cpuKHz = m.config.cpuKHz;
    s.zoomWidthPercent = settings.zoomWidthPercent;
    s.zoomHeightPercent = settings.zoomHeightPercent;
    s.pendingVolume = settings.volume;
    s.rewindSeconds = settings.rewindSeconds;
    return s;
}

// Changes only the dialog's state; the session keeps its values until OK or Apply. The values
// repeat those of SettingsDefaults and must be kept in step with them, except that the SD
// interface is switched off here and left alone there.
void SettingsDialogDefaults(SettingsDialogState& s) {
    s.language = 0;
    s.ramExtension = 0;
    s.romChoice = 1;
    s.tapeAudible = true;
    s.writeEnabled = false;
    s.actualSpeed = false;
    s.sdInterface = false;
    s.typeByCharacter = false;
    s.smoothScaling = false;
    s.cpuKHz = kDefaultCpuKHz;
    s.zoomWidthPercent = 200;
    s.zoomHeightPercent = 200;
    s.pendingVolume = 4;
    s.rewindSeconds = kRewindDefaultSeconds;
}

static int ZoomAsTyped(long long value) {
    // Not range-checked against 1 .. 999 (the file refuses such values at the
    // next start), only capped so that the window size computed from it
    // cannot overflow.
    return value > kMaxTypedZoom ? kMaxTypedZoom : static_cast<int>(value);
}

// Everything but the RAM and ROM choice is stored whatever the user answers to the restart
// question; Cancel holds back those two alone.
bool SettingsDialogApply(Session& session, const SettingsDialogState& s, const SettingsApplyHooks& hooks) {
    Vg5000& m = *session.machine;
    Settings& settings = session.settings;
    m.config.cpuKHz = ClampFrequency(s.cpuKHz);

    settings.language = s.language == 0 ? kFrench : kEnglish;
    if (hooks.retranslate) hooks.retranslate();

    settings.zoomWidthPercent = ZoomAsTyped(s.zoomWidthPercent);
    settings.zoomHeightPercent = ZoomAsTyped(s.zoomHeightPercent);
    if (hooks.resizeWindow) hooks.resizeWindow();

    m.config.tapeAudible = s.tapeAudible;
    m.config.tapeWriteProtect = !s.writeEnabled;
    m.config.tapeActualSpeed = s.actualSpeed;
    m.config.sdInterface = s.sdInterface;
    // Done as soon as the SD flag is stored, so the memory map follows the switch without a cold
    // start.
    MachineMapMemory(m);
    settings.typeByCharacter = s.typeByCharacter;
    settings.smoothScaling = s.smoothScaling;
    settings.volume = s.pendingVolume < 0 ? 0 : (s.pendingVolume > 9 ? 9 : s.pendingVolume);
    // Clamped as a long long before the cast, so a huge typed number ends at the maximum.
    settings.rewindSeconds = static_cast<int>(std::clamp<long long>(s.rewindSeconds, kRewindMinSeconds, kRewindMaxSeconds));

    // A value outside 0 .. 2, such as the -1 of a group with nothing checked, falls back to the
    // choice in force. It then counts as no change and asks for no restart.
    int ram = InRange(s.ramExtension, 0, 2) ? s.ramExtension : m.config.ramExtension;
    int rom = InRange(s.romChoice, 0, 2) ? s.romChoice : m.config.romChoice;
    bool restarted = false;
    if (ram != m.config.ramExtension || rom != m.config.romChoice) {
        // Remembered so that an emulation already paused before the question stays paused after
        // it.
        bool wasPaused = session.pause.paused;
        SetPause(session.pause, session.host, true);
        bool ok = hooks.confirmRestart != nullptr && hooks.confirmRestart();
        SetPause(session.pause, session.host, wasPaused);
        if (ok) {
            // The new choices and ramTop are stored before ColdStart, so the machine starts with
            // them.
            m.config.ramExtension = ram;
            m.config.romChoice = rom;
            m.ramTop = RamTopFor(ram);
            ColdStart(session);
            restarted = true;
        }
    }

    // Reached with or without a restart; this is where the frequency stored at the top takes
    // effect on the scheduler.
    ApplyLinePeriod(m);
    if (hooks.afterApply) hooks.afterApply();
    return restarted;
}
