// The machine's own fields and those of its deck and typing in a machine
// state; see machine.h.
#include <cstdlib>
#include <cstring>

#include "core/files/state_io.h"
#include "core/machine/machine.h"
#include "core/machine/typing_steps.h"

namespace {

template <class Io>
void Fields(Vg5000& m, Io& io) {
    io.Bool(m.config.sdInterface);
    io.Bytes(m.romImage, kRomSize);
    RomPatches& p = m.romPatches;
    for (uint16_t* v : {&p.tapeWriteTrap, &p.tapeStartTrap, &p.tapeReadTrap, &p.jumpPatch, &p.retPatch}) io.U16(*v);
    io.Int(m.writeFloor);
    io.Bytes(m.portLatch, sizeof m.portLatch);
    for (int32_t* v : {&m.frameCounter, &m.framePeriod, &m.lineCounter, &m.linePeriod, &m.lineIndex,
                       &m.blinkCounter, &m.blinkPeriod, &m.periodsKHz, &m.soundLevel, &m.soundAccumulator,
                       &m.soundMark, &m.sliceStart, &m.sliceBudget, &m.cycleDebt})
        io.I32(*v);
    io.I64(m.elapsedCycles);
    io.U32(m.frameInterrupts);
}

}  // namespace

void MachineStateFields(const Vg5000& m, StateWriter& w) { Fields(const_cast<Vg5000&>(m), w); }

void MachineStateFields(Vg5000& m, StateReader& r) {
    Fields(m, r);
    r.Expect(m.writeFloor == 0 || m.writeFloor == 0x4000,
             "write floor " + std::to_string(m.writeFloor) + " is neither 0 nor 4000h");
    // The periods are those of the frequency they were made for, and each
    // counter within two of its periods (one, and what the last call ran
    // past it).
    if (!r.Range("scheduler frequency", m.periodsKHz, kMachineMinKHz, kMachineMaxKHz)) return;
    const int64_t frame = m.periodsKHz * 20LL, blink = m.periodsKHz * 500LL;
    r.Range("frame period", m.framePeriod, frame, frame);
    r.Range("blink period", m.blinkPeriod, blink, blink);
    if (!r.Range("row slot", m.lineIndex, 0, 30)) return;
    const int64_t slot = MachineRowSlotCycles(m.framePeriod, m.lineIndex);
    r.Range("row slot period", m.linePeriod, slot, slot);
    r.Range("frame counter", m.frameCounter, 0, 2 * frame);
    r.Range("row slot counter", m.lineCounter, 0, 2 * slot);
    r.Range("blink counter", m.blinkCounter, 0, 2 * blink);
    r.Range("sound level", m.soundLevel, 0, 1);
    // What the last call left: cycles within it, and the overrun of its last
    // instruction. No call runs a frame.
    r.Range("sound accumulator", m.soundAccumulator, 0, frame);
    r.Range("sound mark", m.soundMark, 0, frame);
    r.Range("slice start", m.sliceStart, 0, frame);
    r.Range("slice budget", m.sliceBudget, 0, frame);
    r.Range("cycle debt", m.cycleDebt, 0, frame);
    r.Range("elapsed cycles", m.elapsedCycles, 0, INT64_MAX / 2);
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
