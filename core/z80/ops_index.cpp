// The DD / FD and DD CB / FD CB pages on their own, for callers outside the
// execution loop.
#include "core/z80/ops_index.h"

void Z80ExecIndexed(Z80State& s, Z80Bus& bus, uint16_t& index) {
    bus.home = &s;
    IndexedPage(s, bus, index);
}

void Z80ExecIndexedCB(Z80State& s, Z80Bus& bus, uint16_t& index) {
    bus.home = &s;
    IndexedCbPage(s, bus, index);
}
