// The processor's fields in a machine state; see z80.h.
#include "core/files/state_io.h"
#include "core/z80/z80.h"

namespace {

template <class Io>
void Fields(Z80State& c, Io& io) {
    for (uint16_t* v : {&c.af, &c.bc, &c.de, &c.hl, &c.ix, &c.iy, &c.pc, &c.sp, &c.af2, &c.bc2, &c.de2, &c.hl2})
        io.U16(*v);
    for (uint8_t* v : {&c.iff, &c.i, &c.r, &c.halted, &c.eiHold, &c.airHold, &c.q, &c.lastQ, &c.ackCycles})
        io.U8(*v);
    io.U16(c.wz);
}

}  // namespace

void Z80StateFields(const Z80State& c, StateWriter& w) {
    Fields(const_cast<Z80State&>(c), w);  // only read on the way out
}

void Z80StateFields(Z80State& c, StateReader& r) {
    Fields(c, r);
    // The halt bit belongs to the stored image only.
    r.Range("Z80 interrupt flags", c.iff, 0, kIffRunning);
    r.Range("Z80 halted flag", c.halted, 0, 1);
    r.Range("Z80 EI hold", c.eiHold, 0, kHoldEi | kHoldPrefix | kHoldNmi);
    r.Range("Z80 LD A,I hold", c.airHold, 0, 1);
    // The budget of a call in progress: each call sets it afresh.
    c.cycleCount = 0;
}
