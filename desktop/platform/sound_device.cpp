#include "desktop/platform/sound_device.h"

#include <SDL.h>

#include <chrono>
#include <cstring>

#include "core/host/sound.h"
#include "desktop/platform/sound_ring.h"

namespace {
SDL_AudioDeviceID device = 0;
SoundRing* played = nullptr;  // the ring the device plays
int playBuffer = 0;  // device thread: the buffer being played
int playOffset = 0;

using Clock = std::chrono::steady_clock;
Clock::time_point clockStart;
long long buffersReported = 0;

// Device thread. Buffers are filled and played in index order; a missing
// buffer plays as silence until the main thread catches up.
void SDLCALL OnAudio(void* context, Uint8* out, int length) {
    SoundRing& ring = *static_cast<SoundRing*>(context);
    while (length > 0) {
        if (SoundRingQueued(ring) <= 0) {
            std::memset(out, kSoundPausedSample, static_cast<size_t>(length));
            return;
        }
        int chunk = kSoundBufferSamples - playOffset;
        if (chunk > length) chunk = length;
        std::memcpy(out, ring.waveBuffers[playBuffer] + playOffset, static_cast<size_t>(chunk));
        out += chunk;
        length -= chunk;
        playOffset += chunk;
        if (playOffset == kSoundBufferSamples) {
            playOffset = 0;
            playBuffer = (playBuffer + 1) % kSoundBufferCount;
            SoundRingPlayed(ring);
        }
    }
}
}  // namespace

bool SoundDeviceOpen(SoundRing& ring) {
    played = &ring;
    SoundResyncClock();
    // SDL would turn SIGINT and SIGTERM into a quit event nobody reads, and
    // the program could then not be stopped that way.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    want.freq = kSoundSampleRate;
    want.format = AUDIO_U8;
    want.channels = 1;
    want.samples = kSoundBufferSamples;
    want.callback = OnAudio;
    want.userdata = &ring;
    SDL_AudioSpec have{};
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) return false;
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void SoundDeviceClose() {
    if (device) SDL_CloseAudioDevice(device);  // waits for the device thread's callback to end
    device = 0;
    played = nullptr;
}


void SoundClockTick() {
    if (device) return;
    auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - clockStart).count();
    long long due = elapsed * kSoundSampleRate / (kSoundBufferSamples * 1000000LL);
    if (due - buffersReported > kSoundBufferCount) {
        // A long stall: start again rather than run to catch up.
        SoundResyncClock();
        return;
    }
    while (buffersReported < due && played && SoundRingQueued(*played) > 0) {
        SoundRingPlayed(*played);
        ++buffersReported;
    }
    buffersReported = due;
}

void SoundResyncClock() {
    clockStart = Clock::now();
    buffersReported = 0;
}
