// Host key changes held in the matrix until the keyboard scan has seen them,
// and characters turned into the VG5000 keys that type them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/ef9345/screen_text.h"
#include "core/keyboard/key_chords.h"
#include "core/keyboard/key_events.h"
#include "core/keyboard/key_hold.h"
#include "core/keyboard/key_map.h"
#include "core/keyboard/key_table.h"
#include "core/machine/machine.h"
#include "core/machine/run.h"
#include "core/shell/cold_start.h"
#include "core/settings/settings.h"
#include "core/z80/z80.h"
#include "tests/support/machine_record.h"

namespace {

bool Down(const Vg5000& m, int index) {
    uint8_t code = keyTable[index].matrixCode;
    return (m.portLatch[0x80 + (code >> 4)] & (1 << (code & 7))) == 0;
}

class KeyHoldTest : public MachineTest {
protected:
    void SetUp() override {
        for (int r = 0x80; r <= 0x87; ++r) m.portLatch[r] = 0xFF;
        m.portLatch[7] = m.portLatch[8] = 0xFF;
        m.frameInterrupts = 0xFFFFFFF0u;  // counts wrap
        KeyHoldReset(hold, m);
        a = KeyIndexByName("A");
        b = KeyIndexByName("B");
    }
    void Frames(int n) {
        m.frameInterrupts += static_cast<uint32_t>(n);
        KeyHoldPump(hold, m);
    }
    KeyHold hold;
    int a = -1, b = -1;
};

TEST_F(KeyHoldTest, ATapStaysDownUntilTwoWholeScansHaveSeenIt) {
    // The scan of the interrupt raised with the change may already have run,
    // so two whole scans take three interrupts.
    ASSERT_EQ(kKeyHoldFrames, 3);
    KeyHoldPress(hold, m, a);
    EXPECT_TRUE(Down(m, a)) << "a press reaches the matrix at once";
    KeyHoldRelease(hold, m, a);
    for (int f = 1; f < kKeyHoldFrames; ++f) {
        Frames(1);
        EXPECT_TRUE(Down(m, a)) << "after " << f << " frame interrupts";
    }
    Frames(1);
    EXPECT_FALSE(Down(m, a));
    EXPECT_FALSE(KeyHoldBusy(hold));
}

TEST_F(KeyHoldTest, AKeyHeldLongerGoesUpAtOnce) {
    KeyHoldPress(hold, m, a);
    Frames(5);
    KeyHoldRelease(hold, m, a);
    EXPECT_FALSE(Down(m, a));
}

TEST_F(KeyHoldTest, QuickTapsAreQueuedInOrderAndNoneMerge) {
    // A A B typed within one frame: each key down, then up, each seen.
    for (int k : {a, a, b}) {
        KeyHoldPress(hold, m, k);
        KeyHoldRelease(hold, m, k);
    }
    // Frame by frame: A down, A up, A down again, then B, each for the
    // hold time, then nothing.
    const int h = kKeyHoldFrames;
    for (int f = 0; f < 4 * h + 1; ++f) {
        int phase = f / h;
        EXPECT_EQ(Down(m, a), phase == 0 || phase == 2) << "frame " << f;
        EXPECT_EQ(Down(m, b), phase == 3) << "frame " << f;
        Frames(1);
    }
    EXPECT_FALSE(KeyHoldBusy(hold));
}

TEST_F(KeyHoldTest, ReleaseAllEmptiesTheQueueAndLiftsEveryKey) {
    KeyHoldPress(hold, m, a);
    KeyHoldPress(hold, m, b);
    KeyHoldRelease(hold, m, a);
    KeyHoldPress(hold, m, a);
    ASSERT_TRUE(Down(m, a));
    ASSERT_TRUE(Down(m, b));
    KeyHoldReleaseAll(hold, m);
    EXPECT_FALSE(Down(m, a));
    EXPECT_FALSE(Down(m, b));
    EXPECT_FALSE(KeyHoldBusy(hold));
    Frames(10);
    EXPECT_FALSE(Down(m, a)) << "nothing queued comes back";
    // A key pressed outside the queue (the graphic keyboard) is not its own.
    int c = KeyIndexByName("C");
    KeyEvent(m, c, 0);
    KeyHoldReleaseAll(hold, m);
    EXPECT_TRUE(Down(m, c));
}

TEST_F(KeyHoldTest, AFullQueueDropsNewEventsNotOldOnes) {
    KeyHoldPress(hold, m, a);
    for (int n = 0; n < kKeyHoldQueueSize + 10; ++n) {
        KeyHoldRelease(hold, m, a);
        KeyHoldPress(hold, m, a);
    }
    EXPECT_TRUE(Down(m, a));
    for (int f = 0; f < 4 * kKeyHoldQueueSize && KeyHoldBusy(hold); ++f) {
        Frames(1);
        if (hold.count == 0 && Down(m, a)) KeyHoldRelease(hold, m, a);
    }
    EXPECT_FALSE(KeyHoldBusy(hold));
    EXPECT_FALSE(Down(m, a));
}

TEST(KeyChords, CharactersGiveTheKeysOfTheLegend) {
    struct Case {
        uint32_t codePoint;
        const char* key;
        bool shift, ctrl;
    };
    const Case cases[] = {
        {'a', "A", false, false}, {'Q', "Q", true, false},  {'z', "Z", false, false},
        {' ', "ESPACE", false, false}, {'1', "1", false, false}, {'!', "1", true, false},
        {'@', "0", true, false},  {0xE9, "2", false, true},  {0xE0, "0", false, true},
        {'*', "\u00D7", false, false}, {'/', "\u00F7", false, false}, {'}', "\u00F7", true, false},
        {'.', "..", false, false}, {'|', "..", true, false}, {'\\', ";", true, false},
        {0xA3, ";", false, true}, {'`', "=", true, false},
    };
    for (const Case& c : cases) {
        KeyChord chord{};
        ASSERT_TRUE(KeyChordFor(c.codePoint, chord)) << c.codePoint;
        EXPECT_STREQ(keyTable[chord.key].name, c.key) << c.codePoint;
        EXPECT_EQ(chord.shift, c.shift) << c.codePoint;
        EXPECT_EQ(chord.ctrl, c.ctrl) << c.codePoint;
    }
    for (uint32_t none : {0u, 0x0Du, 0x1Bu, 0x7Fu, 0xF1u /* ñ */, 0x20ACu /* € */}) {
        KeyChord chord{};
        EXPECT_FALSE(KeyChordFor(none, chord)) << none;
    }
}

// The firmware, run as the window runs it: pieces of 512 samples with the
// queue pumped between them, every tap released at once after its press.
class KeyHoldFirmware : public MachineTest {
protected:
    void SetUp() override {
        m.config.romChoice = 1;
        m.config.ramExtension = 0;
        m.config.cpuKHz = 4000;
        m.config.sdInterface = false;
        session.media.tapePath.clear();
        session.media.sdPath.clear();
        m.ramTop = RamTopFor(0);
        MachineMapMemory(m);
        host = HostInterface{};
        KeyMapSetDefaults(session.keyMap);
        ColdStart(session);
        for (int r = 0x80; r <= 0x87; ++r) m.portLatch[r] = 0xFF;
        KeyHoldReset(hold, m);
        Run(100);  // to the prompt
    }
    void Run(int pieces) {
        for (int p = 0; p < pieces; ++p) {
            RunFor(m, 512, RunSink{nullptr, nullptr, 0});
            KeyHoldPump(hold, m);
        }
    }
    void Tap(int key, bool shift = false, bool ctrl = false) {
        int shiftKey = KeyChordShiftKey(), ctrlKey = KeyChordCtrlKey();
        if (shift) KeyHoldPress(hold, m, shiftKey);
        if (ctrl) KeyHoldPress(hold, m, ctrlKey);
        KeyHoldPress(hold, m, key);
        KeyHoldRelease(hold, m, key);
        if (ctrl) KeyHoldRelease(hold, m, ctrlKey);
        if (shift) KeyHoldRelease(hold, m, shiftKey);
    }
    KeyHold hold;
};

TEST_F(KeyHoldFirmware, TapsShorterThanAFrameAllArrive) {
    const char* keys[] = {"P", "R", "I", "N", "T", "ESPACE", "2", "+", "2", "RET"};
    for (const char* k : keys) Tap(KeyIndexByName(k));
    Run(60);
    EXPECT_FALSE(KeyHoldBusy(hold));
    EXPECT_TRUE(ScreenShowsText(m.ef9345, "PRINT 2+2")) << ScreenText(m.ef9345);
    EXPECT_TRUE(ScreenShowsText(m.ef9345, " 4")) << ScreenText(m.ef9345);
    // None repeats: the line is typed once.
    std::string text = ScreenText(m.ef9345);
    EXPECT_EQ(text.find("PRINT 2+2"), text.rfind("PRINT 2+2")) << text;
    EXPECT_EQ(text.find("PP"), std::string::npos) << text;
}

TEST_F(KeyHoldFirmware, CharactersTypeThroughTheirChords) {
    // Lower-case letters are their keys alone: capitals on the VG5000.
    const std::u32string line = U"print \"!@#\u00e9\",2*3";
    for (char32_t c : line) {
        KeyChord chord{};
        ASSERT_TRUE(KeyChordFor(static_cast<uint32_t>(c), chord)) << static_cast<uint32_t>(c);
        Tap(chord.key, chord.shift, chord.ctrl);
    }
    Tap(KeyIndexByName("RET"));
    Run(120);
    EXPECT_TRUE(ScreenShowsText(m.ef9345, "PRINT \"!@#\u00e9\",2*3")) << ScreenText(m.ef9345);
    EXPECT_TRUE(ScreenShowsText(m.ef9345, "!@#\u00e9")) << ScreenText(m.ef9345);
}

}  // namespace
