// The runner's sound equals what the window's ring of buffers produces from
// the same start: both drive the machine through the core's one run loop.
// And the window's ring itself: buffers filled in order, only free ones.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/debugger/memory_tools.h"
#include "core/host/sound.h"
#include "core/keyboard/typing.h"
#include "core/machine/machine.h"
#include "core/machine/run.h"
#include "core/shell/cold_start.h"
#include "core/shell/settings_file.h"
#include "desktop/platform/sound_ring.h"
#include "tests/support/machine_record.h"

namespace fs = std::filesystem;

namespace {

// korvex-headless run in a fresh directory holding prog.bin; returns the
// samples of its --audio file.
std::string HeadlessSamples(const uint8_t* program, size_t size, const std::string& arguments) {
    char pattern[] = "/tmp/korvex-headless-same-XXXXXX";
    EXPECT_NE(mkdtemp(pattern), nullptr);
    fs::path dir = pattern;
    {
        std::ofstream out(dir / "prog.bin", std::ios::binary);
        out.write(reinterpret_cast<const char*>(program), static_cast<std::streamsize>(size));
    }
    std::string command = "cd '" + dir.string() + "' && '" HEADLESS_BINARY
                          "' --no-settings --load-bin 0 prog.bin --audio a.wav " + arguments;
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(dir / "a.wav", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string wav = s.str();
    fs::remove_all(dir);
    EXPECT_GE(wav.size(), 44u);
    return wav.size() >= 44 ? wav.substr(44) : std::string();
}

// The window: start-up settings, cold start, the debugger's load, then its
// timer's beat through the run loop, the device handing back each buffer as
// soon as it is queued.
void WindowStart(Session& session, const uint8_t* program, size_t size) {
    Vg5000& m = *session.machine;
    SettingsDefaults(session);
    ApplyLinePeriod(m);
    m.writeFloor = 0x4000;
    m.ramTop = RamTopFor(m.config.ramExtension);
    ColdStart(session);
    DebugLoadBytes(m, 0, program, size);
}

std::string WindowSamples(Session& session, const uint8_t* program, size_t size, const char* typed, int buffers) {
    Vg5000& m = *session.machine;
    WindowStart(session, program, size);
    SoundRing sound;
    const RunOptions run{nullptr, false, &session.host, &session.pause};
    if (typed) {
        LoadTypingText(m, typed);
        m.typing.batch = 256;
        m.typing.state = 1;
    }
    std::string ring;
    for (int ticks = 0; static_cast<int>(ring.size()) < buffers * kSoundBufferSamples && ticks < 10000; ++ticks) {
        if (uint8_t* area = SoundRingFill(sound, m, session.settings.volume, run)) {
            ring.append(reinterpret_cast<const char*>(area), kSoundBufferSamples);
            SoundRingPlayed(sound);
        }
    }
    TypingStop(m);
    return ring;
}

}  // namespace

TEST(HeadlessSamePath, AudioEqualsTheWindowRingOutput) {
    // DI; loop: INC A; OUT (AFh),A; DJNZ loop; JR loop: the sound bit
    // follows bits 0 and 3 of A, so the samples vary.
    const uint8_t program[] = {0xF3, 0x3C, 0xD3, 0xAF, 0x10, 0xFB, 0x18, 0xF9};
    constexpr int kBuffers = 40;
    Session session;
    std::string wav = HeadlessSamples(program, sizeof program, "--seconds 1.024");
    ASSERT_EQ(wav.size(), kBuffers * kSoundBufferSamples);
    std::string ring = WindowSamples(session, program, sizeof program, nullptr, kBuffers);
    EXPECT_NE(ring.find_first_not_of(ring[0]), std::string::npos);  // not one value throughout
    EXPECT_EQ(wav, ring);
}

TEST(HeadlessSamePath, TypingFallsBetweenTheSameSamples) {
    // The ROM's key wait point is a loop that sounds: at 02A7h,
    // INC A; OUT (AFh),A; JR 02A7h; the program jumps there at once. Each
    // typing batch resumes it with the character in A, which the sound
    // follows, so where the batches fall shows in the samples.
    // The resume point 02EEh jumps back to the wait.
    uint8_t program[0x2F1] = {0xC3, 0xA7, 0x02};
    const uint8_t wait[] = {0x3C, 0xD3, 0xAF, 0x18, 0xFB};
    std::copy(wait, wait + sizeof wait, program + 0x2A7);
    const uint8_t resume[] = {0xC3, 0xA7, 0x02};
    std::copy(resume, resume + sizeof resume, program + 0x2EE);
    const char* typed = "AB\rCD\r";  // the runner takes the carriage returns as they are
    Session session;
    std::string wav = HeadlessSamples(program, sizeof program, std::string("--seconds 0.5 --type '") + typed + "'");
    ASSERT_GT(wav.size(), 0u);
    std::string ring = WindowSamples(session, program, sizeof program, typed, 20);
    ASSERT_GE(ring.size(), wav.size());
    EXPECT_NE(wav.find_first_not_of(wav[0]), std::string::npos);
    EXPECT_EQ(wav, ring.substr(0, wav.size()));
}

// DI; LD A,8; OUT (AFh),A; loop: JR loop: the sound output held high.
const uint8_t kHighProgram[] = {0xF3, 0x3E, 0x08, 0xD3, 0xAF, 0x18, 0xFE};

TEST(WindowRing, FillsOnlyFreeBuffersInOrder) {
    Session session;
    Vg5000& m = *session.machine;
    WindowStart(session, kHighProgram, sizeof kHighProgram);
    SoundRing ring;
    const RunOptions run{nullptr, false, &session.host};
    std::vector<uint8_t*> filled;
    while (uint8_t* area = SoundRingFill(ring, m, 4, run)) filled.push_back(area);
    ASSERT_EQ(filled.size(), static_cast<size_t>(kSoundBufferCount));
    for (int i = 0; i < kSoundBufferCount; ++i) EXPECT_EQ(filled[i], ring.waveBuffers[i]);
    EXPECT_EQ(ring.nextBuffer, 0);  // wrapped from 7
    EXPECT_EQ(SoundRingQueued(ring), kSoundBufferCount);
    EXPECT_EQ(ring.waveBuffers[3][100], kSoundSilence + 14 * 4);

    // No buffer free: nothing runs.
    uint16_t pc = m.cpu.pc;
    int64_t cycles = m.elapsedCycles;
    EXPECT_EQ(SoundRingFill(ring, m, 4, run), nullptr);
    EXPECT_EQ(m.cpu.pc, pc);
    EXPECT_EQ(m.elapsedCycles, cycles);

    SoundRingPlayed(ring);
    EXPECT_EQ(SoundRingFill(ring, m, 4, run), ring.waveBuffers[0]);
    EXPECT_EQ(ring.nextBuffer, 1);
    EXPECT_EQ(SoundRingQueued(ring), kSoundBufferCount);
}

TEST(WindowRing, ABufferCutByAStopEndsInSilence) {
    // The output held high, a stop at the next picture: the device still
    // gets a whole buffer, the samples that ran and then silence.
    Session session;
    Vg5000& m = *session.machine;
    WindowStart(session, kHighProgram, sizeof kHighProgram);
    SoundRing ring;
    bool stop = false;
    RunOptions run{nullptr, false, &session.host};
    run.stop = &stop;
    ASSERT_NE(SoundRingFill(ring, m, 4, run), nullptr);  // the output goes high
    session.host.context = &stop;
    session.host.presentFrame = [](void* context) { *static_cast<bool*>(context) = true; };
    std::vector<uint8_t> cut;
    for (int tries = 0; tries < 10 && !stop; ++tries) {
        uint8_t* area = SoundRingFill(ring, m, 4, run);
        ASSERT_NE(area, nullptr);
        cut.assign(area, area + kSoundBufferSamples);
    }
    ASSERT_TRUE(stop);
    size_t end = 0;
    while (end < cut.size() && cut[end] == kSoundSilence + 14 * 4) ++end;
    EXPECT_GT(end, 0u);
    EXPECT_LT(end, cut.size());
    for (size_t i = end; i < cut.size(); ++i) ASSERT_EQ(cut[i], kSoundSilence) << i;
}
