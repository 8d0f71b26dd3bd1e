// The VG5000 machine: memory map, resets, port map and scheduler state.
//
// Address space: 0x0000-0x3FFF the ROM in force; RAM from 0x4000 up to ramTop
// (0x7FFF, 0xBFFF or 0xFFFF). With the VY5040 interface on, all of
// 0x4000-0xFFFF is RAM except 0xE000-0xEFFF, which reads the DOS ROM and
// ignores writes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/ef9345/ef9345.h"
#include "core/files/files.h"
#include "core/host/frame_buffer.h"
#include "core/machine/devices.h"
#include "core/z80/z80.h"

constexpr int kRomSize = 16384;
constexpr int kRamSize = 49152;  // Z80 addresses 0x4000-0xFFFF
constexpr int kDosRomSize = 4096;

// Addresses the ROM loader patches; 0 means unused.
struct RomPatches {
    uint16_t tapeWriteTrap;  // ED FE
    uint16_t tapeStartTrap;  // ED FE
    uint16_t tapeReadTrap;   // ED FE
    uint16_t jumpPatch;      // AF 1F
    uint16_t retPatch;       // C9
};

// An external ROM (ROM choice 2) as the front end's session read it from its
// file: the image before the patches, and the patch addresses that follow
// the image in the file (0: none).
struct ExternalRom {
    uint8_t image[kRomSize];
    RomPatches patches;
};

// Where the printer port's bytes go: the front end's session writes them to
// its printer file (core/shell/printer.h). Null: nowhere.
struct PrinterPort {
    void* context = nullptr;
    void (*byte)(void* context, uint8_t value) = nullptr;
};

// What the storage devices tell the front end: refreshes of the tape
// window and the menu, each given the host interface's context. Any hook
// may be null. Nothing is asked through them: a write-back that needs the
// user's word returns it (core/storage/storage_hooks.h).
struct StorageHooks {
    void (*tapeWindowRefreshListing)(void* context) = nullptr;
    void (*tapeWindowRefreshChecks)(void* context) = nullptr;
    void (*updateMenuState)(void* context) = nullptr;
};

struct Vg5000;
struct RunOptions;

// What the core needs of the front end: the host interface, owned by the
// front end's session with a context of its own, which each hook receives,
// and handed to each run (RunOptions::host). Any hook may be null.
struct HostInterface {
    void* context = nullptr;
    void (*pauseChanged)(void* context, bool paused) = nullptr;  // after SetPause changed the pause
    void (*refreshStatusBar)(void* context) = nullptr;           // the status texts changed
    void (*presentFrame)(void* context) = nullptr;               // a whole picture is in the frame buffer
    void (*postWarning)(void* context, int messageNumber) = nullptr;  // deferred warning box
    // Called by RunCycles before each instruction, the CPU about to run the
    // one at m.cpu.pc (tracing, stop addresses). Returning true ends that
    // RunCycles call before the instruction; the cycles already run still
    // drive the events. Null costs the loop nothing.
    bool (*beforeInstruction)(void* context) = nullptr;
    // The tape moved on a counter step (kTapeCounterUnit bytes) or jumped.
    void (*tapeWindowRefreshCounter)(void* context) = nullptr;
    // Redraws the whole screen after a typing batch, into the run's
    // presenter: RefreshScreen unless the front end says otherwise; null
    // draws nothing.
    void (*typingRefreshScreen)(void* context, Vg5000& m, const RunOptions& run) = RefreshScreenHook;
    static void RefreshScreenHook(void* context, Vg5000& m, const RunOptions& run);
    StorageHooks storage;
    FileReports files;
    PrinterPort printer;
};

// What a front end asks of a run, held by it beside the machine and handed
// to each run: never part of the machine's state.
// The front end's pause: a wish of the front end, never the machine's state.
// Kept in its session and named in the options of its runs; a paused run
// runs nothing and gives silence (see SoundFillBuffer, core/machine/run.h).
struct Pause {
    bool paused = false;
    // While the debugger runs the machine itself it holds the pause: SetPause
    // does nothing, and what the pause was when it took it comes back when
    // it lets go (PauseLock, PauseUnlock).
    bool locked = false;
    bool pausedBeforeLock = false;
    // Paused buffers left until the still picture is presented again.
    int presentCountdown = 0;
};

