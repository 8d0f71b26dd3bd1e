// A fresh machine record for each test, so no test sees what another left.
// The record is large, so it lives on the heap: MachineNew value-initialises
// it (zeroed, then the default member values), as a static record would be,
// gives it its memory map and its ports, and frees the tape bytes, SD image
// and typed text it holds when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "core/machine/machine.h"

inline Vg5000Owner NewMachine() { return MachineNew(); }

// Base of the fixtures whose tests each run on a machine of their own.
class MachineTest : public ::testing::Test {
protected:
    Vg5000Owner owned = NewMachine();
    Vg5000& m = *owned;
};
