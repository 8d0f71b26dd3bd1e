// The browser's entry points: the C functions the page's JavaScript calls.
// The page owns the clocks (audio or animation frames), the canvas and the
// events; everything it does to the machine goes through here, and files
// reach the core through Emscripten's in-memory file system.
#include <emscripten/emscripten.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/ef9345/ef9345.h"
#include "core/host/frame_buffer.h"
#include "core/ef9345/screen_text.h"
#include "core/host/sound.h"
#include "core/keyboard/key_chords.h"
#include "core/keyboard/key_events.h"
#include "core/keyboard/key_hold.h"
#include "core/keyboard/key_table.h"
#include "core/keyboard/typing.h"
#include "core/machine/machine.h"
#include "core/machine/run.h"
#include "core/shell/cold_start.h"
#include "core/shell/file_places.h"
#include "core/shell/quick_files.h"
#include "core/shell/screenshot.h"
#include "core/shell/settings_file.h"
#include "core/shell/snapshot.h"
#include "core/shell/texts.h"
#include "core/storage/sd_card.h"
#include "core/storage/tape_deck.h"
#include "core/shell/web_texts.h"

namespace {

// Samples one call may ask for: a quarter of a second.
constexpr int kMaxRunSamples = kSoundSampleRate / 4;

struct WebPage {
    uint8_t samples[kMaxRunSamples];
    int sampleCount;
    KeyHold keys;  // every host key and on-screen key goes through it
    // The picture at one pixel per dot, RGBA as the canvas takes it.
    uint8_t picture[kFrameWidth / 2 * kFrameHeight * 4];
    int pictureWidth;
    bool frameReady;
    int pendingWarning;  // -1: none
    std::string text;    // the last string handed out
    Vg5000Owner machine;  // the page's machine, made at the first call
};

WebPage page;

Vg5000& Machine() {
    if (!page.machine) page.machine = MachineNew();
    return *page.machine;
}

void OnPresentFrame(void*) { page.frameReady = true; }

void CollectSamples(void*, const uint8_t* samples, int count) {
    int room = kMaxRunSamples - page.sampleCount;
    if (count > room) count = room;
    std::memcpy(page.samples + page.sampleCount, samples, static_cast<size_t>(count));
    page.sampleCount += count;
}

// Presses a character's chord (SHIFT and CTRL first) or releases it.
void ChordKeys(const KeyChord& chord, bool down) {
    if (down) {
        if (chord.shift) KeyHoldPress(page.keys, Machine(), KeyChordShiftKey());
        if (chord.ctrl) KeyHoldPress(page.keys, Machine(), KeyChordCtrlKey());
        KeyHoldPress(page.keys, Machine(), chord.key);
    } else {
        KeyHoldRelease(page.keys, Machine(), chord.key);
        if (chord.ctrl) KeyHoldRelease(page.keys, Machine(), KeyChordCtrlKey());
        if (chord.shift) KeyHoldRelease(page.keys, Machine(), KeyChordShiftKey());
    }
}
void OnWarning(void*, int messageNumber) { page.pendingWarning = messageNumber; }

bool EndsWith(const char* path, const char* suffix) {
    size_t n = std::strlen(path), m = std::strlen(suffix);
    return n >= m && strcasecmp(path + n - m, suffix) == 0;
}

void CopyPath(char out[kPathSize], const char* path) {
    std::strncpy(out, path, kPathSize - 1);
    out[kPathSize - 1] = 0;
}

const char* Hand(std::string text) {
    page.text = std::move(text);
    return page.text.c_str();
}

}  // namespace

