// A machine cold-started with the default settings, no tape or SD image
// named, running.
#pragma once

#include "core/host/sound.h"
#include "core/machine/machine.h"
#include "core/shell/cold_start.h"
#include "core/shell/settings_file.h"
#include "core/storage/tape_deck.h"
#include "tests/support/machine_record.h"

class ColdMachine : public MachineTest {
protected:
    void SetUp() override {
        SettingsDefaults(session);
        session.media.tapePath.clear();
        session.media.sdPath.clear();
        TapeClear(m, session.media);
        m.ramTop = RamTopFor(0);
        ColdStart(session);
    }
    void TearDown() override { TapeClear(m, session.media); }
};
