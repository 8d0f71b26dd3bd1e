// A fresh machine record for each test, so no test sees what another left.
// The record is large, so it lives on the heap; make_unique value-initialises
// it (zeroed, then the default member values), as a static record would be,
// and MachineInit gives it its memory map and its ports.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "core/machine/machine.h"

inline std::unique_ptr<Vg5000> NewMachine() {
    auto machine = std::make_unique<Vg5000>();
    MachineInit(*machine);
    return machine;
}

// Base of the fixtures whose tests each run on a machine of their own.
class MachineTest : public ::testing::Test {
protected:
    std::unique_ptr<Vg5000> owned = NewMachine();
    Vg5000& m = *owned;
};