extern "C" {

// Start-up as the window's: settings (defaults: nothing is stored in the
// page's file system), then a cold start. language: 0 French, 1 English.
EMSCRIPTEN_KEEPALIVE void korvex_start(int language) {
    // Emscripten starts with a umask of 0777, which would make every file
    // the core writes unreadable, to the page too; a process usually has 022.
    umask(022);
    SettingsInit(Machine(), kCurrentDirectoryPlaces);
    settings.language = language == 1 ? kEnglish : kFrench;
    // Tapes are the page's own copies: what the machine saves goes onto
    // them and is downloaded from there.
    Machine().config.tapeWriteProtect = false;
    page.pendingWarning = -1;
    Machine().host.presentFrame = OnPresentFrame;
    Machine().host.postWarning = OnWarning;
    Machine().host.typingRefreshScreen = HostInterface::RefreshScreenHook;
    InitSound();
    ColdStart(Machine());
    KeyHoldReset(page.keys, Machine());
}

// One beat of the page's clock: the keys that are due, then the run loop
// for up to count samples (a typing batch opens when text is due and its
// characters go in meanwhile). Returns the samples written to
// korvex_samples().
EMSCRIPTEN_KEEPALIVE int korvex_run(int count) {
    KeyHoldPump(page.keys, Machine());
    if (count > kMaxRunSamples) count = kMaxRunSamples;
    page.sampleCount = 0;
    RunFor(Machine(), count, RunSink{nullptr, CollectSamples, settings.volume});
    return page.sampleCount;
}

EMSCRIPTEN_KEEPALIVE const uint8_t* korvex_samples() { return page.samples; }

// Whether a picture was presented since the last call.
EMSCRIPTEN_KEEPALIVE int korvex_take_frame() {
    bool ready = page.frameReady;
    page.frameReady = false;
    return ready;
}

// Brings korvex_picture() up to date with the frame buffer, converting only
// the cell rows that changed: one pixel per dot (336 or 504 wide, 270
// high), RGBA as the canvas takes it. Returns the cell rows that changed
// (bit n: picture lines 10n to 10n+9), 0 for none.
EMSCRIPTEN_KEEPALIVE int korvex_update_picture() {
    const int step = Machine().ef9345.dotWidth == 2 ? 2 : 3;
    const int width = ScreenshotWidth(Machine().ef9345.dotWidth);
    uint32_t rows = FrameBufferTakeChanges(Machine().frameBuffer);
    if (width != page.pictureWidth) rows = kAllCellRows;
    page.pictureWidth = width;
    if (rows == 0) return 0;
    for (int y = 0; y < kFrameHeight; ++y) {
        if (!(rows >> (y / 10) & 1)) continue;
        const uint32_t* source = Machine().frameBuffer.pixels + y * kFrameWidth;
        uint8_t* out = page.picture + y * width * 4;
        for (int x = 0; x < width; ++x) {
            uint32_t p = source[x * step];
            out[0] = static_cast<uint8_t>(p >> 16);
            out[1] = static_cast<uint8_t>(p >> 8);
            out[2] = static_cast<uint8_t>(p);
            out[3] = 255;
            out += 4;
        }
    }
    return static_cast<int>(rows);
}

EMSCRIPTEN_KEEPALIVE const uint8_t* korvex_picture() { return page.picture; }
EMSCRIPTEN_KEEPALIVE int korvex_picture_width() { return page.pictureWidth; }
EMSCRIPTEN_KEEPALIVE int korvex_picture_height() { return kFrameHeight; }

EMSCRIPTEN_KEEPALIVE const char* korvex_screen_text() { return Hand(ScreenText(Machine().ef9345)); }

// A PC key by its set-1 scan code (0x100 added for the extended keys), to
// the VG5000 key the key map puts there.
EMSCRIPTEN_KEEPALIVE void korvex_pc_key(int code, int released) {
    int index = KeyIndexForPcKey(static_cast<uint32_t>(code));
    if (released)
        KeyHoldRelease(page.keys, Machine(), index);
    else
        KeyHoldPress(page.keys, Machine(), index);
}
// Whether the key map gives the PC key a VG5000 key.
EMSCRIPTEN_KEEPALIVE int korvex_pc_key_mapped(int code) {
    return KeyIndexForPcKey(static_cast<uint32_t>(code)) >= 0;
}
// An emulated key by its index in the key table.
EMSCRIPTEN_KEEPALIVE void korvex_key(int index, int released) {
    if (released)
        KeyHoldRelease(page.keys, Machine(), index);
    else
        KeyHoldPress(page.keys, Machine(), index);
}
// Typing by character: the keys that type a Unicode character with our
// firmware, pressed or released. Returns 0 when no key types it.
EMSCRIPTEN_KEEPALIVE int korvex_character_key(int codePoint, int released) {
    KeyChord chord{};
    if (codePoint <= 0 || !KeyChordFor(static_cast<uint32_t>(codePoint), chord)) return 0;
    ChordKeys(chord, !released);
    return 1;
}
// Every key up at once (the page lost the keyboard, or paused).
EMSCRIPTEN_KEEPALIVE void korvex_release_keys() { KeyHoldReleaseAll(page.keys, Machine()); }
// The index of a key-table name, any case; -1 when there is none.
EMSCRIPTEN_KEEPALIVE int korvex_key_index(const char* name) {
    for (int k = 0; k < kKeyCount; ++k)
        if (strcasecmp(keyTable[k].name, name) == 0) return k;
    return -1;
}
// Keys by character (1) or by position (0), kept in the settings.
EMSCRIPTEN_KEEPALIVE void korvex_set_type_by_character(int on) { settings.typeByCharacter = on != 0; }
EMSCRIPTEN_KEEPALIVE int korvex_type_by_character() { return settings.typeByCharacter; }

// Joystick 0 or 1: x and y 0-65535 (32767 centred), as the desktop's pads.
EMSCRIPTEN_KEEPALIVE void korvex_joystick(int joystick, int x, int y, int fire) {
    SetJoystickPosition(Machine(), joystick, x, y);
    SetJoystickFire(Machine(), joystick, fire != 0);
}

// Types UTF-8 text through the keyboard simulation, after what is still
// being typed.
EMSCRIPTEN_KEEPALIVE void korvex_type(const char* text) {
    std::string all;
    if (Machine().typing.buffer) all.assign(reinterpret_cast<const char*>(Machine().typing.buffer + Machine().typing.pos));
    // What is left is already translated; only the new text is converted.
    LoadTypingText(Machine(), text);
    if (!all.empty()) {
        std::string added = Machine().typing.buffer ? reinterpret_cast<const char*>(Machine().typing.buffer) : "";
        TypingRelease(Machine());
        std::string joined = all + added;
        Machine().typing.buffer = static_cast<uint8_t*>(std::malloc(joined.size() + 1));
        if (Machine().typing.buffer) std::memcpy(Machine().typing.buffer, joined.c_str(), joined.size() + 1);
        Machine().typing.pos = 0;
    }
    if (Machine().typing.buffer) Machine().typing.state = 1;
}

// Opens a file the page wrote into its file system, by its extension: a
// tape (.k7), an SD image (.sd, turning the VY5040 interface on, which
// needs a cold start), a snapshot (.mrx) or a text to type (.txt).
// Returns 1 when the file was taken, 0 for an unknown kind or a file the
// core could not use.
EMSCRIPTEN_KEEPALIVE int korvex_open(const char* path) {
    if (EndsWith(path, ".k7")) {
        if (Machine().tapeDeck.loaded) TapeUnload(Machine());
        CopyPath(settings.tapePath, path);
        Machine().config.tapeWriteProtect = false;
        TapeLoad(Machine(), false);
        return Machine().tapeDeck.loaded;
    }
    if (EndsWith(path, ".sd")) {
        SdUnload(Machine());
        CopyPath(settings.sdPath, path);
        if (!Machine().config.sdInterface) {
            Machine().config.sdInterface = true;
            ColdStart(Machine());
        } else {
            SdLoad(Machine(), false);
        }
        return Machine().sdCard.sdImage != nullptr;
    }
    if (EndsWith(path, ".mrx")) {
        // The page keeps its own language and size: the snapshot's are not applied.
        bool restored = RestoreSnapshotFile(Machine(), path).restored;
        Machine().config.tapeWriteProtect = false;
        return restored;
    }
    if (EndsWith(path, ".txt")) {
        CopyPath(settings.keyboardTextPath, path);
        LoadTextFile(Machine());
        if (!Machine().typing.buffer) return 0;
        Machine().typing.state = 1;
        return 1;
    }
    return 0;
}

EMSCRIPTEN_KEEPALIVE int korvex_save_snapshot(const char* path) { return SnapshotWrite(Machine(), path); }

// The tape as the machine left it; length -1 when no tape is loaded.
EMSCRIPTEN_KEEPALIVE const uint8_t* korvex_tape_data() { return Machine().tapeDeck.data; }
EMSCRIPTEN_KEEPALIVE int korvex_tape_length() { return Machine().tapeDeck.loaded ? Machine().tapeDeck.length : -1; }
EMSCRIPTEN_KEEPALIVE const char* korvex_tape_path() { return settings.tapePath; }

// The SD image in use ("" for none), and its written sectors put back into
// its file: returns 1 when the file changed.
EMSCRIPTEN_KEEPALIVE const char* korvex_sd_path() { return Machine().sdCard.sdImage ? settings.sdPath : ""; }
EMSCRIPTEN_KEEPALIVE int korvex_sd_flush() {
    if (!Machine().sdCard.sdImage || !Machine().sdCard.sdModified) return 0;
    SdWriteBack(Machine());
    return !Machine().sdCard.sdModified;
}

EMSCRIPTEN_KEEPALIVE void korvex_reset() {
    TypingStop(Machine());
    KeyHoldReleaseAll(page.keys, Machine());
    ColdStart(Machine());
}
EMSCRIPTEN_KEEPALIVE void korvex_program_reset() {
    TypingStop(Machine());
    KeyHoldReleaseAll(page.keys, Machine());
    InitProgram(Machine());
}

EMSCRIPTEN_KEEPALIVE void korvex_set_pause(int paused) {
    KeyHoldReleaseAll(page.keys, Machine());
    SetPause(Machine(), paused != 0);
}
EMSCRIPTEN_KEEPALIVE int korvex_paused() { return Machine().paused; }

EMSCRIPTEN_KEEPALIVE void korvex_set_language(int language) {
    settings.language = language == 1 ? kEnglish : kFrench;
}
EMSCRIPTEN_KEEPALIVE int korvex_language() { return settings.language; }

// The page's text number n in the current language ("" for none).
EMSCRIPTEN_KEEPALIVE const char* korvex_text(int n) { return WebPageText(n); }

// The warning posted since the last call, in the current language; "" for
// none (the page looks at its first byte before making a string of it).
EMSCRIPTEN_KEEPALIVE const char* korvex_take_warning() {
    int n = page.pendingWarning;
    page.pendingWarning = -1;
    return n < 0 ? "" : MessageText(n);
}

// The status line: the tape counter and name, the SD image.
EMSCRIPTEN_KEEPALIVE const char* korvex_status() {
    std::string tape = TapeStatusText(Machine()), sd = SdStatusText(Machine());
    return Hand(tape + (tape.empty() || sd.empty() ? "" : "  ") + sd);
}

}  // extern "C"
