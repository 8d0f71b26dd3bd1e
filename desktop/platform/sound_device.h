// The host's sound device for the window's ring of 8 buffers of 512
// unsigned 8-bit mono samples at 20,000 Hz (sound_ring.h). The device
// thread plays the filled buffers in order and reports each one played
// (SoundRingPlayed). Without a
// device, played buffers are reported at the rate they would have played,
// so the emulation keeps real time from the wall clock.
#pragma once

struct SoundRing;

// Opens the default device, which plays `ring` (it must outlive the
// device); false when none could be opened, the clock then handing back
// the ring's buffers.
bool SoundDeviceOpen(SoundRing& ring);
// Stops and closes the device (the ring may then go).
void SoundDeviceClose();
// Without a device: reports the buffers the wall clock says have played.
void SoundClockTick();
// Real time starts again from now (after a pause in filling, e.g. warp).
void SoundResyncClock();
