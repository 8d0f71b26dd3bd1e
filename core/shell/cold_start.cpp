#include "core/shell/cold_start.h"

#include "core/keyboard/key_map.h"
#include "core/machine/machine.h"
#include "core/storage/sd_card.h"
#include "core/storage/tape_deck.h"

ColdStartResult ColdStart(Vg5000& m) {
    ColdStartResult r;
    bool wasPaused = m.paused;
    SetPause(m, true);
    r.romNote = MachinePowerOn(m);
    LoadKeyMap(m);
    r.tapeError = TapeLoad(m, false);
    r.sdError = SdLoad(m, false);
    HostRefreshStatusBar(m);
    InitProgram(m);
    m.cpu.pc = 0x0000;
    SetPause(m, wasPaused);
    return r;
}
