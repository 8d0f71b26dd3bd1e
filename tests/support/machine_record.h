// A fresh machine record for each test, so no test sees what another left.
// The record is large, so it lives on the heap: MachineNew value-initialises
// it (zeroed, then the default member values), as a static record would be,
// gives it its memory map and its ports, and frees the tape bytes, SD image
// and typed text it holds when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "core/ef9345/ef9345.h"
#include "core/host/frame_buffer.h"
#include "core/machine/machine.h"
#include "core/shell/session.h"

inline Vg5000Owner NewMachine() { return MachineNew(); }

// A presenter for a test's pictures, zeroed, on the heap as it is large.
inline std::unique_ptr<FrameBuffer> NewScreen() { return std::make_unique<FrameBuffer>(); }

// Base of the fixtures whose tests each run on a machine of their own, in a
// session of their own, with a presenter of their own for its pictures.
class MachineTest : public ::testing::Test {
protected:
    Session session;
    Vg5000& m = *session.machine;
    HostInterface& host = session.host;
    std::unique_ptr<FrameBuffer> ownedScreen = NewScreen();
    FrameBuffer& screen = *ownedScreen;
    // What the test's runs are given: the presenter (null: pictures not
    // drawn), the F1 wish and the session's hooks.
    RunOptions runOptions{&screen, false, &session.host};
    // The same for the EF9345's row slots called directly.
    Ef9345Output Output() const { return Ef9345Output{runOptions.screen, runOptions.f1Held}; }
};
