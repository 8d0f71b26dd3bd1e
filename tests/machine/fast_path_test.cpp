// The scheduler's fast paths (a whole RunCycles call in one Z80Execute, a
// halted CPU spending its budget at once, rows nobody sees kept without the
// cell loop) against the reference of one Z80Execute per instruction and
// every picture drawn: the same programs must leave the same sound, RAM,
// video memory, picture, snapshot and tape.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "core/ef9345/ef9345.h"
#include "core/host/frame_buffer.h"
#include "core/host/sound.h"
#include "core/keyboard/typing.h"
#include "core/machine/machine.h"
#include "core/machine/run.h"
#include "core/shell/cold_start.h"
#include "core/shell/settings_file.h"
#include "core/shell/snapshot.h"
#include "core/storage/tape_deck.h"
#include "tests/support/machine_record.h"
#include "tests/support/temp_dir.h"

namespace {

struct Program {
    const char* name;
    const char* typed;
    int cpuKHz;
    int buffers;       // of 512 samples
    bool tape;         // a blank writable tape in the deck
    bool actualSpeed;  // the tape at actual speed
    bool skipPixels;   // pictures not drawn until the last buffer
};

struct Outputs {
    std::string samples, ram, video, pixels, snapshot, tape;
};

void Append(void* context, const uint8_t* samples, int count) {
    static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(samples), static_cast<size_t>(count));
}

std::string Bytes(const void* data, size_t size) { return std::string(static_cast<const char*>(data), size); }

Outputs RunProgram(Session& session, FrameBuffer& screen, const Program& p, bool fast, const TempDir& dir) {
    Vg5000& m = *session.machine;
    SettingsDefaults(session);
    m.config.cpuKHz = p.cpuKHz;
    m.config.tapeWriteProtect = false;
    m.config.tapeActualSpeed = p.actualSpeed;
    ApplyLinePeriod(m);
    m.writeFloor = 0x4000;
    m.ramTop = RamTopFor(m.config.ramExtension);
    session.host = HostInterface{};
    ColdStart(session);
    // Not reset by a cold start: both runs start alike.
    m.ef9345.blinkPhase = 0;
    TapeStallClear(m);
    m.elapsedCycles = 0;
    m.frameInterrupts = 0;
    TapeClear(m, session.media);
    if (p.tape) {
        EXPECT_TRUE(TapeRestore(m, nullptr, 0, 0, true, false));
    }
    LoadTypingText(m, p.typed);
    m.typing.batch = 256;
    m.typing.state = 1;
    Outputs out;
    RunSink sink{&out.samples, Append, 0};
    for (int b = 0; b < p.buffers; ++b) {
        // The fast run skips the pictures but the last; the reference draws
        // them all.
        const bool skipped = fast && p.skipPixels && b < p.buffers - 2;
        RunOptions run{skipped ? nullptr : &screen, false, &session.host};
        run.sliceRuns = fast;
        RunFor(m, kSoundBufferSamples, sink, run);
    }
    out.ram = Bytes(m.ram, sizeof m.ram);
    out.video = Bytes(m.ef9345.memory, sizeof m.ef9345.memory);
    out.pixels = Bytes(screen.pixels, sizeof screen.pixels);
    std::string path = dir.File(fast ? "fast.mrx" : "reference.mrx");
    EXPECT_TRUE(SnapshotWrite(session, path.c_str()));
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    out.snapshot = s.str();
    if (m.tapeDeck.data) out.tape = Bytes(m.tapeDeck.data, static_cast<size_t>(m.tapeDeck.length));
    TypingStop(m);
    TapeClear(m, session.media);
    m.config.tapeActualSpeed = false;
    return out;
}

TEST(FastPaths, GiveWhatTheReferenceGives) {
    Session session;
    auto ownedScreen = NewScreen();
    TempDir dir;
    const Program programs[] = {
        {"printing", "10 PRINT \"HELLO\";I:I=I+1:GOTO 10\rRUN\r", 4000, 120, false, false, true},
        {"printing at 400 kHz", "10 PRINT I;:I=I+1:GOTO 10\rRUN\r", 400, 60, false, false, true},
        {"printing at 40,000 kHz", "10 PRINT I;:I=I+1:GOTO 10\rRUN\r", 40000, 60, false, false, true},
        {"SOUND", "SOUND 50,20:SOUND 120,15:BEEP:SOUND 300,5\r", 4000, 120, false, false, false},
        {"80 columns", "SCREEN 80\r10 PRINT \"80 COLUMNS\";I:I=I+1:GOTO 10\rRUN\r", 4000, 120, false, false, true},
        {"HALT loop", "POKE 30000,251:POKE 30001,118:POKE 30002,24:POKE 30003,252:CALL 30000\r", 8000, 80,
         false, false, true},
        {"tape", "10 PRINT \"SAVED\"\r20 GOTO 10\rCSAVE \"PROG\"\r", 4000, 120, true, false, false},
        {"tape at actual speed", "10 REM\rCSAVE \"P\"\r", 4000, 200, true, true, false},
    };
    for (const Program& p : programs) {
        SCOPED_TRACE(p.name);
        Outputs reference = RunProgram(session, *ownedScreen, p, false, dir);
        Outputs fast = RunProgram(session, *ownedScreen, p, true, dir);
        ASSERT_EQ(reference.samples.size(), static_cast<size_t>(p.buffers * kSoundBufferSamples));
        EXPECT_TRUE(fast.samples == reference.samples) << "sound";
        EXPECT_TRUE(fast.ram == reference.ram) << "RAM";
        EXPECT_TRUE(fast.video == reference.video) << "video memory";
        EXPECT_TRUE(fast.pixels == reference.pixels) << "picture";
        EXPECT_TRUE(fast.snapshot == reference.snapshot) << "snapshot";
        EXPECT_TRUE(fast.tape == reference.tape) << "tape";
    }
}

}  // namespace
