#include "core/shell/cold_start.h"

#include "core/keyboard/key_map.h"
#include "core/machine/machine.h"
#include "core/shell/session.h"
#include "core/storage/sd_card.h"
#include "core/storage/tape_deck.h"

ColdStartResult ColdStart(Session& s) {
    Vg5000& m = *s.machine;
    ColdStartResult r;
    bool wasPaused = m.paused;
    SetPause(m, s.host, true);
    r.romNote = MachinePowerOn(m);
    LoadKeyMap(m, s.keyMap, m.media.keyMapFile, s.host.files);
    r.tapeError = TapeLoad(m, m.media, s.host, false);
    r.sdError = SdLoad(m, m.media, s.host, false);
    HostRefreshStatusBar(s.host);
    InitProgram(m);
    m.cpu.pc = 0x0000;
    SetPause(m, s.host, wasPaused);
    return r;
}
