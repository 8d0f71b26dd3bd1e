// Typing into the built-in firmware: the text reaches the line editor through
// the system's keyboard routine and is echoed on the screen, accented
// letters included.
#include <gtest/gtest.h>

#include <string>

#include "core/ef9345/screen_text.h"
#include "core/host/sound.h"
#include "core/keyboard/typing.h"
#include "core/machine/machine.h"
#include "core/machine/run.h"
#include "core/shell/cold_start.h"
#include "core/settings/settings.h"
#include "core/z80/z80.h"
#include "tests/support/machine_record.h"

namespace {

TEST(TypingFirmware, TypedLineIsEchoedByTheLineEditor) {
    Session session;
    Vg5000& m = *session.machine;
    m.config.romChoice = 1;
    m.config.ramExtension = 0;
    m.config.cpuKHz = 4000;
    m.config.sdInterface = false;
    MachineMapMemory(m);
    session.media.tapePath.clear();
    session.media.sdPath.clear();
    m.ramTop = RamTopFor(0);
    MachineMapMemory(m);
    session.host = HostInterface{};
    ColdStart(session);
    // Start-up until the firmware first waits for a key (a bounded run).
    int instructions = 0;
    while (m.cpu.pc != kKeyWaitPoint && instructions < 20000000) {
        RunCycles(m, 1);
        ++instructions;
    }
    ASSERT_EQ(m.cpu.pc, kKeyWaitPoint);

    LoadTypingText(m, "10 REM \xC3\xA9t\xC3\xA9 \xC3\xA0 \xC2\xA3\r\n");  // UTF-8 "été à £"
    m.typing.state = 1;
    for (int tick = 0; tick < 50 && m.typing.state > 0; ++tick) RunFor(m, kSoundBufferSamples, RunSink{nullptr, nullptr, 0});
    EXPECT_EQ(m.typing.state, 0);
    // Let BASIC run the line and draw a few frames.
    for (int i = 0; i < 2000000 && m.cpu.pc != kKeyWaitPoint; ++i) RunCycles(m, 1);
    for (int i = 0; i < 400000; ++i) RunCycles(m, 1);
    EXPECT_TRUE(ScreenShowsText(m.ef9345, "10 REM \u00E9t\u00E9 \u00E0 \u00A3")) << ScreenText(m.ef9345);
}

}  // namespace
