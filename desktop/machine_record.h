// The window's machine: one record for the desktop program, made at its
// first use and freed with what it holds when the program ends.
#pragma once

#include "core/machine/machine.h"

Vg5000& DesktopMachine();
