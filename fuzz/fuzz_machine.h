// The machine record a fuzz target works on. libFuzzer calls a plain function
// once per input, so the record is made once per process and kept across
// inputs; each target resets, at the start of every input, what it reset on
// the one machine before.
#pragma once

#include <memory>

#include "core/host/frame_buffer.h"
#include "core/machine/machine.h"
#include "core/shell/session.h"

inline Session& FuzzSession() {
    static Session session;
    return session;
}

inline Vg5000& FuzzMachine() { return *FuzzSession().machine; }

// The presenter the targets that draw put the pictures out to, kept the
// same way.
inline FrameBuffer& FuzzScreen() {
    static const std::unique_ptr<FrameBuffer> screen = std::make_unique<FrameBuffer>();
    return *screen;
}
