// The scheduler: the only place where emulated time passes. Events are due
// when their counter is strictly above the period; the period is subtracted
// so surpluses carry over. Order per call: frame interrupt, row slot, blink.
//
// Without a hook the CPU runs the whole call in one Z80Execute; the sound
// bit is counted from the exact cycle of the OUT that changes it, so the
// result is the same as calling the CPU once per instruction.
#include <algorithm>

#include "core/ef9345/ef9345.h"
#include "core/machine/machine.h"
#include "core/machine/run.h"
#include "core/machine/tape_trap.h"
#include "core/z80/z80.h"


namespace {

// Into 0 .. INT32_MAX.
int32_t Clamp32(int64_t v) { return static_cast<int32_t>(v < 0 ? 0 : v > INT32_MAX ? INT32_MAX : v); }

int32_t Rescaled(int32_t counter, int32_t oldPeriod, int32_t newPeriod) {
    if (oldPeriod <= 0) return 0;
    return Clamp32(static_cast<int64_t>(counter) * newPeriod / oldPeriod);
}

// `elapsed` more cycles on an event's counter; true when the event fell due
// (its period taken off, the surplus kept). Worked out in 64 bits and kept
// within 0 .. INT32_MAX, so that no value a counter was given overflows.
inline bool CountUp(int32_t& counter, int32_t period, int32_t elapsed) {
    int64_t c = static_cast<int64_t>(counter) + elapsed;
    const bool due = c > period;
    if (due) c -= period;
    counter = Clamp32(c);
    return due;
}

// One Z80Execute of `budget` cycles starting `elapsed` cycles into the call;
// returns the cycles it ran. A halted CPU spends the budget in halt cycles
// of 4, as many as calls of one cycle each would run.
inline int32_t Slice(Vg5000& m, int32_t elapsed, int32_t budget) {
    m.sliceStart = elapsed;
    m.sliceBudget = budget;
    return budget - Z80Execute(m.cpu, m.bus, budget);
}

}  // namespace

int32_t MachineRowSlotCycles(int32_t framePeriod, int32_t slot) {
    if (slot < 0 || slot > 30) slot = 0;
    const int64_t frame = framePeriod;
    const int32_t cycles = static_cast<int32_t>((slot + 1) * frame / 31 - slot * frame / 31);
    return cycles > 0 ? cycles : 1;
}

void MachineSetPeriods(Vg5000& m) {
    int32_t kHz = m.config.cpuKHz > 0 ? m.config.cpuKHz : 1;
    int32_t frame = kHz * 20, line = MachineRowSlotCycles(frame, m.lineIndex), blink = kHz * 500;
    m.frameCounter = Rescaled(m.frameCounter, m.framePeriod, frame);
    m.lineCounter = Rescaled(m.lineCounter, m.linePeriod, line);
    m.blinkCounter = Rescaled(m.blinkCounter, m.blinkPeriod, blink);
    m.framePeriod = frame;
    m.linePeriod = line;
    m.blinkPeriod = blink;
    m.periodsKHz = m.config.cpuKHz;
}

void MachineSetSoundLevel(Vg5000& m, int32_t level) {
    if (m.chunked) {
        // Within the chunk after the last one ended.
        MachineTakeChunks(m);
        int32_t at = Z80CyclesRun(m.cpu, m.chunks.budget);
        m.soundAccumulator += (at - m.soundMark) * m.soundLevel;
        m.soundMark = at;
    } else if (m.sliceBudget > 0) {
        int32_t at = m.sliceStart + Z80CyclesRun(m.cpu, m.sliceBudget);
        m.soundAccumulator += (at - m.soundMark) * m.soundLevel;
        m.soundMark = at;
    }
    m.soundLevel = level;
}

// The CPU for `budget` cycles at least when nothing asks for the slow path,
// without looking at the events.
static inline int32_t RunWhole(Vg5000& m, int32_t budget) {
    int32_t elapsed = 0;
    while (elapsed < budget) elapsed += Slice(m, elapsed, budget - elapsed);
    return elapsed;
}

// What the cycles run leave besides the events: the sound accumulated to the
// end, the video processor's busy time, the running count.
static inline void EndRun(Vg5000& m, int32_t elapsed) {
    // What is left of the last Z80Execute means nothing outside the call;
    // cleared so a snapshot is the same whichever way the call ran.
    m.sliceBudget = 0;
    m.sliceStart = 0;
    m.cpu.cycleCount = 0;
    m.soundAccumulator += (elapsed - m.soundMark) * m.soundLevel;

    m.elapsedCycles += elapsed;
    if (m.ef9345.busyCycles > 0) m.ef9345.busyCycles -= elapsed;
}

// The CPU for `budget` cycles at least, without looking at the events.
static int32_t RunCpu(Vg5000& m, int32_t budget, const RunOptions& run) {
    m.soundAccumulator = 0;
    m.soundMark = 0;
    int32_t elapsed = 0;
    bool (*hook)(void*) = run.host ? run.host->beforeInstruction : nullptr;
    void* context = run.host ? run.host->context : nullptr;
    // At actual tape speed a stall must start at the byte's cycle: the call
    // ends after the instruction that began it.
    const bool stallStops = m.config.tapeActualSpeed && m.tapeDeck.loaded;
    if (hook || stallStops || m.stopPc >= 0 || !run.sliceRuns) {
        while (elapsed < budget && m.cpu.pc != m.stopPc && !(hook && hook(context))) {
            elapsed += Slice(m, elapsed, 1);
            if (stallStops && m.tapeStallCycles > 0) break;
        }
    } else {
        elapsed = RunWhole(m, budget);
    }
    EndRun(m, elapsed);
    return elapsed;
}

