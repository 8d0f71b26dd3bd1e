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
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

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
#include "core/shell/rewind.h"
#include "core/shell/save_state.h"
#include "core/shell/screenshot.h"
#include "core/shell/printer.h"
#include "core/shell/session.h"
#include "core/shell/settings_file.h"
#include "core/shell/snapshot.h"
#include "core/shell/texts.h"
#include "core/storage/sd_card.h"
#include "core/storage/tape_deck.h"
#include "web/web_texts.h"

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
    std::vector<uint8_t> state;  // the last state handed out
    RewindRing rewind;
    std::unique_ptr<Session> session;  // the page's session, made at the first call
    std::unique_ptr<FrameBuffer> screen;  // the presenter its pictures are drawn into, made with it
};

WebPage page;

Session& PageSession() {
    if (!page.session) {
        page.session = std::make_unique<Session>();
        page.rewind.media = &page.session->media;
    }
    return *page.session;
}

Vg5000& Machine() { return *PageSession().machine; }

FrameBuffer& Screen() {
    if (!page.screen) page.screen = std::make_unique<FrameBuffer>();
    return *page.screen;
}

// What each run of the page's machine is given: its presenter, the
// session's host interface and its pause.
RunOptions Run() { return RunOptions{&Screen(), false, &PageSession().host, &PageSession().pause}; }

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

const char* Hand(std::string text) {
    page.text = std::move(text);
    return page.text.c_str();
}

// Runs load, which puts a new text in the typing buffer, and keeps what was
// still to be typed before it.
template <typename Load>
void AppendTyping(Load load) {
    TypingState& typing = Machine().typing;
    std::string left;
    if (typing.buffer) left.assign(reinterpret_cast<const char*>(typing.buffer + typing.pos));
    // What is left is already translated; only the new text is converted.
    load();
    if (!left.empty()) {
        std::string added = typing.buffer ? reinterpret_cast<const char*>(typing.buffer) : "";
        TypingRelease(Machine());
        std::string joined = left + added;
        typing.buffer = static_cast<uint8_t*>(std::malloc(joined.size() + 1));
        if (typing.buffer) std::memcpy(typing.buffer, joined.c_str(), joined.size() + 1);
        typing.pos = 0;
    }
    if (typing.buffer) typing.state = 1;
}

// The page's machine state: "KVXPAGE" and a 0, the state's version and
// unpacked length (4 bytes each), then the whole machine but its media,
// packed with zlib.
constexpr char kPageStateMagic[8] = {'K', 'V', 'X', 'P', 'A', 'G', 'E', 0};
constexpr size_t kPageStateHeader = 16;
constexpr uint32_t kMaxPageState = 64u << 20;

void Put32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t Get32(const uint8_t* at) {
    return at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24;
}

// The keywords of our BASIC's tokens, from 0x80 on, as LIST prints them.
constexpr const char* kBasicKeywords[] = {
    "END", "FOR", "NEXT", "DATA", "INPUT", "DIM", "READ", "LET", "GOTO", "RUN", "IF", "RESTORE",
    "GOSUB", "RETURN", "REM", "STOP", "ON", "WAIT", "DEF", "POKE", "PRINT", "CONT", "LIST", "CLEAR",
    "NEW", "CLOAD", "CSAVE", "OUT", "LPRINT", "LLIST", "CLS", "RANDOMIZE", "CALL", "SOUND", "BEEP",
    "INK", "PAPER", "CURSOR", "SCREEN", "ELSE", "'", "TAB(", "TO", "FN", "SPC(", "THEN", "NOT",
    "STEP", "+", "-", "*", "/", "^", "AND", "OR", ">", "=", "<", "SGN", "INT", "ABS", "USR", "FRE",
    "INP", "POS", "SQR", "RND", "LOG", "EXP", "COS", "SIN", "TAN", "ATN", "PEEK", "LEN", "STR$",
    "VAL", "ASC", "CHR$", "STICK", "STRIG", "LEFT$", "RIGHT$", "MID$", "INSTR", "INKEY$", "STRING$",
    "SPACE$", "LINE INPUT", "ERR", "ERL", "RESUME",
};
constexpr int kBasicKeywordCount = sizeof kBasicKeywords / sizeof kBasicKeywords[0];
constexpr uint16_t kBasicProgramStart = 0x4838;  // holds the address of the first line
constexpr uint8_t kRemToken = 0x8E, kQuoteToken = 0xA8, kDataToken = 0x83;

uint8_t Peek(uint16_t address) { return address >= 0x4000 ? Machine().ram[address - 0x4000] : 0; }

