// The ED page on its own, for callers outside the execution loop.
#include "core/z80/ops_ed.h"

void Z80ExecED(Z80State& s, Z80Bus& bus) {
    bus.home = &s;
    EdPage(s, bus);
}