struct RunOptions {
    // The presenter the pictures go to, owned by the front end. Null for
    // pictures nobody will see (warp, headless runs without a screenshot):
    // the row slots keep every other effect but put out no dot.
    FrameBuffer* screen = nullptr;
    // F1 held: 40-column text cells white on black.
    bool f1Held = false;
    // The front end's hooks for what happens during the run (pictures,
    // warnings, status, printer bytes, the instruction hook); null: none.
    const HostInterface* host = nullptr;
    // The front end's pause; null for a runner that never pauses.
    Pause* pause = nullptr;
    // The caller's stop: once it holds true (a hook of the caller may set
    // it), the run ends after the sample in progress. Null: runs to the end.
    const bool* stop = nullptr;
    // Reference switch of the tests: false makes RunCycles call the CPU one
    // instruction at a time, as with a hook, and the sound pacing run one
    // RunCycles per sample; the fast paths must give the same results.
    bool sliceRuns = true;
};

inline bool RunStopAsked(const RunOptions& run) { return run.stop && *run.stop; }

// Built-in patch addresses, the same for both built-in ROMs.
constexpr RomPatches kBuiltinRomPatches = {0x3AA9, 0x3AF3, 0x3B48, 0x1E00, 0x3A81};

// Built-in images, produced from firmware/ by the build.
extern const uint8_t basicRom10[kRomSize];
extern const uint8_t basicRom11[kRomSize];
extern const uint8_t sdDosRom[kDosRomSize];

// The frequencies the machine runs at.
constexpr int kMachineMinKHz = 400;
constexpr int kMachineMaxKHz = 40000;

// What the emulated machine is and how it runs: read from korvex.ini with the
// front end's preferences, written back with them.
struct MachineConfig {
    int romChoice;     // 0 Basic 1.0, 1 Basic 1.1, 2 korvex.rom
    int ramExtension;  // 0 16K, 1 16K + 16K, 2 16K + 32K
    int cpuKHz;        // 400 .. 40000
    bool tapeWriteProtect;
    bool tapeAudible;
    bool tapeActualSpeed;
    bool sdInterface;
};

// The whole emulated machine: the processor, memory, ports and scheduler,
// the video processor, the devices. Its pictures are not in it: the row
// slots put their dots out to the presenter a run is given (RunOptions).
// Until the settings are read the map is that of a standard 16K machine
// with the built-in ROM, so nothing reached before ColdStart can write
// through a missing ROM image.
struct Vg5000 {
    MachineConfig config;
    Z80State cpu;

    // Memory (see the map above).
    // The image in force: romImage (tests may point it at a ROM of their
    // own). romImage is a copy of the chosen image (a built-in one or the
    // external ROM LoadRom is given) with the patches applied, so neither
    // the built-in arrays nor the external image are ever written by the
    // machine; MachineInit fills it with the built-in Basic 1.1 until LoadRom
    // runs.
    uint8_t* rom = romImage;
    uint8_t romImage[kRomSize];
    uint8_t ram[kRamSize];
    int writeFloor = 0x4000;  // lowest address MemWrite accepts: 0x4000, 0 while the debugger patches
    int ramTop = 0x7FFF;
    RomPatches romPatches;
    // The processor's view of the map above, and of the ports and the trap;
    // MemRead and MemWrite go through it too. MachineMapMemory refills the
    // pages whenever rom, ramTop, writeFloor or m.config.sdInterface change.
    Z80Bus bus;

    // Last byte written to each port; also the keyboard rows (0x80-0x87)
    // and the joystick bytes (7 and 8), 0 bits meaning pressed.
    uint8_t portLatch[256];

    // Scheduler, in Z80 cycles. The periods follow m.config.cpuKHz: the
    // frame (50 a second) cpuKHz x 20, the blink cpuKHz x 500; linePeriod is
    // the slot lineIndex's share of the frame (MachineRowSlotCycles), so 31
    // slots take exactly one frame. periodsKHz is the frequency they were
    // made for.
    int32_t frameCounter;
    int32_t framePeriod;
    uint32_t frameInterrupts;  // frame interrupts raised since the start; wraps
    int32_t lineCounter;
    int32_t linePeriod;
    int32_t lineIndex;
    int32_t blinkCounter;
    int32_t blinkPeriod;
    int32_t periodsKHz;
    int32_t soundLevel;        // 0 or 1
    int32_t soundAccumulator;  // sum of soundLevel x cycles over the last RunCycles
    // Within a RunCycles call: cycles of the call already in soundAccumulator,
    // and the Z80Execute call in progress (its start within the RunCycles
    // call and its budget; budget 0 outside), so that a change of the sound
    // level is counted at its exact cycle.
    int32_t soundMark;
    int32_t sliceStart;
    int32_t sliceBudget;
    // Cycles run beyond what the sound pacing asked (the overshoot of the
    // last instruction), taken off its next request: one emulated second is
    // cpuKHz x 1000 cycles within one instruction.
    int32_t cycleDebt;
    // The sound pacing's slice as one Z80ExecuteChunks call, a chunk a
    // sample (MachineRunSlice): while `chunked`, the chunks ended so far are
    // taken (their samples made, the video processor's busy time and the
    // running count moved on) when a callback needs them and at the end.
    bool chunked;
    Z80Chunks chunks;
    int32_t chunksTaken;
    // What the last sample that ran leaves in soundAccumulator and
    // soundMark (the mark from the sample's start), left there at the end as
    // one RunCycles call per sample leaves them.
    int32_t chunkLeftAccumulator;
    int32_t chunkLeftMark;
    uint8_t* chunkSamples;
    int chunkVolume;
    int64_t elapsedCycles;     // every cycle the scheduler ran since the program started
    // RunCycles stops before the instruction at this address (-1: none);
    // the typing's key-wait point while a batch is open.
    int32_t stopPc = -1;

