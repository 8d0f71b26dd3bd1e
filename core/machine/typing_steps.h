// The keyboard simulation's batches, as the machine's run loop drives them
// (the text itself is loaded by core/keyboard/typing.h). The state is the
// machine's (Vg5000::typing, core/machine/devices.h).
#pragma once

#include <cstdint>

struct Vg5000;
struct RunOptions;

constexpr uint16_t kKeyWaitPoint = 0x02A7;
constexpr uint16_t kKeyResumePoint = 0x02EE;
constexpr uint16_t kTypingHeldByte = 0x47FE;
// Bound of the wait for the key-wait point within one batch: a million
// instructions of at least 4 cycles each.
constexpr int32_t kTypingWaitInstructions = 1000000;
constexpr int32_t kTypingWaitCycles = 4 * kTypingWaitInstructions;

void TypingRelease(Vg5000& m);
// The window closes: typing stops at once, the machine stays where it is.
void TypingStop(Vg5000& m);
// One timer tick while m.typing.state is 1: opens a batch (or finds the text
// ended). Runs nothing.
void TypingStep(Vg5000& m);
// The CPU is about to run the key-wait point during a batch: the next
// character goes in (or the batch or the text ends).
void TypingAtKeyWait(Vg5000& m, const RunOptions& run);
// Cycles the machine ran during a batch, for its bound.
void TypingRan(Vg5000& m, int32_t cycles, const RunOptions& run);
// The tick's run is over: a batch still open ends there.
void TypingTickEnd(Vg5000& m, const RunOptions& run);
