// The host's sound device for the core's ring of 8 buffers of 512 unsigned
// 8-bit mono samples at 20,000 Hz. The device thread plays the filled
// buffers in order and reports each one played (SoundBufferDone). Without a
// device, played buffers are reported at the rate they would have played,
// so the emulation keeps real time from the wall clock.
#pragma once

// Opens the default device; false when none could be opened.
bool SoundDeviceOpen();
bool SoundDeviceAvailable();
// Without a device: reports the buffers the wall clock says have played.
void SoundClockTick();
// Real time starts again from now (after a pause in filling, e.g. warp).
void SoundResyncClock();
