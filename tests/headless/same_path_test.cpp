// The runner's sound equals what the window's ring of buffers produces from
// the same start: both go through the core's buffer fill.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/debugger/memory_tools.h"
#include "core/host/sound.h"
#include "core/machine/machine.h"
#include "core/shell/settings_file.h"

namespace fs = std::filesystem;

TEST(HeadlessSamePath, AudioEqualsTheWindowRingOutput) {
    // DI; loop: INC A; OUT (AFh),A; DJNZ loop; JR loop: the sound bit
    // follows bits 0 and 3 of A, so the samples vary.
    const uint8_t program[] = {0xF3, 0x3C, 0xD3, 0xAF, 0x10, 0xFB, 0x18, 0xF9};
    constexpr int kBuffers = 40;

    char pattern[] = "/tmp/korvex-headless-same-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fs::path dir = pattern;
    {
        std::ofstream out(dir / "prog.bin", std::ios::binary);
        out.write(reinterpret_cast<const char*>(program), sizeof program);
    }
    std::string command = "cd '" + dir.string() + "' && '" HEADLESS_BINARY
                          "' --no-settings --load-bin 0 prog.bin --seconds 1.024 --audio a.wav";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(dir / "a.wav", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string wav = s.str();
    fs::remove_all(dir);
    ASSERT_EQ(wav.size(), 44u + kBuffers * kSoundBufferSamples);

    // The window: start-up settings, cold start, the debugger's load, then
    // the device hands back each buffer as soon as it is queued.
    SettingsDefaults();
    ApplyLinePeriod();
    machine.writeFloor = 0x4000;
    machine.ramTop = RamTopFor(settings.ramExtension);
    ColdStart();
    DebugLoadBytes(0, program, sizeof program);
    InitSound();
    std::string ring;
    for (int k = 0; k < kBuffers; ++k) {
        uint8_t* area = SoundFillNextBuffer();
        ASSERT_NE(area, nullptr);
        ring.append(reinterpret_cast<const char*>(area), kSoundBufferSamples);
        SoundBufferDone();
    }
    EXPECT_NE(ring.find_first_not_of(ring[0]), std::string::npos);  // not one value throughout
    EXPECT_EQ(wav.substr(44), ring);
}
