// What the end-to-end tests of the window set up: files, korvex.ini, the
// tools with openbox, keys pressed, a signal sent.
#pragma once

#include <signal.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/keyboard/key_table.h"
#include "core/machine/machine.h"
#include "core/settings/settings.h"
#include "core/shell/session.h"
#include "core/shell/settings_file.h"
#include "processes.h"
#include "session.h"

inline bool WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out.flush());
}

inline const char* const kToolsMissing =
    "Xvfb, xdotool, xwd, xprop or openbox is not installed (scripts/packages.txt lists them)";
inline bool FindTools(DisplaySession& s, std::string& xvfb, std::string& openbox) {
    openbox = FindProgram("openbox");
    return s.Begin(xvfb) && !openbox.empty();
}

// korvex.ini of the defaults in English (or the language given), with a
// writable tape and an SD image (the interface on) when they are named.
inline bool WriteSettings(const std::string& dir, const std::string& writableTape = std::string(),
                          Language language = kEnglish, const std::string& sdImage = std::string()) {
    Session settingsSession;
    Vg5000* machine = settingsSession.machine.get();
    SettingsDefaults(settingsSession);
    settingsSession.settings.language = language;
    if (!writableTape.empty()) {
        settingsSession.media.tapePath = writableTape.c_str();
        machine->config.tapeWriteProtect = false;
    }
    if (!sdImage.empty()) {
        settingsSession.media.sdPath = sdImage.c_str();
        machine->config.sdInterface = true;
    }
    return SettingsWrite(settingsSession, (dir + "/korvex.ini").c_str());
}

// The keys pressed in the window one after the other, each menu opened
// before the next key.
inline void PressKeys(const DisplaySession& s, const std::string& window, const std::vector<std::string>& keys) {
    s.Tool({s.xdotool, "windowfocus", "--sync", window});
    for (const std::string& key : keys) {
        s.Tool({s.xdotool, "key", key});
        SleepMs(150);
    }
}

// The X key code of the PC key that the default key map gives the VG5000
// key of that name (X codes are evdev codes + 8); 0 when it has none.
inline int X11KeyCodeOf(const char* name) {
    for (const KeyRow& k : keyTable)
        if (std::strcmp(k.name, name) == 0 && k.defaultPcKey > 0 && k.defaultPcKey < 0x100)
            return k.defaultPcKey + 8;
    return 0;
}

// The VG5000 keys named, each held long enough for the keyboard scan; false
// when one has no PC key.
inline bool TypeVgKeys(const DisplaySession& s, const std::string& window, const std::vector<const char*>& names) {
    std::vector<std::string> typing = {s.xdotool};
    for (const char* name : names) {
        const int code = X11KeyCodeOf(name);
        if (code == 0) return false;
        for (const char* step : {"keydown", "sleep", "keyup", "sleep"}) {
            typing.push_back(step);
            typing.push_back(std::strcmp(step, "sleep") == 0 ? "0.1" : std::to_string(code));
        }
    }
    s.Tool({s.xdotool, "windowfocus", "--sync", window});
    s.Tool(typing, 20000);
    return true;
}

// File > Hard reset from the keyboard: the menu opened from its end (Exit,
// Rewind, Warp, Hard reset).
inline const std::vector<std::string> kHardResetKeys = {"F10", "Up", "Up", "Up", "Up", "Return"};

// The signal sent; the exit status, -1 when killed by a signal or still
// running 20 s later.
inline int SignalAndWait(DisplaySession& s, int signal) {
    kill(s.emulator, signal);
    int status = WaitChild(s.emulator, 20000);
    s.emulator = -1;
    return status;
}

// korvex started (under openbox) with a writable tape mine.k7 (empty, or
// holding initial), and cmd.txt typing a line and CSAVE, waited for until
// the screen shows CSAVE done; refBytes is the tape the runner writes for
// the same typing. Empty, or what went wrong.
inline std::string CsaveIntoWritableTape(DisplaySession& s, const std::string& xvfb, const std::string& openbox,
                                         std::string& main, std::string& refBytes,
                                         const std::string& initial = std::string()) {
    if (!WriteFileBytes(s.dir + "/cmd.txt", "10 REM MINE\nCSAVE \"MINE\"\n") ||
        !WriteFileBytes(s.dir + "/ref.k7", initial) || !WriteFileBytes(s.dir + "/mine.k7", initial))
        return "cannot write the test's files";
    Picture saved;
    std::string text;
    if (!HeadlessPicture(s.dir, {"--tape", s.dir + "/ref.k7", "--tape-writable", "--type-file", s.dir + "/cmd.txt",
                                 "--settle", "50"},
                         "saved.bmp", saved, text) ||
        !ReadFileBytes(s.dir + "/ref.k7", refBytes) || refBytes.size() < 20)
        return "the runner's CSAVE gave no tape: " + text;
    if (!WriteSettings(s.dir, s.dir + "/mine.k7")) return "cannot write korvex.ini";
    if (!s.StartServer(xvfb)) return "Xvfb did not report a display";
    if (!s.StartWindowManager(openbox)) return "openbox did not take the screen";
    if (!s.StartEmulator({"cmd.txt"})) return "korvex did not start";
    main = s.WaitForWindow("VG5000");
    if (main.empty()) return "no korvex window within 20 s";
    ScaledMatch match;
    if (!s.WaitForPicture(main, saved, 30000, match))
        return "CSAVE never ended: " + std::to_string(match.differingCells) + " cells differ";
    return std::string();
}
