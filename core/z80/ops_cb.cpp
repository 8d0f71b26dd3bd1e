// The CB page on its own, for callers outside the execution loop.
#include "core/z80/ops_cb.h"

void Z80ExecCB(Z80State& s, Z80Bus& bus) {
    bus.home = &s;
    CbPage(s, bus);
}
