// The machine's own fields and those of its deck and typing in a machine
// state; see machine.h and the README's state format.
#include <cstdlib>
#include <cstring>

#include "core/files/state_io.h"
#include "core/machine/machine.h"
#include "core/machine/typing_steps.h"

namespace {

template <class Io>
void MemoryMap(Vg5000& m, Io& io) {
    io.Bool(m.config.sdInterface);
    io.Int(m.writeFloor);
    io.Bytes(m.romImage, kRomSize);
    RomPatches& p = m.romPatches;
    for (uint16_t* v : {&p.tapeWriteTrap, &p.tapeStartTrap, &p.tapeReadTrap, &p.jumpPatch, &p.retPatch}) io.U16(*v);
}

template <class Io>
void Scheduler(Vg5000& m, Io& io) {
    for (int32_t* v : {&m.periodsKHz, &m.frameCounter, &m.lineIndex, &m.lineCounter, &m.blinkCounter, &m.soundLevel,
                       &m.cycleDebt})
        io.I32(*v);
    io.I64(m.elapsedCycles);
    io.U32(m.frameInterrupts);
}

template <class Io>
void Settings(Vg5000& m, Io& io) {
    io.Int(m.config.romChoice);
    io.Int(m.config.cpuKHz);
    io.Int(m.config.ramExtension);
    io.Int(m.ramTop);
}

}  // namespace

void MachineSettingsFields(const Vg5000& m, StateWriter& w) { Settings(const_cast<Vg5000&>(m), w); }

void MachineSettingsFields(Vg5000& m, StateReader& r) {
    Settings(m, r);
    r.Range("ROM choice", m.config.romChoice, 0, 2);
    r.Range("frequency", m.config.cpuKHz, kMachineMinKHz, kMachineMaxKHz);
    if (r.Range("RAM extension", m.config.ramExtension, 0, 2))
        r.Range("RAM top", m.ramTop, RamTopFor(m.config.ramExtension), RamTopFor(m.config.ramExtension));
}

void MachineRamFields(const Vg5000& m, StateWriter& w) { w.Bytes(m.ram, kRamSize); }
void MachineRamFields(Vg5000& m, StateReader& r) { r.Bytes(m.ram, kRamSize); }

void MachineMemoryMapFields(const Vg5000& m, StateWriter& w) { MemoryMap(const_cast<Vg5000&>(m), w); }

void MachineMemoryMapFields(Vg5000& m, StateReader& r) {
    MemoryMap(m, r);
    r.Expect(m.writeFloor == 0 || m.writeFloor == 0x4000,
             "write floor " + std::to_string(m.writeFloor) + " is neither 0 nor 4000h");
}

void MachinePortFields(const Vg5000& m, StateWriter& w) { w.Bytes(m.portLatch, sizeof m.portLatch); }
void MachinePortFields(Vg5000& m, StateReader& r) { r.Bytes(m.portLatch, sizeof m.portLatch); }

void MachineSchedulerFields(const Vg5000& m, StateWriter& w) { Scheduler(const_cast<Vg5000&>(m), w); }

void MachineSchedulerFields(Vg5000& m, StateReader& r) {
    Scheduler(m, r);
    // The periods follow from the frequency they were made for and the row
    // slot; each counter is within two of its periods (one, and what the
    // last call ran past it).
    if (!r.Range("scheduler frequency", m.periodsKHz, kMachineMinKHz, kMachineMaxKHz)) return;
    if (!r.Range("row slot", m.lineIndex, 0, 30)) return;
    m.framePeriod = m.periodsKHz * 20;
    m.blinkPeriod = m.periodsKHz * 500;
    m.linePeriod = MachineRowSlotCycles(m.framePeriod, m.lineIndex);
    r.Range("frame counter", m.frameCounter, 0, 2LL * m.framePeriod);
    r.Range("row slot counter", m.lineCounter, 0, 2LL * m.linePeriod);
    r.Range("blink counter", m.blinkCounter, 0, 2LL * m.blinkPeriod);
    r.Range("sound level", m.soundLevel, 0, 1);
    // The overrun of the last instruction; no call runs a frame.
    r.Range("cycle debt", m.cycleDebt, 0, m.framePeriod);
    r.Range("elapsed cycles", m.elapsedCycles, 0, INT64_MAX / 2);
    // What a call leaves of itself means nothing outside it.
    m.soundAccumulator = m.soundMark = m.sliceStart = m.sliceBudget = 0;
}

void TapeDeckStateFields(const Vg5000& m, StateWriter& w) {
    w.I32(m.tapeDeck.position);
    w.Bool(m.tapeDeck.loaded);
    w.Bool(m.tapeDeck.modified);
    w.I32(m.tapeStallCycles);
}

void TapeDeckStateFields(Vg5000& m, StateReader& r) {
    r.I32(m.tapeDeck.position);
    r.Bool(m.tapeDeck.loaded);
    r.Bool(m.tapeDeck.modified);
    r.I32(m.tapeStallCycles);
    // The tape's bytes are put back before the state.
    const int32_t length = m.tapeDeck.data ? m.tapeDeck.length : 0;
    r.Range("tape position", m.tapeDeck.position, 0, static_cast<int64_t>(length) + 1);
    r.Range("tape stall cycles", m.tapeStallCycles, 0, INT32_MAX);
}

void TypingStateFields(const Vg5000& m, StateWriter& w) {
    w.Int(m.typing.state);
    w.Int(m.typing.batch);
    const uint8_t* text = m.typing.buffer ? m.typing.buffer + m.typing.pos : nullptr;
    const int32_t left = text ? static_cast<int32_t>(std::strlen(reinterpret_cast<const char*>(text))) : -1;
    w.I32(left);
    if (left > 0) w.Bytes(text, static_cast<size_t>(left));
}

void TypingStateFields(Vg5000& m, StateReader& r) {
    int state = 0, batch = 256;
    int32_t left = -1;
    r.Int(state);
    r.Int(batch);
    r.I32(left);
    // Between two runs no batch is open (state 2).
    r.Range("typing state", state, 0, 1);
    r.Expect(batch == 1 || batch == 256, "typing batch " + std::to_string(batch) + " is neither 1 nor 256");
    if (!r.Range("typed text length", left, -1, static_cast<int64_t>(r.left))) return;
    TypingRelease(m);
    m.typing.state = state;
    m.typing.batch = batch;
    m.typing.pos = 0;
    if (left < 0) return;
    auto* text = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(left) + 1));
    if (!r.Expect(text != nullptr, "no memory for the typed text")) return;
    r.Bytes(text, static_cast<size_t>(left));
    text[left] = 0;
    // A 0 inside the text would end it there; the typing's own buffers
    // never hold one.
    m.typing.buffer = text;
}
