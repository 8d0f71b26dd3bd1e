// Keyboard matrix, DELTA's NMI, joystick bits, the key table and key names.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "core/keyboard/key_events.h"
#include "core/keyboard/key_map.h"
#include "core/keyboard/key_names.h"
#include "core/keyboard/key_table.h"
#include "core/machine/machine.h"
#include "core/z80/z80.h"
#include "tests/support/machine_record.h"

namespace {

// Latch bits are active low: 0 is a key down, 0xFF a port with nothing pressed. SetUp zeroes the
// whole array and then releases only the ten keyboard and joystick ports, so each test starts with
// no key down and the default map.
class KeyMatrix : public MachineTest {
protected:
    void SetUp() override {
        std::memset(m.portLatch, 0, sizeof m.portLatch);
        // Released state without reading any key map file.
        m.portLatch[7] = m.portLatch[8] = 0xFF;
        for (int r = 0x80; r <= 0x87; ++r) m.portLatch[r] = 0xFF;
        KeyMapSetDefaults(session.keyMap);
    }
    // A reset CPU over 16 KB of RAM from 4000h.
    void MapRam() {
        Z80Reset(m.cpu);
        m.ramTop = 0x7FFF;
        m.config.sdInterface = false;
        m.writeFloor = 0x4000;
        MachineMapMemory(m);
    }
};

// The last argument of PcKeyEvent is 0 for a press and 1 for a release. The expected value is 0xFF
// with the key's bit cleared, so row 5 bit 1 reads 0xFD. Only the low nine bits of the key data
// count: 0xC04C is handled as 0x04C.
TEST_F(KeyMatrix, PressClearsOneBitOnItsPortAndReleaseRestoresIt) {
    struct Case {
        uint32_t keyData;
        uint16_t port;
        uint8_t pressed;
        const char* what;
    } cases[] = {
        {0x02A, 0x80, 0xFB, "left Shift: row 0 bit 2"},
        {0x036, 0x80, 0xFB, "right Shift: same position"},
        {0x01D, 0x80, 0xBF, "left Ctrl: row 0 bit 6"},
        {0x147, 0x80, 0xFE, "Home is LIST: row 0 bit 0"},
        {0x010, 0x81, 0x7F, "A: row 1 bit 7"},
        {0x01C, 0x81, 0xDF, "main Enter is RET: row 1 bit 5"},
        {0x002, 0x82, 0xDF, "1: row 2 bit 5"},
        {0x01F, 0x83, 0xFE, "S: row 3 bit 0"},
        {0x00B, 0x85, 0xFD, "0: row 5 bit 1"},
        {0x14F, 0x86, 0xBF, "End is PRT: row 6 bit 6"},
        {0x027, 0x87, 0x7F, "M: row 7 bit 7"},
        {0x04C, 0x07, 0xFE, "keypad 5: joystick 0 up"},
        {0x04C, 0x01, 0xFE, "keypad 5 seen on port 1 too"},
        {0x11C, 0x07, 0xEF, "keypad Enter: joystick 0 first button"},
        {0x04F, 0x07, 0xF7, "keypad 1: joystick 0 left"},
        {0x135, 0x08, 0xFE, "keypad /: joystick 1 up"},
        {0x135, 0x00, 0xFE, "keypad / seen on port 0 too"},
        {0x04E, 0x08, 0xEF, "keypad +: joystick 1 first button"},
        {0x049, 0x08, 0xFD, "keypad 9: joystick 1 right"},
        {0xC04C, 0x07, 0xFE, "bits above the extended flag are ignored"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PcKeyEvent(m, session.keyMap, c.keyData, 0);
        EXPECT_EQ(PortIn(m, c.port), c.pressed);
        PcKeyEvent(m, session.keyMap, c.keyData, 1);
        EXPECT_EQ(PortIn(m, c.port), 0xFF);
    }
}

// Both Enter keys have scan code 1Ch and differ only in bit 8. Main Enter goes up before the
// keypad one goes down, so each port shows the effect of one key alone.
TEST_F(KeyMatrix, ExtendedFlagSeparatesKeysWithTheSameScanCode) {
    PcKeyEvent(m, session.keyMap, 0x01C, 0);  // main Enter: RET
    EXPECT_EQ(PortIn(m, 0x81), 0xDF);
    EXPECT_EQ(PortIn(m, 0x07), 0xFF);
    PcKeyEvent(m, session.keyMap, 0x01C, 1);
    PcKeyEvent(m, session.keyMap, 0x11C, 0);  // keypad Enter: fire
    EXPECT_EQ(PortIn(m, 0x81), 0xFF);
    EXPECT_EQ(PortIn(m, 0x07), 0xEF);
}

// The matrix keeps one bit per position and no count of the keys holding it, so the first release
// sets the bit again.
TEST_F(KeyMatrix, SharedShiftPositionIsReleasedByEitherKey) {
    PcKeyEvent(m, session.keyMap, 0x02A, 0);
    PcKeyEvent(m, session.keyMap, 0x036, 0);
    EXPECT_EQ(PortIn(m, 0x80), 0xFB);
    PcKeyEvent(m, session.keyMap, 0x036, 1);  // left Shift still held, but presses are not counted
    EXPECT_EQ(PortIn(m, 0x80), 0xFF);
}

TEST_F(KeyMatrix, SeveralKeysDownAtOnceCombineOnARow) {
    PcKeyEvent(m, session.keyMap, 0x02A, 0);  // row 0 bit 2
    PcKeyEvent(m, session.keyMap, 0x01D, 0);  // row 0 bit 6
    PcKeyEvent(m, session.keyMap, 0x010, 0);  // row 1 bit 7
    // Each press clears its own bit and leaves the rest of the row: 0xFB and 0xBF combine to 0xBB.
    // Releasing Shift then sets bit 2 again and leaves 0xBF.
    EXPECT_EQ(PortIn(m, 0x80), 0xBB);
    EXPECT_EQ(PortIn(m, 0x81), 0x7F);
    PcKeyEvent(m, session.keyMap, 0x02A, 1);
    EXPECT_EQ(PortIn(m, 0x80), 0xBF);
}

// Indexes 68 and 74 are bit 5 of the two joysticks, so a code 0 taken as a match would show as
// 0xDF on latch 7 or 8. Code 0x200 is the same trap, as its low nine bits are 0.
TEST_F(KeyMatrix, UnmappedCodesAndCodeZeroChangeNothing) {
    // Indexes 68 and 74 hold 0 by default: code 0 must not reach them.
    for (uint32_t code : {0x000u, 0x200u, 0x058u, 0x1FFu}) {
        PcKeyEvent(m, session.keyMap, code, 0);
        EXPECT_EQ(m.portLatch[7], 0xFF) << code;
        EXPECT_EQ(m.portLatch[8], 0xFF) << code;
        for (int r = 0x80; r <= 0x87; ++r) EXPECT_EQ(m.portLatch[r], 0xFF) << code;
    }
}

// One PC key moves one VG5000 key: the search ends at the first match, so the Shift row stays
// untouched.
TEST_F(KeyMatrix, LowestIndexWinsWhenAPcKeyIsMappedTwice) {
    session.keyMap.pcKey[22] = 0x02A;  // "A" also on left Shift; 22 < 58
    PcKeyEvent(m, session.keyMap, 0x02A, 0);
    EXPECT_EQ(PortIn(m, 0x81), 0x7F);
    EXPECT_EQ(PortIn(m, 0x80), 0xFF);
}

TEST_F(KeyMatrix, JoystickKeysDriveTheirBitAndSecondButtonOnlyThroughKeys) {
    // Indexes 63 to 68 are bits 0 to 5 of joystick 0 on latch 7, and 69 to 74 the same bits of
    // joystick 1 on latch 8. Index 72, for example, is bit 3 of joystick 1 and leaves 0xF7. The
    // other joystick's latch must not move.
    for (int index = 63; index < 75; ++index) {
        int joystick = index < 69 ? 0 : 1;
        int bit = index - (joystick ? 69 : 63);
        KeyEvent(m, index, 0);
        EXPECT_EQ(m.portLatch[7 + joystick], static_cast<uint8_t>(~(1u << bit))) << index;
        EXPECT_EQ(m.portLatch[8 - joystick], 0xFF) << index;
        KeyEvent(m, index, 1);
        EXPECT_EQ(m.portLatch[7 + joystick], 0xFF) << index;
    }
    // SetJoystickFire drives bit 4, the first button; bit 5 is reached through KeyEvent alone.
    SetJoystickFire(m, 1, true);
    EXPECT_EQ(PortIn(m, 0x00), 0xEF);
    SetJoystickFire(m, 1, false);
    EXPECT_EQ(PortIn(m, 0x00), 0xFF);
}

TEST_F(KeyMatrix, OutOfRangeIndexesAreIgnored) {
    // The whole array is compared, so a stray write to any port would be caught, not just one to
    // the keyboard rows. Index 75 is the first one past the table.
    uint8_t before[256];
    std::memcpy(before, m.portLatch, sizeof before);
    for (int index : {-1, 75, 1000}) KeyEvent(m, index, 0);
    EXPECT_EQ(std::memcmp(before, m.portLatch, sizeof before), 0);
}

TEST_F(KeyMatrix, DeltaRaisesOneNmiPerPressAndNothingOnRelease) {
    MapRam();
    // The NMI is taken inside the key event, with no CPU run in between: 1234h is pushed high byte
    // first, to 4FFFh and then 4FFEh, and execution moves to 0066h.
    m.cpu.pc = 0x1234;
    m.cpu.sp = 0x5000;
    m.cpu.iff = 0;  // maskable interrupts off: an NMI is taken regardless
    PcKeyEvent(m, session.keyMap, 0x00E, 0);
    EXPECT_EQ(m.cpu.pc, 0x0066);
    EXPECT_EQ(m.cpu.sp, 0x4FFE);
    EXPECT_EQ(MemRead(m, 0x4FFE), 0x34);
    EXPECT_EQ(MemRead(m, 0x4FFF), 0x12);
    PcKeyEvent(m, session.keyMap, 0x00E, 1);
    EXPECT_EQ(m.cpu.pc, 0x0066);
    EXPECT_EQ(m.cpu.sp, 0x4FFE);
    for (int r = 0x80; r <= 0x87; ++r) EXPECT_EQ(m.portLatch[r], 0xFF);
    // A second press nests a second NMI, which pushes two more bytes.
    PcKeyEvent(m, session.keyMap, 0x00E, 0);
    EXPECT_EQ(m.cpu.sp, 0x4FFC);
}

// The key comes between two calls of the CPU; when the last one ended
// between two prefixes, the NMI waits for the end of that instruction and is
// taken by the next call, its cost counted in the machine's time.
TEST_F(KeyMatrix, DeltaBetweenPrefixesIsTakenAtTheInstructionsEnd) {
    MapRam();
    const uint8_t code[] = {0xDD, 0xDD, 0x21, 0x34, 0x12};  // DD DD LD IX,1234h
    for (int k = 0; k < 5; ++k) MemWrite(m, static_cast<uint16_t>(0x4000 + k), code[k]);
    m.cpu.pc = 0x4000;
    m.cpu.sp = 0x5000;
    // A budget of one cycle still runs one whole step, here the first DD alone at 4 cycles, which
    // leaves the CPU between the two prefixes.
    EXPECT_EQ(RunCycles(m, 1), 4);
    ASSERT_EQ(m.cpu.pc, 0x4001);
    PcKeyEvent(m, session.keyMap, 0x00E, 0);
    // The release comes before the NMI has been taken and must not cancel it.
    PcKeyEvent(m, session.keyMap, 0x00E, 1);
    EXPECT_EQ(m.cpu.pc, 0x4001);
    EXPECT_EQ(m.cpu.sp, 0x5000);
    // 14 cycles for LD IX with its remaining prefix, then 11 for accepting the NMI. The return
    // address is 4005h, just after the five bytes of code.
    EXPECT_EQ(RunCycles(m, 1), 14 + 11);
    EXPECT_EQ(m.cpu.ix, 0x1234);
    EXPECT_EQ(m.cpu.pc, 0x0066);
    EXPECT_EQ(m.cpu.sp, 0x4FFE);
    EXPECT_EQ(MemRead(m, 0x4FFE), 0x05);
    EXPECT_EQ(MemRead(m, 0x4FFF), 0x40);
}

TEST(KeyTable, MatrixCodesCoverTheMatrixOnceExceptTheSharedShift) {
    std::set<int> used;
    for (int i = 0; i < kMatrixKeyCount; ++i) {
        uint8_t code = keyTable[i].matrixCode;
        // DELTA has no place in the matrix, since it works through the NMI; 0xFF marks that and
        // must not be checked as a row and bit.
        if (i == kKeyDelta) {
            EXPECT_EQ(code, 0xFF);
            continue;
        }
        EXPECT_EQ(code & 0x88, 0) << "row 0-7 in bits 4-6, bit 0-7 in bits 0-2: " << keyTable[i].name;
        bool fresh = used.insert(code).second;
        EXPECT_TRUE(fresh || code == 0x02) << keyTable[i].name;
    }
    // 64 positions, 62 distinct keys on them (the two shifts share one).
    EXPECT_EQ(used.size(), 61u);
    // Row 0 bit 1, row 1 bit 4 and row 5 bit 0 have no key, which leaves 61 of the 64 positions.
    for (int unused : {0x01, 0x14, 0x50}) EXPECT_EQ(used.count(unused), 0u) << unused;
    EXPECT_EQ(keyTable[58].matrixCode, keyTable[60].matrixCode);
    // Joystick codes run from 0x80 to 0x8B; bit 7 keeps them apart from the matrix codes, which
    // have it clear.
    for (int i = kKeyFirstJoystick; i < kKeyCount; ++i) EXPECT_EQ(keyTable[i].matrixCode, 0x80 + i - 63);
}

// Two entries with the same default would leave the higher index unreachable, because the lowest
// one wins. Only the second joystick buttons, 68 and 74, may have no PC key.
TEST(KeyTable, DefaultPcKeysAreDistinctAndNamed) {
    std::set<int32_t> seen;
    for (int i = 0; i < kKeyCount; ++i) {
        int32_t code = keyTable[i].defaultPcKey;
        if (code == 0) {
            EXPECT_TRUE(i == 68 || i == 74) << keyTable[i].name;
            continue;
        }
        EXPECT_TRUE(seen.insert(code).second) << keyTable[i].name;
        EXPECT_NE(KeyName(code), nullptr) << keyTable[i].name;
    }
}

TEST(KeyNames, ReadableNamesForBaseAndExtendedCodes) {
    struct Case {
        int32_t code;
        const char* name;
    } cases[] = {
        {0x01D, "Left Ctrl"}, {0x11D, "Right Ctrl"}, {0x01C, "Enter"},   {0x11C, "Keypad Enter"},
        {0x03F, "F5"},        {0x058, "F12"},        {0x04C, "Keypad 5"}, {0x14B, "Left"},
        {0x04B, "Keypad 4"},  {0x135, "Keypad /"},   {0x035, "/"},       {0x039, "Space"},
        {0x056, "102nd Key"}, {0x153, "Delete"},     {0x053, "Keypad ."},
    };
    for (const Case& c : cases) {
        ASSERT_NE(KeyName(c.code), nullptr) << c.code;
        EXPECT_STREQ(KeyName(c.code), c.name);
    }
    // Codes without a key give a null pointer, so a caller has to test the result before using it
    // as text.
    for (int32_t code : {0, -1, 0x055, 0x059, 0x100, 0x101, 0x1FF, 0x200}) EXPECT_EQ(KeyName(code), nullptr) << code;
}

TEST(KeyNames, NoTwoCodesShareAName) {
    // Holding std::string makes the set compare the text; with plain pointers, two equal names
    // stored apart would pass.
    std::set<std::string> names;
    for (int32_t code = 1; code < 0x200; ++code) {
        if (const char* n = KeyName(code)) {
            EXPECT_TRUE(names.insert(n).second) << n;
        }
    }
}

}  // namespace
