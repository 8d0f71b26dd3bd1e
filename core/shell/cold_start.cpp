#include "core/shell/cold_start.h"

#include "core/keyboard/key_map.h"
#include "core/machine/machine.h"
#include "core/storage/sd_card.h"
#include "core/storage/tape_deck.h"

void ColdStart() {
    bool wasPaused = vg.paused;
    SetPause(vg, true);
    MachinePowerOn(vg);
    LoadKeyMap();
    TapeLoad(false);
    SdLoad(false);
    if (frontEnd.refreshStatusBar) frontEnd.refreshStatusBar();
    InitProgram(vg);
    vg.cpu.pc = 0x0000;
    SetPause(vg, wasPaused);
}
