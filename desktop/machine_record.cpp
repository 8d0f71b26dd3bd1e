/*
 * Holds the machine's owner in a function-local static, so all callers share one object.
 */
#include "desktop/machine_record.h"

Vg5000& DesktopMachine() {
    static Vg5000Owner machine = MachineNew();
    return *machine;
}
