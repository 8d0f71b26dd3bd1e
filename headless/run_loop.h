// The run: the machine driven as the window's timer drives it (a typing
// step while text is being typed, otherwise one sound buffer per tick),
// until the first stop condition holds.
#pragma once

#include <csignal>

#include "headless/options.h"
#include "headless/outputs.h"

struct Session;
struct FrameBuffer;

enum StopReason {
    kStopDefaultLimit,  // the 10 s limit, no --frames or --seconds given
    kStopFrames,
    kStopSeconds,
    kStopUntilText,
    kStopUntilPc,
    kStopSettle,
    kStopSignal,  // SIGTERM or SIGINT (stopSignal)
};

// The signal that asked the run to stop, 0 while none did: set by the
// runner's handler, read at each slice.
extern volatile std::sig_atomic_t stopSignal;

struct RunResult {
    StopReason reason;
    long long frames;   // pictures presented
    long long samples;  // sound samples, 20,000 per emulated second
    bool rewindDiffers;  // --rewind-check: the replay ended elsewhere
};

// keyIndexes: the keyTable index of each options.keys entry. screen: the
// presenter the screenshot is taken from (null without one); the pictures
// that may reach it are drawn into it, the others not at all.
RunResult RunMachine(Session& session, const HeadlessOptions& options, const int* keyIndexes, WavWriter* wav,
                     FrameBuffer* screen);

// The exit status a run ended this way gives.
int ExitStatusFor(const HeadlessOptions& options, StopReason reason);