// The program in memory as LIST shows it, a line feed after each line; a
// line is the next line's address, its number and its text ending with 0.
// Text inside quotes, after REM or ' and in DATA up to a colon stays as
// it is; bytes of 0x80 and more elsewhere are keywords.
std::string ProgramText() {
    std::string out;
    uint16_t line = static_cast<uint16_t>(Peek(kBasicProgramStart) | Peek(kBasicProgramStart + 1) << 8);
    for (int lines = 0; lines < 0x10000 && line >= 0x4000; ++lines) {
        uint16_t next = static_cast<uint16_t>(Peek(line) | Peek(line + 1) << 8);
        if (next == 0) break;
        out += std::to_string(Peek(line + 2) | Peek(line + 3) << 8) + " ";
        bool quoted = false, raw = false, data = false;
        for (uint32_t at = line + 4u; at <= 0xFFFF; ++at) {
            uint8_t c = Peek(static_cast<uint16_t>(at));
            if (c == 0) break;
            if (c == '"') quoted = !quoted;
            else if (quoted || raw) {
            } else if (data) {
                if (c == ':') data = false;
            } else if (c >= 0x80) {
                if (c == kRemToken || c == kQuoteToken) raw = true;
                if (c == kDataToken) data = true;
                if (c - 0x80 < kBasicKeywordCount) out += kBasicKeywords[c - 0x80];
                continue;
            }
            out += static_cast<char>(c);
        }
        out += '\n';
        if (next <= line) break;  // a damaged chain
        line = next;
    }
    return out;
}

}  // namespace

