// A machine for the benchmarks: cold-started at 4,000 kHz with the built-in
// Basic 1.1 and 16 KB, run one sound buffer at a time as the front ends run
// it.
#pragma once

#include "core/host/sound.h"
#include "core/keyboard/typing.h"
#include "core/machine/machine.h"
#include "core/machine/run.h"
#include "core/shell/cold_start.h"
#include "core/shell/session.h"
#include "core/shell/settings_file.h"

// The sound's volume in the benches (the front ends' default is 4).
constexpr int kBenchVolume = 5;

// run: where the pictures go (none: not drawn, as in a headless run).
inline void RunBuffers(Vg5000& m, int count, const RunOptions& run = {}) {
    static uint8_t samples[kSoundBufferSamples];
    for (int i = 0; i < count; ++i) SoundFillBuffer(m, samples, kSoundBufferSamples, kBenchVolume, run);
}

// At the prompt with `program` typed in and left running for a second.
inline void Boot(Session& session, const char* program) {
    Vg5000& m = *session.machine;
    SettingsDefaults(session);
    m.config.romChoice = 1;
    m.config.ramExtension = 0;
    m.config.cpuKHz = 4000;
    ApplyLinePeriod(m);
    m.writeFloor = 0x4000;
    m.ramTop = RamTopFor(m.config.ramExtension);
    ColdStart(session);
    RunBuffers(m, 80);
    if (*program) {
        LoadTypingText(m, program);
        m.typing.batch = 256;
        m.typing.state = 1;
        for (int guard = 0; m.typing.state > 0 && guard < 10000; ++guard) {
            if (m.typing.state == 1) TypingStep(m);
            RunBuffers(m, 1);
        }
    }
    RunBuffers(m, 40);
}