    Ef9345State ef9345;
    // The colours the screen shows for the video processor's colour indexes
    // (see FrameBuffer::palette), handed to the presenter at each row slot;
    // a cold start sets the standard ones, a snapshot carries its own.
    uint32_t palette[16];

    TapeDeck tapeDeck;
    // See TapeStallPerByte (core/storage/tape_deck.h).
    int32_t tapeStallCycles;
    SdCard sdCard;
    TypingState typing;

    // The options of the run in progress, for what the bus calls during it
    // (the ports, the tape trap); set by RunCycles and MachineRunSlice for
    // their duration only, null between runs. Never saved nor restored.
    const RunOptions* run = nullptr;
    // Where writes that nothing accepts go; never read.
    uint8_t sinkPage[kZ80PageSize];
};

// Calls into the host interface; each does nothing when its hook is null.
inline void HostPresentFrame(const HostInterface& host) {
    if (host.presentFrame) host.presentFrame(host.context);
}
inline void HostRefreshStatusBar(const HostInterface& host) {
    if (host.refreshStatusBar) host.refreshStatusBar(host.context);
}
inline void HostPostWarning(const HostInterface& host, int messageNumber) {
    if (host.postWarning) host.postWarning(host.context, messageNumber);
}
inline void HostTapeCounterMoved(const HostInterface& host) {
    if (host.tapeWindowRefreshCounter) host.tapeWindowRefreshCounter(host.context);
}
// The same for a run's host, which may be absent.
inline void HostPresentFrame(const RunOptions& run) {
    if (run.host) HostPresentFrame(*run.host);
}

// Message numbers of the deferred warnings posted through HostInterface::postWarning.
constexpr int kWarnTapeOpenError = 20;      // "K7 file open error"
constexpr int kWarnEndOfTape = 22;          // "End of tape. Please rewind."
constexpr int kWarnTapeWriteError = 23;     // "The K7 file could not be written: ..."
constexpr int kWarnTapeWriteProtect = 24;   // "K7 is write protected"

// Memory map, through the bus pages.
inline uint8_t MemRead(Vg5000& m, uint16_t address) { return Z80BusRead(m.bus, address); }
inline void MemWrite(Vg5000& m, uint16_t address, uint8_t value) { Z80BusWrite(m.bus, address, value); }

// Fills m.bus's pages from rom, ramTop, writeFloor and
// m.config.sdInterface; called after any of them changes.
void MachineMapMemory(Vg5000& m);
// A new record's bus: the ports and the map of the standard machine (see
// Vg5000) and the standard palette, so that it can run before its first
// cold start.
void MachineInit(Vg5000& m);
// Frees what the record holds on the heap (tape bytes, SD image, typed
// text), leaving the devices empty.
void MachineRelease(Vg5000& m);
struct Vg5000Release {
    void operator()(Vg5000* m) const;
};
using Vg5000Owner = std::unique_ptr<Vg5000, Vg5000Release>;
// A fresh record on the heap, its bus ready (MachineInit); what it holds on
// the heap goes with it.
Vg5000Owner MachineNew();
// The bus trap: the tape deck's dispatcher.
void MachineTapeTrap(void* context, Z80State& s);

// romImage from the chosen ROM (m.config.romChoice: a built-in one, or for
// choice 2 `external`'s image and patch addresses), the patches applied.
void LoadRom(Vg5000& m, const ExternalRom& external);
void ClearRam(Vg5000& m);
// The power-on part of a cold start (core/shell/cold_start.h): processor,
// video processor, periods, palette, ROM (LoadRom), RAM and the tape trap.
void MachinePowerOn(Vg5000& m, const ExternalRom& external);
void InitProgram(Vg5000& m);
// The front end's pause set (nothing while it is locked); the front end is
// told through host's pauseChanged.
void SetPause(Pause& pause, const HostInterface& host, bool paused);
// The debugger's hold on the pause: paused first, then locked; the unlock
// gives back the pause of before.
void PauseLock(Pause& pause, const HostInterface& host);
void PauseUnlock(Pause& pause, const HostInterface& host);
// ramTop from m.config.ramExtension.
int RamTopFor(int ramExtension);

