// The video processor's fields in a machine state; see ef9345.h.
#include "core/ef9345/ef9345.h"
#include "core/files/state_io.h"

namespace {

template <class Io>
void Fields(Ef9345State& e, Io& io) {
    io.Bytes(e.reg, sizeof e.reg);
    for (uint8_t* v : {&e.tgs, &e.mat, &e.pat, &e.dor, &e.ror, &e.status}) io.U8(*v);
    io.I32(e.busyCycles);
    for (bool* v : {&e.mainAtEnd, &e.auxAtEnd, &e.wrapped, &e.slotFlag}) io.Bool(*v);
    io.Int(e.blinkPhase);
    for (int& s : e.sizeState) io.Int(s);
    io.Int(e.cellMask);
    io.Int(e.latchedBackground);
    for (bool* v : {&e.serialConceal, &e.serialInsert, &e.serialUnderline}) io.Bool(*v);
}

// The largest busy time a command sets: a move of the whole memory's 32
// rows of 40 cells in three planes.
constexpr int32_t kMaxBusyCycles = 8 + 16 * 3 * 32 * 40;

}  // namespace

void Ef9345StateFields(const Ef9345State& e, StateWriter& w) {
    Fields(const_cast<Ef9345State&>(e), w);  // only read on the way out
}

void Ef9345StateFields(Ef9345State& e, StateReader& r) {
    Fields(e, r);
    // Counted down only while positive: any value at or below 0 is idle.
    r.Range("EF9345 busy cycles", e.busyCycles, -(1 << 24), kMaxBusyCycles);
    r.Range("EF9345 blink phase", e.blinkPhase, 0, 1);
    for (int s : e.sizeState) r.Range("EF9345 size state", s, 0, 12);
    r.Range("EF9345 cell mask", e.cellMask, 0, 12);
    r.Range("EF9345 latched background", e.latchedBackground, 0, 7);
}

void Ef9345MemoryFields(const Ef9345State& e, StateWriter& w) { w.Bytes(e.memory, kEf9345MemorySize); }
void Ef9345MemoryFields(Ef9345State& e, StateReader& r) { r.Bytes(e.memory, kEf9345MemorySize); }