extern "C" {

// Start-up as the window's: settings (defaults: nothing is stored in the
// page's file system), then a cold start. language: 0 French, 1 English.
EMSCRIPTEN_KEEPALIVE void korvex_start(int language) {
    // Emscripten starts with a umask of 0777, which would make every file
    // the core writes unreadable, to the page too; a process usually has 022.
    umask(022);
    SettingsInit(PageSession(), CurrentDirectoryPlaces());
    PageSession().settings.language = language == 1 ? kEnglish : kFrench;
    // Tapes are the page's own copies: what the machine saves goes onto
    // them and is downloaded from there.
    Machine().config.tapeWriteProtect = false;
    page.pendingWarning = -1;
    HostInterface& host = PageSession().host;
    host.presentFrame = OnPresentFrame;
    host.postWarning = OnWarning;
    host.typingRefreshScreen = HostInterface::RefreshScreenHook;
    ConnectPrinter(PageSession());
    ColdStart(PageSession());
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
    RunFor(Machine(), count, RunSink{nullptr, CollectSamples, PageSession().settings.volume}, Run());
    RewindTick(Machine(), page.rewind);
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
    uint32_t rows = FrameBufferTakeChanges(Screen());
    if (width != page.pictureWidth) rows = kAllCellRows;
    page.pictureWidth = width;
    if (rows == 0) return 0;
    for (int y = 0; y < kFrameHeight; ++y) {
        if (!(rows >> (y / 10) & 1)) continue;
        const uint32_t* source = Screen().pixels + y * kFrameWidth;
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
    int index = KeyIndexForPcKey(PageSession().keyMap, static_cast<uint32_t>(code));
    if (released)
        KeyHoldRelease(page.keys, Machine(), index);
    else
        KeyHoldPress(page.keys, Machine(), index);
}
// Whether the key map gives the PC key a VG5000 key.
EMSCRIPTEN_KEEPALIVE int korvex_pc_key_mapped(int code) {
    return KeyIndexForPcKey(PageSession().keyMap, static_cast<uint32_t>(code)) >= 0;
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
EMSCRIPTEN_KEEPALIVE void korvex_set_type_by_character(int on) { PageSession().settings.typeByCharacter = on != 0; }
EMSCRIPTEN_KEEPALIVE int korvex_type_by_character() { return PageSession().settings.typeByCharacter; }

// Joystick 0 or 1: x and y 0-65535 (32767 centred), as the desktop's pads.
EMSCRIPTEN_KEEPALIVE void korvex_joystick(int joystick, int x, int y, int fire) {
    SetJoystickPosition(Machine(), joystick, x, y);
    SetJoystickFire(Machine(), joystick, fire != 0);
}

// Types UTF-8 text through the keyboard simulation, after what is still
// being typed.
EMSCRIPTEN_KEEPALIVE void korvex_type(const char* text) {
    AppendTyping([text] { LoadTypingText(Machine(), text); });
}
// Whether text is still being typed.
EMSCRIPTEN_KEEPALIVE int korvex_typing() { return Machine().typing.buffer != nullptr; }

// Opens a file the page wrote into its file system, by its extension: a
// tape (.k7), an SD image (.sd, turning the VY5040 interface on, which
// needs a cold start), a snapshot (.mrx) or a text to type (.txt).
// Returns 1 when the file was taken, 0 for an unknown kind or a file the
// core could not use.
EMSCRIPTEN_KEEPALIVE int korvex_open(const char* path) {
    if (EndsWith(path, ".k7")) {
        // A tape the deck cannot take leaves the one in it where it was.
        Session& s = PageSession();
        Vg5000& m = *s.machine;
        const std::filesystem::path previous = PageSession().media.tapePath;
        bool hadTape = m.tapeDeck.loaded;
        int32_t position = m.tapeDeck.position;
        TapeLoadFile(m, s.media, s.host, path, false);
        m.config.tapeWriteProtect = false;
        if (m.tapeDeck.loaded) return 1;
        if (hadTape) {
            TapeLoadFile(m, s.media, s.host, previous, false);
            m.config.tapeWriteProtect = false;
            TapeSeek(m, s.host, position);
        }
        return 0;
    }
    if (EndsWith(path, ".sd")) {
        Session& s = PageSession();
        Vg5000& m = *s.machine;
        const std::filesystem::path previous = PageSession().media.sdPath;
        bool hadImage = m.sdCard.sdImage != nullptr;
        if (!m.config.sdInterface) {
            SdUnload(m, s.media, s.host);
            PageSession().media.sdPath = path;
            m.config.sdInterface = true;
            ColdStart(s);
        } else {
            SdLoadFile(m, s.media, s.host, path, false);
        }
        if (m.sdCard.sdImage) return 1;
        if (hadImage)
            SdLoadFile(m, s.media, s.host, previous, false);
        else
            PageSession().media.sdPath = previous;
        return 0;
    }
    if (EndsWith(path, ".mrx")) {
        // The page keeps its own language and size: the snapshot's are not applied.
        bool restored = RestoreSnapshotFile(PageSession(), path, Run()).restored;
        Machine().config.tapeWriteProtect = false;
        return restored;
    }
    if (EndsWith(path, ".txt")) {
        // Typed after what is still being typed.
        PageSession().media.keyboardTextPath = path;
        bool read = false;
        AppendTyping([&read] {
            TypingRelease(Machine());
            LoadTextFile(Machine(), PageSession().media.keyboardTextPath);
            read = Machine().typing.buffer != nullptr;
        });
        return read;
    }
    return 0;
}

// The whole machine but its media, for the page to keep; korvex_state_data()
// holds the bytes. Returns their length, 0 when they could not be made.
EMSCRIPTEN_KEEPALIVE int korvex_state_capture() {
    std::vector<uint8_t> state = SaveStateCapture(Machine(), kStateWhole);
    uLongf packed = compressBound(static_cast<uLong>(state.size()));
    page.state.assign(kPageStateHeader + packed, 0);
    if (compress2(page.state.data() + kPageStateHeader, &packed, state.data(), static_cast<uLong>(state.size()), 1) != Z_OK) {
        page.state.clear();
        return 0;
    }
    std::memcpy(page.state.data(), kPageStateMagic, sizeof kPageStateMagic);
    Put32(page.state.data() + 8, kSaveStateVersion);
    Put32(page.state.data() + 12, static_cast<uint32_t>(state.size()));
    page.state.resize(kPageStateHeader + packed);
    return static_cast<int>(page.state.size());
}
EMSCRIPTEN_KEEPALIVE const uint8_t* korvex_state_data() { return page.state.data(); }
// Puts back what korvex_state_capture made, with the media already in
// place. Bytes that are not such a state (any length, any content) leave
// the machine as it is and return 0; a state that unpacks but fails to go
// back in leaves a cold start.
EMSCRIPTEN_KEEPALIVE int korvex_state_restore(const uint8_t* bytes, int length) {
    if (length < static_cast<int>(kPageStateHeader) || std::memcmp(bytes, kPageStateMagic, sizeof kPageStateMagic) != 0)
        return 0;
    uint32_t version = Get32(bytes + 8);
    uLongf size = Get32(bytes + 12);
    if (version < kSaveStateOldestVersion || size == 0 || size > kMaxPageState) return 0;
    std::vector<uint8_t> state(size);
    if (uncompress(state.data(), &size, bytes + kPageStateHeader, static_cast<uLong>(length) - kPageStateHeader) != Z_OK ||
        size != state.size())
        return 0;
    TypingStop(Machine());
    KeyHoldReleaseAll(page.keys, Machine());
    if (!SaveStateRestore(Machine(), state.data(), state.size(), version, kStateWhole)) {
        ColdStart(PageSession());
        return 0;
    }
    RewindReset(page.rewind);
    return 1;
}
// Frame interrupts raised since the machine started (a restore puts back
// its count).
EMSCRIPTEN_KEEPALIVE int korvex_frames() { return static_cast<int>(Machine().frameInterrupts); }

// Back about a second through the rewind ring; 0 when there is nothing
// earlier.
EMSCRIPTEN_KEEPALIVE int korvex_rewind() {
    KeyHoldReleaseAll(page.keys, Machine());
    return RewindBack(Machine(), page.rewind, Run());
}

// The BASIC program in memory as text, lines ending with a line feed.
EMSCRIPTEN_KEEPALIVE const char* korvex_program_text() { return Hand(ProgramText()); }

EMSCRIPTEN_KEEPALIVE int korvex_save_snapshot(const char* path) { return SnapshotWrite(PageSession(), path); }

// The tape as the machine left it; length -1 when no tape is loaded.
EMSCRIPTEN_KEEPALIVE const uint8_t* korvex_tape_data() { return Machine().tapeDeck.data; }
EMSCRIPTEN_KEEPALIVE int korvex_tape_length() { return Machine().tapeDeck.loaded ? Machine().tapeDeck.length : -1; }
EMSCRIPTEN_KEEPALIVE const char* korvex_tape_path() { return PageSession().media.tape.name.c_str(); }
EMSCRIPTEN_KEEPALIVE int korvex_tape_position() { return Machine().tapeDeck.position; }
// Whether the machine wrote to the tape since it was opened.
EMSCRIPTEN_KEEPALIVE int korvex_tape_modified() { return Machine().tapeDeck.loaded && Machine().tapeDeck.modified; }

// The SD image in use ("" for none), and its written sectors put back into
// its file: returns 1 when the file changed.
EMSCRIPTEN_KEEPALIVE const char* korvex_sd_path() { return Machine().sdCard.sdImage ? PageSession().media.sdPath.c_str() : ""; }
EMSCRIPTEN_KEEPALIVE int korvex_sd_flush() {
    if (!Machine().sdCard.sdImage || !Machine().sdCard.sdModified) return 0;
    // The page's files change only through it: one changed all the same
    // keeps its contents, the image goes beside it.
    SdWriteBack(Machine(), PageSession().media, PageSession().host, WriteBackAnswer{WriteBackChoice::Beside, {}});
    return !Machine().sdCard.sdModified;
}

EMSCRIPTEN_KEEPALIVE void korvex_reset() {
    TypingStop(Machine());
    KeyHoldReleaseAll(page.keys, Machine());
    ColdStart(PageSession());
}
EMSCRIPTEN_KEEPALIVE void korvex_program_reset() {
    TypingStop(Machine());
    KeyHoldReleaseAll(page.keys, Machine());
    InitProgram(Machine());
}

EMSCRIPTEN_KEEPALIVE void korvex_set_pause(int paused) {
    KeyHoldReleaseAll(page.keys, Machine());
    SetPause(PageSession().pause, PageSession().host, paused != 0);
}
EMSCRIPTEN_KEEPALIVE int korvex_paused() { return PageSession().pause.paused; }

EMSCRIPTEN_KEEPALIVE void korvex_set_language(int language) {
    PageSession().settings.language = language == 1 ? kEnglish : kFrench;
}
EMSCRIPTEN_KEEPALIVE int korvex_language() { return PageSession().settings.language; }

// The page's text number n in the current language ("" for none).
EMSCRIPTEN_KEEPALIVE const char* korvex_text(int n) { return WebPageText(n, PageSession().settings.language); }

// The warning posted since the last call, in the current language; "" for
// none (the page looks at its first byte before making a string of it).
EMSCRIPTEN_KEEPALIVE const char* korvex_take_warning() {
    int n = page.pendingWarning;
    page.pendingWarning = -1;
    return n < 0 ? "" : MessageText(n, PageSession().settings.language);
}

// The status line: the tape counter and name, the SD image.
EMSCRIPTEN_KEEPALIVE const char* korvex_status() {
    std::string tape = TapeStatusText(Machine(), PageSession().media), sd = SdStatusText(Machine(), PageSession().media);
    return Hand(tape + (tape.empty() || sd.empty() ? "" : "  ") + sd);
}

}  // extern "C"