// `elapsed` cycles more on the event counters, and the events that fell due.
static void AdvanceEvents(Vg5000& m, int32_t elapsed, const RunOptions& run) {
    if (CountUp(m.frameCounter, m.framePeriod, elapsed)) {
        ++m.frameInterrupts;
        Z80Interrupt(m.cpu, m.bus, 0xFF);
    }

    if (CountUp(m.lineCounter, m.linePeriod, elapsed)) {
        MachineRowSlot(m, run, m.lineIndex);
        if (m.lineIndex >= 30 || m.lineIndex < 0) {
            m.lineIndex = 0;
            HostPresentFrame(run);
        } else {
            m.lineIndex += 1;
        }
        m.linePeriod = MachineRowSlotCycles(m.framePeriod, m.lineIndex);
    }

    if (CountUp(m.blinkCounter, m.blinkPeriod, elapsed)) Ef9345ToggleBlink(m.ef9345);
}

int RunCycles(Vg5000& m, int budget, const RunOptions& run) {
    if (m.periodsKHz != m.config.cpuKHz) MachineSetPeriods(m);
    const RunOptions* outer = m.run;
    m.run = &run;
    int32_t elapsed = RunCpu(m, budget, run);
    AdvanceEvents(m, elapsed, run);
    m.run = outer;
    return elapsed;
}

bool MachineSliceFits(Vg5000& m, const RunOptions& run) {
    return run.sliceRuns && !(run.host && run.host->beforeInstruction) && m.stopPc < 0 && m.typing.state != 2 &&
           !(m.config.tapeActualSpeed && m.tapeDeck.loaded) && m.tapeStallCycles == 0 &&
           m.periodsKHz == m.config.cpuKHz;
}

void MachineTakeChunks(Vg5000& m) {
    for (; m.chunksTaken < m.chunks.done; ++m.chunksTaken) {
        int32_t start = m.chunksTaken > 0 ? m.chunks.ends[m.chunksTaken - 1] : 0;
        int32_t end = m.chunks.ends[m.chunksTaken];
        int32_t ran = end - start;
        uint8_t& sample = m.chunkSamples[m.chunksTaken];
        if (ran > 0) {
            m.soundAccumulator += (end - m.soundMark) * m.soundLevel;
            sample = SoundSampleFrom(m.soundAccumulator, ran, m.chunkVolume);
            m.chunkLeftAccumulator = m.soundAccumulator;
            m.chunkLeftMark = m.soundMark - start;
            m.elapsedCycles += ran;
            if (m.ef9345.busyCycles > 0) m.ef9345.busyCycles -= ran;
        } else {
            // The overrun covered the sample: nothing ran.
            sample = SoundSampleFrom(m.soundLevel, 1, m.chunkVolume);
        }
        m.soundAccumulator = 0;
        m.soundMark = end;
    }
}

int MachineRunSlice(Vg5000& m, uint8_t* samples, int count, int32_t cyclesPerSample, int volume,
                    const RunOptions& run) {
    // An event falls due once the cycles run pass the room left before it.
    // In 64 bits, whatever the counters and periods hold.
    const int64_t frameRoom = static_cast<int64_t>(m.framePeriod) - m.frameCounter;
    const int64_t lineRoom = static_cast<int64_t>(m.linePeriod) - m.lineCounter;
    const int64_t blinkRoom = static_cast<int64_t>(m.blinkPeriod) - m.blinkCounter;
    const int32_t room = Clamp32(std::min({frameRoom, lineRoom, blinkRoom}));
    const RunOptions* outer = m.run;
    m.run = &run;
    int32_t since = 0;
    int n = 0;
    while (n < count) {
        int32_t left = cyclesPerSample - m.cycleDebt;
        if (left <= 0) {
            // The overrun covers the sample: nothing runs.
            m.cycleDebt = -left;
            samples[n++] = SoundSampleFrom(m.soundLevel, 1, volume);
            continue;
        }
        // The samples up to the one in which the event falls due, in one
        // call. Nothing a callback does within it changes what
        // MachineSliceFits looks at or asks for a stop: they are looked at
        // after it.
        Z80Chunks& c = m.chunks;
        c.size = cyclesPerSample;
        c.count = count - n < kZ80MaxChunks ? count - n : kZ80MaxChunks;
        c.stopAfter = room - since;
        m.chunked = true;
        m.chunksTaken = 0;
        m.chunkSamples = samples + n;
        m.chunkVolume = volume;
        m.soundAccumulator = 0;
        m.soundMark = 0;
        int32_t rest = Z80ExecuteChunks(m.cpu, m.bus, left, c);
        MachineTakeChunks(m);
        m.chunked = false;
        m.chunkSamples = nullptr;
        m.cpu.cycleCount = 0;
        m.soundAccumulator = m.chunkLeftAccumulator;
        m.soundMark = m.chunkLeftMark;
        m.cycleDebt = -rest;
        since += c.ends[c.done - 1];
        n += c.done;
        if (since > room || RunStopAsked(run) || !MachineSliceFits(m, run)) break;
    }
    AdvanceEvents(m, since, run);
    m.run = outer;
    return n;
}