// Ports (low 8 bits decide).
void PortOut(Vg5000& m, uint16_t port, uint8_t value);
uint8_t PortIn(Vg5000& m, uint16_t port);
void SetJoystickPosition(Vg5000& m, int joystick, int x, int y);

// Row slot 0-30 of the picture, put out to run.screen with the machine's
// palette (what the scheduler runs at each slot).
void MachineRowSlot(Vg5000& m, const RunOptions& run, int slot);
// Draws row slots 0-24 into run.screen (nothing without one) and presents
// the picture (run.host's presentFrame). Used outside the scheduler (debugger
// steps, snapshot restore, typing); the slots have their usual effects on
// the video processor (busy time, row state).
void RefreshScreen(Vg5000& m, const RunOptions& run);
// The picture drawn again into run.screen as the video processor's memory
// and registers show it, its state left as it was, then presented: after a
// state was put back.
void RedrawScreen(Vg5000& m, const RunOptions& run);

// Scheduler: runs at least one instruction and at least budget cycles (fewer
// only when run.host's beforeInstruction asks to stop, or when a tape stall
// begins at actual speed), then the events that fell due. Returns the cycles
// run. Without a hook the CPU runs the call in one Z80Execute.
int RunCycles(Vg5000& m, int budget, const RunOptions& run = {});
// Periods for m.config.cpuKHz, each counter keeping its phase as a fraction
// of its period (RunCycles does it when the frequency changed).
void MachineSetPeriods(Vg5000& m);
// The cycles of row slot `slot` (0-30) in a frame of `framePeriod`: slot i
// ends at floor((i + 1) x frame / 31), so the remainder of the division is
// spread over the slots and 31 of them make the frame exactly.
int32_t MachineRowSlotCycles(int32_t framePeriod, int32_t slot);
// The machine's own fields in a machine state (core/files/state_io.h),
// in their sections (see the README's state format): the settings the
// snapshot's fixed part also holds (ROM choice, frequency, RAM extension
// and top), the RAM, the memory map (SD interface switch, write floor, ROM
// image in force, patch addresses), the port latches, the scheduler (the
// frequency its periods were made for, the counters, the row slot, the
// sound level, the cycles owed and run, the frame interrupts). A read
// refuses values outside their range; the periods are worked out, not
// read.
struct StateWriter;
struct StateReader;
void MachineSettingsFields(const Vg5000& m, StateWriter& w);
void MachineSettingsFields(Vg5000& m, StateReader& r);
void MachineRamFields(const Vg5000& m, StateWriter& w);
void MachineRamFields(Vg5000& m, StateReader& r);
void MachineMemoryMapFields(const Vg5000& m, StateWriter& w);
void MachineMemoryMapFields(Vg5000& m, StateReader& r);
void MachinePortFields(const Vg5000& m, StateWriter& w);
void MachinePortFields(Vg5000& m, StateReader& r);
void MachineSchedulerFields(const Vg5000& m, StateWriter& w);
void MachineSchedulerFields(Vg5000& m, StateReader& r);
// The deck's position and flags and the tape stall (the tape's bytes are
// not state; a read checks the position against the bytes in the deck).
void TapeDeckStateFields(const Vg5000& m, StateWriter& w);
void TapeDeckStateFields(Vg5000& m, StateReader& r);
// The typing: its state (no batch open), batch size and the text it still
// holds.
void TypingStateFields(const Vg5000& m, StateWriter& w);
void TypingStateFields(Vg5000& m, StateReader& r);
// The sound bit written through port AFh, counted from its exact cycle.
void MachineSetSoundLevel(Vg5000& m, int32_t level);
// Brings what the slice's ended chunks leave up to date (see `chunked`);
// before anything that reads the video processor's busy time.
void MachineTakeChunks(Vg5000& m);

// The sound pacing's slice: samples of cyclesPerSample cycles each (less
// the overrun carried in cycleDebt), made as one RunCycles per sample would
// make them, up to and including the one in which an event falls due, or
// until MachineSliceFits no longer holds or a stop is requested. The CPU
// runs them in one call, a chunk a sample (Z80ExecuteChunks); the frame,
// row and blink counters move once, after the last sample. Returns the samples made (at least one). Only when
// MachineSliceFits: no hook, stop address, typing batch, tape stall or tape
// at actual speed, the run's reference switch on, periods up to date.
bool MachineSliceFits(Vg5000& m, const RunOptions& run);
int MachineRunSlice(Vg5000& m, uint8_t* samples, int count, int32_t cyclesPerSample, int volume,
                    const RunOptions& run = {});
