// korvex-headless: the emulation without a window, for automation and tests.
// It starts like the emulator (korvex.ini of the start directory, else of the
// configuration directory, then a cold start), applies its command line, runs
// until a stop condition and writes the outputs asked for. It never writes
// korvex.ini.
#include <strings.h>
#include <sys/stat.h>

#include <csignal>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/debugger/memory_tools.h"
#include "core/ef9345/ef9345.h"
#include "core/host/frame_buffer.h"
#include "core/ef9345/screen_text.h"
#include "core/keyboard/key_table.h"
#include "core/machine/machine.h"
#include "core/shell/cold_start.h"
#include "core/shell/file_places.h"
#include "core/shell/screenshot.h"
#include "core/shell/printer.h"
#include "core/shell/session.h"
#include "core/shell/settings_file.h"
#include "core/shell/snapshot.h"
#include "core/shell/texts.h"
#include "core/storage/sd_card.h"
#include "core/storage/sd_disk.h"
#include "core/storage/storage_hooks.h"
#include "core/storage/tape_deck.h"
#include "headless/files.h"
#include "headless/options.h"
#include "headless/outputs.h"
#include "headless/run_loop.h"

namespace {

// The context is the run's session: the warning in its language.
void PrintWarning(void* context, int messageNumber) {
    const char* text = MessageText(messageNumber, static_cast<Session*>(context)->settings.language);
    if (*text)
        std::fprintf(stderr, "korvex-headless: warning: %s\n", text);
    else
        std::fprintf(stderr, "korvex-headless: warning %d\n", messageNumber);
}

bool CheckInput(const char* option, const std::string& path, int64_t maxBytes) {
    std::string reason;
    if (CheckReadable(path.c_str(), maxBytes, reason)) return true;
    ReportFileError(option, path, reason);
    return false;
}

// Every write the core reports: failures make the run fail.
bool writeFailed = false;
void ReportWrite(void*, const WriteOutcome& outcome) {
    std::fprintf(stderr, "korvex-headless: %s\n", OutcomeText(outcome).c_str());
    if (!outcome.ok) writeFailed = true;
}

// A settings or key map file that is there but cannot be read: said, and
// the run goes on with the defaults.
void ReportRead(void*, const std::string& text) { std::fprintf(stderr, "korvex-headless: %s\n", text.c_str()); }

// The settings as the window would have them, then the command line.
bool ApplySettings(Session& s, const HeadlessOptions& o) {
    Vg5000& m = *s.machine;
    s.host.files.read = ReportRead;
    UsePlaces(s, RunnerPlaces(ProcessEnvironment()));
    SettingsDefaults(s);
    if (!o.noSettings) SettingsRead(s, SettingsFilePath(s).c_str());
    if (o.romChoice >= 0) m.config.romChoice = o.romChoice;
    if (o.ramExtension >= 0) m.config.ramExtension = o.ramExtension;
    if (o.sdInterface) m.config.sdInterface = true;
    if (o.cpuKHz > 0) m.config.cpuKHz = o.cpuKHz;
    // Media named on the command line replace the remembered ones; without
    // them the remembered paths are not loaded, so a run depends only on
    // its arguments and the settings file's machine fields.
    s.media.tapePath = o.tapePath;
    s.media.sdPath = o.sdPath;
    m.config.tapeWriteProtect = !o.tapeWritable;
    ApplyLinePeriod(m);
    m.writeFloor = 0x4000;
    m.ramTop = RamTopFor(m.config.ramExtension);
    MachineMapMemory(m);
    return true;
}

bool CheckInputs(Session& s, const HeadlessOptions& o) {
    Vg5000& m = *s.machine;
    if (m.config.romChoice == 2) {
        // An external ROM chosen in korvex.ini but absent runs an all-zero
        // ROM in the window; here it is a file that cannot be read.
        // Named as the user chose it: the option, or the settings file.
        std::string file = o.romFile.empty() ? s.media.places.romFile : o.romFile;
        const char* option = o.romFile.empty() ? "the external ROM chosen in korvex.ini," : "--rom";
        if (!CheckInput(option, file, kMaxRomFile)) return false;
        std::string reason;
        ReadableFile f = OpenForReading(file.c_str(), kMaxRomFile, reason);
        if (f.fd >= 0 && f.size < 16384)
            std::fprintf(stderr, "korvex-headless: warning: %s %s: %lld bytes, less than a 16384-byte ROM\n", option,
                         file.c_str(), static_cast<long long>(f.size));
        CloseFile(f.fd);
    }
    if (!o.tapePath.empty() && !CheckInput("--tape", o.tapePath, kMaxTapeFile)) return false;
    if (!o.sdPath.empty() && !CheckInput("--sd", o.sdPath, kMaxSdFile)) return false;
    if (!o.loadSnapshot.empty() && !CheckInput("--load-snapshot", o.loadSnapshot, kMaxSnapshotBytes)) return false;
    for (const BinaryLoad& load : o.binaryLoads)
        if (!CheckInput("--load-bin", load.path, kMaxBinaryFile)) return false;
    return true;
}

// The window restores whatever part of a file it gets; here a file too short
// to hold a whole machine is refused, as a run from half a state would only
// mislead a script.
bool LoadSnapshot(Session& s, const HeadlessOptions& o) {
    Vg5000& m = *s.machine;
    SnapshotReadResult r = SnapshotRead(s, o.loadSnapshot.c_str());
    if (!r.restored) {
        ReportFileError("--load-snapshot", o.loadSnapshot, r.error);
        return false;
    }
    const std::string& note = r.note;
    if (!note.empty()) std::fprintf(stderr, "korvex-headless: warning: --load-snapshot %s: %s\n", o.loadSnapshot.c_str(), note.c_str());
    // The snapshot's tape is written back only when asked for, and only to
    // the file the user made writable: never to the path the snapshot names.
    m.config.tapeWriteProtect = !o.tapeWritable;
    if (o.tapeWritable && !o.tapePath.empty()) TapeChooseFile(s.media, o.tapePath);
    return true;
}

// As the debugger loads a binary file: ROM writable for the duration, bytes
// at consecutive addresses with a 16-bit wrap.
bool LoadBinaries(Vg5000& m, const HeadlessOptions& o) {
    for (const BinaryLoad& load : o.binaryLoads) {
        std::string bytes, reason;
        if (!ReadWholeFile(load.path.c_str(), kMaxBinaryFile, bytes, reason)) {
            ReportFileError("--load-bin", load.path, reason);
            return false;
        }
        DebugLoadBytes(m, load.address, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    return true;
}

// The printer's file: --printer is opened for appending now, as the printer
// does, to find a bad path before the run rather than lose the bytes
// silently; the default file is only checked, and made at the first byte.
// Neither may be a FIFO or a device: the run would block on it.
bool CheckPrinter(Session& s, HeadlessOptions& o) {
    o.printerFile = o.printer.empty() ? s.media.places.dataDirectory + "korvex-printer.txt" : o.printer;
    const char* option = o.printer.empty() ? "the printer file" : "--printer";
    std::string reason;
    struct stat st;
    if (!o.printer.empty() || stat(o.printerFile.c_str(), &st) == 0) {
        int fd = OpenForAppending(o.printerFile.c_str(), reason);
        if (fd < 0) {
            ReportFileError(option, o.printerFile, reason);
            return false;
        }
        CloseFile(fd);
    }
    PrinterSetPath(s, o.printerFile.c_str());
    return true;
}

// A writable medium is locked for the run, so that two runs on one file
// cannot write back over each other's changes.
bool LockMedium(const char* option, const std::string& path, FileLock& lock) {
    lock = LockFile(path.c_str());
    if (lock.fd >= 0) return true;
    ReportFileError(option, path, lock.holder + " (another run writes it back; it is never shared)");
    return false;
}

// SIGTERM and SIGINT: the run stops at its next slice and ends as usual; a
// second one ends the process at once.
void OnStopSignal(int signal) { stopSignal = signal; }
void CatchStopSignals() {
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// A changed tape that came from a snapshot has no file of the user's: it is
// written beside the snapshot as NAME-korvex.k7, NAME the file it had,
// never over anything.
bool WriteSnapshotTape(Vg5000& m, const Media& media, const HeadlessOptions& o) {
    std::string name = PathFileName(media.tape.name.c_str());
    if (name.empty()) name = "tape.k7";
    std::string directory = o.loadSnapshot.substr(0, o.loadSnapshot.find_last_of('/') + 1);
    std::string target = FreeSiblingName(directory + name);
    WriteOutcome outcome = WriteWholeFile(target.c_str(), m.tapeDeck.data, static_cast<size_t>(m.tapeDeck.length),
                                          WriteMode::Exclusive);
    if (!outcome.ok) {
        ReportFileError("--load-snapshot", o.loadSnapshot, "its changed tape could not be saved: " +
                                                               OutcomeText(outcome));
        return false;
    }
    std::fprintf(stderr,
                 "korvex-headless: the changed tape of --load-snapshot %s has no writable --tape file: written "
                 "to %s\n",
                 o.loadSnapshot.c_str(), target.c_str());
    m.tapeDeck.modified = false;
    return true;
}

// The keyTable index of a key name, in any case; -1 when there is none.
int FindKey(const std::string& name) {
    for (int k = 0; k < kKeyCount; ++k)
        if (strcasecmp(keyTable[k].name, name.c_str()) == 0) return k;
    return -1;
}

// --sd-new, then --sd-list: the host's side of the DOS's disks.
int RunDiskTools(const HeadlessOptions& o) {
    std::string error;
    if (!o.sdNewPath.empty() && !SdDiskCreate(o.sdNewPath.c_str(), o.sdNewBytes, error)) {
        ReportFileError("--sd-new", o.sdNewPath, error);
        return kExitFailure;
    }
    if (!o.sdListPath.empty()) {
        std::string text;
        if (!SdDiskList(o.sdListPath.c_str(), text, error)) {
            ReportFileError("--sd-list", o.sdListPath, error);
            return kExitFailure;
        }
        std::fputs(text.c_str(), stdout);
    }
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    HeadlessOptions options;
    switch (ParseOptions(argc, argv, options)) {
        case kParseDone: return kExitOk;
        case kParseError: return kExitFailure;
        case kParseRun: break;
    }
    const HeadlessOptions& o = options;
    // The session this run owns, and its machine.
    Session session;
    Vg5000& m = *session.machine;
    if (!o.sdNewPath.empty() || !o.sdListPath.empty()) return RunDiskTools(o);
    CatchStopSignals();
    if (!ApplySettings(session, o) || !CheckInputs(session, o)) return kExitFailure;
    if (m.config.romChoice == 2 && !o.romFile.empty()) session.media.romFile = o.romFile;
    if (o.tapeWritable && !o.tapePath.empty() && !LockMedium("--tape", o.tapePath, session.media.tape.lock))
        return kExitFailure;
    if (o.sdWritable && !LockMedium("--sd", o.sdPath, session.media.sd.lock)) return kExitFailure;

    std::vector<int> keyIndexes;
    for (const KeyPress& key : o.keys) {
        int index = FindKey(key.name);
        if (index < 0) {
            std::string names;
            for (int k = 0; k < kKeyCount; ++k) names += std::string(k ? ", " : "") + keyTable[k].name;
            std::fprintf(stderr, "korvex-headless: --key %s: no key of that name (keys: %s)\n", key.name.c_str(),
                         names.c_str());
            return kExitFailure;
        }
        keyIndexes.push_back(index);
    }

    session.host.context = &session;
    session.host.postWarning = PrintWarning;
    session.host.files.write = ReportWrite;
    ConnectPrinter(session);
    const ColdStartResult started = ColdStart(session);
    // A medium named on the command line that does not load is an error,
    // not a run without it.
    if (!o.tapePath.empty() && !m.tapeDeck.loaded) {
        ReportFileError("--tape", o.tapePath, started.tapeError.empty() ? "cannot be loaded" : started.tapeError);
        return kExitFailure;
    }
    if (!o.sdPath.empty() && m.sdCard.sdImage == nullptr) {
        ReportFileError("--sd", o.sdPath, started.sdError.empty() ? "cannot be loaded" : started.sdError);
        return kExitFailure;
    }
    // The picture a screenshot is taken from: the run loop draws those
    // pictures that can reach it; without a screenshot none is drawn.
    std::unique_ptr<FrameBuffer> screen;
    if (!o.screenshot.empty()) screen = std::make_unique<FrameBuffer>();
    if (!o.loadSnapshot.empty()) {
        if (!LoadSnapshot(session, o)) return kExitFailure;
        // The state holds no picture: the restored screen, drawn again.
        RedrawScreen(m, RunOptions{screen.get()});
    }
    if (!LoadBinaries(m, o)) return kExitFailure;

    // The outputs are opened once every input was accepted, so a refused
    // input leaves them as they were (and makes no empty printer file).
    if (!CheckPrinter(session, options)) return kExitFailure;
    WavWriter wav;
    std::string reason;
    if (!o.audio.empty() && !WavOpen(wav, o.audio.c_str(), reason)) {
        ReportFileError("--audio", o.audio, reason);
        return kExitFailure;
    }
    if (!o.trace.empty() && !TraceOpen(o.trace.c_str(), reason)) {
        ReportFileError("--trace", o.trace, reason);
        WavAbandon(wav);
        return kExitFailure;
    }

    RunResult result = RunMachine(session, o, keyIndexes.data(), o.audio.empty() ? nullptr : &wav, screen.get());
    int status = ExitStatusFor(o, result.reason);
    if (result.rewindDiffers) {
        std::fprintf(stderr,
                     "korvex-headless: --rewind-check %g: going back and replaying the same input did not end "
                     "in the same state (the run is not deterministic)\n",
                     o.rewindCheck);
        status = kExitRewindDiffers;
    }

    bool ok = true;
    if (o.screenText) {
        // Rows without their trailing spaces, so that empty rows are empty.
        for (int row = 0; row < kScreenTextRows; ++row) {
            std::string text = ScreenTextRow(m.ef9345, row);
            text.erase(text.find_last_not_of(' ') + 1);
            std::printf("%s\n", text.c_str());
        }
        std::fflush(stdout);
    }
    auto check = [&ok](bool done, const char* option, const std::string& path, const std::string& why) {
        if (!done) {
            ReportFileError(option, path, why);
            ok = false;
        }
    };
    // Each output named after its option; a write that was not atomic says so.
    auto written = [&check](bool done, const WriteOutcome& outcome, const char* option, const std::string& path) {
        if (done && !outcome.atomic)
            std::fprintf(stderr, "korvex-headless: %s %s: %s\n", option, path.c_str(), OutcomeText(outcome).c_str());
        check(done, option, path, OutcomeText(outcome));
    };
    if (!o.screenshot.empty()) {
        WriteOutcome outcome;
        bool done = ScreenshotWriteByName(o.screenshot.c_str(), screen->pixels, m.ef9345.dotWidth, &outcome);
        written(done, outcome, "--screenshot", o.screenshot);
    }
    if (!o.saveSnapshot.empty()) {
        WriteOutcome outcome;
        bool done = SnapshotWrite(session, o.saveSnapshot.c_str(), &outcome);
        written(done, outcome, "--save-snapshot", o.saveSnapshot);
    }
    if (!o.dumpRam.empty()) check(DumpRam(m, o.dumpRam.c_str(), reason), "--dump-ram", o.dumpRam, reason);
    if (!o.audio.empty()) check(WavClose(wav, reason), "--audio", o.audio, reason);
    if (!o.trace.empty()) check(TraceClose(reason), "--trace", o.trace, reason);
    // As the window on leaving: a changed tape goes back to its file, here
    // only when the command line made it writable. A file changed on disk
    // meanwhile is left alone: the changes go beside it and the status says so.
    WriteBackKind media = WriteBackKind::Nothing;
    // Status 4 replaces only a plain end; another status is not said to be 4.
    const std::string besideStatus = ok && status == kExitOk ? " (exit status 4)" : "";
    auto reportWriteBack = [&](const char* option, const std::string& path, const char* what,
                               const WriteBackResult& result, bool failed) {
        if (failed) {
            ReportFileError(option, path, std::string("the changed ") + what + " could not be written back");
            ok = false;
        } else if (result.kind == WriteBackKind::Beside) {
            ReportFileError(option, path,
                            std::string("changed on disk during the run, so the changed ") + what + " went to " +
                                result.target.string() + besideStatus);
        }
    };
    if (o.tapeWritable && TapeHasFile(session.media)) {
        WriteBackResult tape = TapeFlush(m, session.media, session.host, WriteBackAnswer{WriteBackChoice::Beside, {}});
        media = tape.kind;
        reportWriteBack("--tape", o.tapePath, "tape", tape, tape.kind == WriteBackKind::Failed);
    }
    if (m.tapeDeck.loaded && m.tapeDeck.modified && !TapeHasFile(session.media)) {
        if (!o.loadSnapshot.empty()) {
            if (!WriteSnapshotTape(m, session.media, o)) ok = false;
        } else {
            std::fprintf(stderr, "korvex-headless: the changed tape stays in memory and is lost at exit (no "
                                 "writable --tape file to write it to)\n");
        }
    }
    if (o.sdWritable) {
        WriteBackResult sd = SdWriteBack(m, session.media, session.host, WriteBackAnswer{WriteBackChoice::Beside, {}});
        media = WorseWriteBack(media, sd.kind);
        reportWriteBack("--sd", o.sdPath, "image", sd, sd.kind == WriteBackKind::Failed || m.sdCard.sdModified);
    } else if (m.sdCard.sdImage && m.sdCard.sdModified) {
        // The image was given read-only: its file stays, the loss is said.
        ReportFileError("--sd", o.sdPath, "the machine's changes are lost at exit (the image is not --sd-writable)");
    }
    UnlockFile(session.media.tape.lock);
    UnlockFile(session.media.sd.lock);
    if (media == WriteBackKind::Beside && status == kExitOk) status = kExitMediumChanged;
    PrinterClose(session.media);
    if (writeFailed) ok = false;
    return ok ? status : kExitFailure;
}
