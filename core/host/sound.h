// Sound output and emulation pacing, the part every front end shares: the
// format of the samples. The filling is the machine's run loop
// (core/machine/run.h), into a buffer the caller gives; what plays them (the
// desktop's ring and device, the runner's file, the page's audio) is the
// front end's.
//
// The machine runs one sample at a time: each sample is m.config.cpuKHz / 20
// cycles of emulated time, so 20,000 samples are exactly one emulated
// second. Part or all of it may be a tape stall (the real-speed tape option;
// no instruction runs); the rest is one RunCycles call, less the cycles the
// previous sample's last instruction ran over (the overrun carries on, so
// the clock neither gains nor loses). When nothing stops a run early, the
// samples up to the next due event run as one slice: the CPU still stops at
// each sample's end, but the frame, row and blink counters are looked at
// once, after the sample in which one falls due. A sample byte comes from
// the share of the sample's cycles the one-bit output was high, scaled by
// the volume the caller asks for (0-9, the front end's preference):
//   0x80 + 14 x volume x high cycles / cycles.
// Silence is 0x80, the middle of the unsigned 8-bit range, and the output
// held high gives 0x80 + 14 x volume (0xFE at 9): levels grow with the volume
// and never wrap. Paused buffers, the device's underrun filler and the first
// sample of a run all sit at silence, so pausing, resuming or running dry
// makes no step.
//
// The desktop plays buffers of 512 samples from a ring of 8 and fills one
// whenever the device hands one back; the headless runner fills them as fast
// as it likes or to the wall clock. Only the device and the clock differ.
#pragma once

#include <cstdint>

constexpr int kSoundSampleRate = 20000;
constexpr int kSoundBufferSamples = 512;
constexpr int kSoundBufferCount = 8;
constexpr uint8_t kSoundSilence = 0x80;
constexpr int kSoundLevelStep = 14;  // per volume step, the output held high
constexpr int kSoundMaxVolume = 9;
constexpr uint8_t kSoundPausedSample = kSoundSilence;
// Paused buffers between two presentations of the still picture.
constexpr int kSoundPausePresentInterval = 10;
