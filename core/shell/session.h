// Everything a front end keeps around the emulated machine, in one record
// the front end owns and hands down: the machine itself and what surrounds
// it. Nothing of it is process-wide, so two sessions may live side by side.
#pragma once

#include "core/machine/machine.h"

struct Session {
    Vg5000Owner machine = MachineNew();  // the emulated machine, alone in its record
};
