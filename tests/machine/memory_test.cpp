// Memory map, ROM selection and patches, the two resets.
#include <utility>

#include "tests/support/rom_copy.h"
#include "tests/machine/machine_fixture.h"
#include "core/shell/cold_start.h"

using MachineMemory = MachineFixture;

// One setup and address to probe; writable says whether a byte written there must be read back.
struct MapCase {
    int ramExtension;
    bool sd;
    uint16_t address;
    bool writable;
};

// Each case rebuilds the map, writes one byte and then looks at it twice: through MemRead, as the
// CPU would, and directly in m.ram, where offset 0 is address 0x4000.
TEST_F(MachineMemory, MapPerConfiguration) {
    // Without the interface, RAM ends at 0x7FFF, 0xBFFF or 0xFFFF for extension 0, 1 or 2. With
    // it, addresses above that top are writable even at extension 0. No interface case falls in
    // 0xE000 to 0xEFFF, because the DOS ROM window there has its own test.
    const MapCase cases[] = {
        {0, false, 0x4000, true},  {0, false, 0x7FFF, true},  {0, false, 0x8000, false},
        {0, false, 0xBFFF, false}, {0, false, 0xC000, false}, {0, false, 0xFFFF, false},
        {1, false, 0x8000, true},  {1, false, 0xBFFF, true},  {1, false, 0xC000, false},
        {1, false, 0xE000, false}, {2, false, 0xC000, true},  {2, false, 0xE000, true},
        {2, false, 0xFFFF, true},  {0, true, 0x8000, true},   {0, true, 0xC000, true},
        {1, true, 0xC000, true},   {0, true, 0xDFFF, true},   {0, true, 0xF000, true},
        {0, true, 0xFFFF, true},   {2, true, 0x4000, true},
    };
    for (const MapCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "ext " << c.ramExtension << " sd " << c.sd << " address "
                                        << std::hex << c.address);
        m.config.ramExtension = c.ramExtension;
        m.config.sdInterface = c.sd;
        m.ramTop = RamTopFor(c.ramExtension);
        MachineMapMemory(m);
        std::memset(m.ram, 0x33, sizeof m.ram);  // bytes never mapped still hold 0x33
        MemWrite(m, c.address, 0x55);
        // An address off the map must read 0x00, not the 0x33 that lies in m.ram. With extension 0
        // and address 0x8000, ram[0x4000] keeps its 0x33 while MemRead gives 0, so neither reads
        // nor writes reach the array.
        EXPECT_EQ(MemRead(m, c.address), c.writable ? 0x55 : 0x00);
        EXPECT_EQ(m.ram[c.address - 0x4000], c.writable ? 0x55 : 0x33) << "no write behind the map";
    }
}

// The top is the last usable address, not the one after it, so the largest value still fits in 16
// bits.
TEST_F(MachineMemory, RamTopFollowsTheExtension) {
    EXPECT_EQ(RamTopFor(0), 0x7FFF);
    EXPECT_EQ(RamTopFor(1), 0xBFFF);
    EXPECT_EQ(RamTopFor(2), 0xFFFF);
}

TEST_F(MachineMemory, DosRomWindowWithTheSdInterface) {
    m.config.sdInterface = true;
    m.config.ramExtension = 1;
    m.ramTop = RamTopFor(1);
    MachineMapMemory(m);
    // RAM under the window starts at zero so that a write leaking through to it can be seen in the
    // loop.
    std::memset(m.ram, 0, sizeof m.ram);
    for (uint16_t a : {0xE000, 0xE800, 0xEFFF}) {
        uint8_t before = sdDosRom[a - 0xE000];
        EXPECT_EQ(MemRead(m, a), before);
        // The value differs from the ROM byte in every bit, so a write that got through could not
        // pass for the original.
        MemWrite(m, a, static_cast<uint8_t>(before ^ 0xFF));
        EXPECT_EQ(MemRead(m, a), before);
        EXPECT_EQ(sdDosRom[a - 0xE000], before);
        EXPECT_EQ(m.ram[a - 0x4000], 0) << "the write is dropped, not stored behind the window";
    }
    // Switching the interface off changes the map at once.
    m.config.sdInterface = false;
    MachineMapMemory(m);
    // Extension 1 ends at 0xBFFF, so without the interface both 0xE000 and 0xC000 are off the map:
    // they read 0 and drop writes.
    EXPECT_EQ(MemRead(m, 0xE000), 0);
    MemWrite(m, 0xC000, 1);
    EXPECT_EQ(MemRead(m, 0xC000), 0);
}

TEST_F(MachineMemory, WriteFloorGuardsTheRom) {
    LoadRom(m, session.media.externalRom);
    uint8_t original = m.rom[0x1000];
    uint8_t top = m.rom[0x3FFF];
    // XOR with a non-zero constant gives a value that differs from the byte there, whatever the
    // ROM holds.
    MemWrite(m, 0x1000, static_cast<uint8_t>(original ^ 0x5A));
    EXPECT_EQ(MemRead(m, 0x1000), original);
    MemWrite(m, 0x3FFF, static_cast<uint8_t>(top ^ 0x12));
    EXPECT_EQ(MemRead(m, 0x3FFF), top);

    // Lowering the floor to 0 opens the ROM area to writes, once the map has been rebuilt.
    m.writeFloor = 0;
    MachineMapMemory(m);
    MemWrite(m, 0x1000, static_cast<uint8_t>(original ^ 0x5A));
    EXPECT_EQ(MemRead(m, 0x1000), original ^ 0x5A);
    EXPECT_EQ(basicRom11[0x1000], original) << "the machine's copy is written, not the built-in image";
    m.writeFloor = 0x4000;
    MachineMapMemory(m);

    // A ColdStart takes a fresh copy, patches included.
    uint8_t trap = m.rom[0x3AA9];
    m.writeFloor = 0;
    MachineMapMemory(m);
    MemWrite(m, 0x3AA9, 0x00);
    m.writeFloor = 0x4000;
    // At this point 0x1000 and the trap byte at 0x3AA9 both hold altered values. The cold start
    // has to bring back the first from the built-in image and plant the second again, since 0xED
    // is a patch byte.
    ColdStart(session);
    EXPECT_EQ(MemRead(m, 0x1000), original);
    EXPECT_EQ(MemRead(m, 0x3AA9), 0xED);
    EXPECT_EQ(trap, 0xED);
}

TEST_F(MachineMemory, BuiltinRomsCarryThePatches) {
    for (int choice : {0, 1}) {
        SCOPED_TRACE(choice);
        m.config.romChoice = choice;
        LoadRom(m, session.media.externalRom);
        EXPECT_TRUE(RomIsCopyOf(m, choice == 0 ? basicRom10 : basicRom11));
        const RomPatches& p = m.romPatches;
        EXPECT_EQ(p.tapeWriteTrap, 0x3AA9);
        EXPECT_EQ(p.tapeStartTrap, 0x3AF3);
        EXPECT_EQ(p.tapeReadTrap, 0x3B48);
        EXPECT_EQ(p.jumpPatch, 0x1E00);
        EXPECT_EQ(p.retPatch, 0x3A81);
        // Each tape trap takes two bytes, 0xED then 0xFE, at the address recorded in romPatches.
        for (uint16_t a : {0x3AA9, 0x3AF3, 0x3B48}) {
            EXPECT_EQ(MemRead(m, a), 0xED);
            EXPECT_EQ(MemRead(m, static_cast<uint16_t>(a + 1)), 0xFE);
        }
        // The jump patch is also two bytes, in Z80 code XOR A and RRA; the ret patch is the single
        // byte of a RET.
        EXPECT_EQ(MemRead(m, 0x1E00), 0xAF);
        EXPECT_EQ(MemRead(m, 0x1E01), 0x1F);
        EXPECT_EQ(MemRead(m, 0x3A81), 0xC9);
    }
}

// The external ROM file: 16,384 image bytes, then five big-endian
// addresses (read, write, start, jump, ret), then anything.
static std::vector<uint8_t> RomFile(size_t length, const uint16_t addresses[5]) {
    // The file is built at its full 20,000 bytes and cut to length at the end, so a shorter file
    // is an exact prefix of a longer one.
    std::vector<uint8_t> bytes(20000);
    // The pattern steps by 7, so neighbouring bytes differ (3, 10, 17, ...) and an image loaded at
    // the wrong offset does not match.
    for (size_t k = 0; k < kRomSize; ++k) bytes[k] = static_cast<uint8_t>(k * 7 + 3);
    for (int n = 0; n < 5; ++n) {
        bytes[kRomSize + 2 * n] = static_cast<uint8_t>(addresses[n] >> 8);
        bytes[kRomSize + 2 * n + 1] = static_cast<uint8_t>(addresses[n]);
    }
    for (size_t k = kRomSize + 10; k < bytes.size(); ++k) bytes[k] = 0xEE;
    bytes.resize(length);
    return bytes;
}

TEST_F(MachineMemory, ExternalRomOfAnyLength) {
    const uint16_t addresses[5] = {0x0100, 0x0200, 0x0300, 0x0400, 0x0500};  // read, write, start, jump, ret
    // The lengths sit around the edges: 16383 is one byte short of an image, 16385 holds half an
    // address, 16386 one whole address and 16394 all five.
    for (size_t length : {size_t{0}, size_t{1}, size_t{16383}, size_t{16384}, size_t{16385}, size_t{16386},
                          size_t{16394}, size_t{20000}}) {
        SCOPED_TRACE(testing::Message() << "length " << length);
        // The filler marks the image bytes that a short file does not reach.
        std::memset(session.media.externalRom.image, 0xA5, sizeof session.media.externalRom.image);
        std::vector<uint8_t> file = RomFile(length, addresses);
        TempDir::Write(dir.File("korvex.rom"), file);
        m.config.romChoice = 2;
        const std::string note = ReadExternalRom(session.media);
        LoadRom(m, session.media.externalRom);
        ASSERT_EQ(m.rom, m.romImage);
        if (length < static_cast<size_t>(kRomSize))
            EXPECT_EQ(note, "korvex.rom: " + std::to_string(length) + " bytes, less than the 16384 of a ROM");
        else
            EXPECT_EQ(note, "");
        // Only whole addresses count: 16385 gives 1 / 2 = 0, 16386 gives 1, and 20000 gives 1808,
        // capped at 5. The test on length comes first because the unsigned subtraction would wrap
        // for a short file.
        int complete = length > kRomSize ? static_cast<int>(std::min<size_t>(5, (length - kRomSize) / 2)) : 0;
        const RomPatches& p = m.romPatches;
        // Listed in the order of the file, read before write, so that index n matches
        // addresses[n].
        const uint16_t got[5] = {p.tapeReadTrap, p.tapeWriteTrap, p.tapeStartTrap, p.jumpPatch, p.retPatch};
        for (int n = 0; n < 5; ++n) EXPECT_EQ(got[n], n < complete ? addresses[n] : 0) << "address " << n;
        // Image: the file's bytes where it had them, the old contents after,
        // the patch bytes on top.
        for (int a = 0; a < kRomSize; ++a) {
            uint8_t expected = static_cast<size_t>(a) < length ? file[a] : 0xA5;
            // A patch is expected only when its address was complete in the file; otherwise the
            // image byte stays as loaded.
            if (complete >= 1 && (a == 0x0100 || a == 0x0101)) expected = a == 0x0100 ? 0xED : 0xFE;
            if (complete >= 2 && (a == 0x0200 || a == 0x0201)) expected = a == 0x0200 ? 0xED : 0xFE;
            if (complete >= 3 && (a == 0x0300 || a == 0x0301)) expected = a == 0x0300 ? 0xED : 0xFE;
            if (complete >= 4 && (a == 0x0400 || a == 0x0401)) expected = a == 0x0400 ? 0xAF : 0x1F;
            if (complete >= 5 && a == 0x0500) expected = 0xC9;
            ASSERT_EQ(m.romImage[a], expected) << "byte " << a;
        }
    }
}

TEST_F(MachineMemory, MissingRomFileKeepsThePreviousImage) {
    std::memset(session.media.externalRom.image, 0x3C, sizeof session.media.externalRom.image);
    m.config.romChoice = 2;
    EXPECT_NE(ReadExternalRom(session.media), "") << "no korvex.rom here: said";
    LoadRom(m, session.media.externalRom);
    EXPECT_EQ(m.rom, m.romImage);
    // The address is 0 and the loop below still finds 0x3C at byte 0, so an address of 0 plants no
    // trap.
    EXPECT_EQ(m.romPatches.tapeReadTrap, 0);
    for (int a = 0; a < kRomSize; ++a) ASSERT_EQ(m.romImage[a], 0x3C) << a;
}

TEST_F(MachineMemory, PatchAddressesAtTheTopStayInsideTheImage) {
    // A trap at 0x3FFF would need a byte at 0x4000, which is not ROM; an
    // address beyond the ROM writes nothing.
    const uint16_t addresses[5] = {0x3FFF, 0xFFFF, 0x8000, 0x4000, 0xC000};
    TempDir::Write(dir.File("korvex.rom"), RomFile(16394, addresses));
    // RAM begins where the ROM ends, so zeroed RAM shows a patch byte written past the image, such
    // as the second trap byte for 0x3FFF.
    std::memset(m.ram, 0, sizeof m.ram);
    m.config.romChoice = 2;
    ReadExternalRom(session.media);
    LoadRom(m, session.media.externalRom);
    EXPECT_EQ(m.romImage[0x3FFF], 0xED);
    for (int k = 0; k < kRamSize; ++k) ASSERT_EQ(m.ram[k], 0) << "RAM byte " << k;
}

TEST_F(MachineMemory, ClearRamCopiesTheDosRomWithTheInterface) {
    for (bool sd : {false, true}) {
        m.config.sdInterface = sd;
        MachineMapMemory(m);
        std::memset(m.ram, 0x77, sizeof m.ram);
        ClearRam(m);
        // The counter is an int because a 16-bit one would wrap from 0xFFFF to 0 and the loop
        // would not end.
        for (int a = 0x4000; a <= 0xFFFF; ++a) {
            uint8_t expected = sd && a >= 0xE000 && a < 0xF000 ? sdDosRom[a - 0xE000] : 0;
            ASSERT_EQ(m.ram[a - 0x4000], expected) << "sd " << sd << " address " << a;
        }
    }
}

TEST_F(MachineMemory, InitProgramRestartsAt0033AndTouchesNothingElse) {
    Z80Reset(m.cpu);
    m.cpu.sp = 0x6000;
    m.cpu.iff = kIffIff1 | kIffIff2 | kIffMode1;
    m.cpu.af = 0x1234;
    m.cpu.pc = 0x4567;
    m.ram[0x100] = 0x99;
    // Everything InitProgram must reset gets a value other than its reset value first, or the
    // checks below would prove nothing.
    m.frameCounter = 5; m.lineCounter = 6; m.lineIndex = 7; m.blinkCounter = 8;
    m.soundLevel = 1;
    m.portLatch[7] = 0x00; m.portLatch[8] = 0x00; m.portLatch[0x83] = 0x00;
    // Latch 0x8F lies outside the rows 0x80 to 0x87 that are set to 0xFF, so its value must
    // survive.
    m.portLatch[0x8F] = 0x21;
    m.ef9345.reg[1] = 0x42;
    InitProgram(m);
    EXPECT_EQ(m.cpu.pc, 0x0033);
    EXPECT_EQ(m.cpu.sp, 0x6000);
    EXPECT_EQ(m.cpu.iff, kIffIff1 | kIffIff2 | kIffMode1);
    EXPECT_EQ(m.cpu.af, 0x1234);
    EXPECT_EQ(m.ram[0x100], 0x99);
    EXPECT_EQ(m.ef9345.reg[1], 0x42);
    EXPECT_EQ(m.frameCounter, 0);
    EXPECT_EQ(m.lineCounter, 0);
    EXPECT_EQ(m.lineIndex, 0);
    EXPECT_EQ(m.blinkCounter, 0);
    EXPECT_EQ(m.soundLevel, 0);
    EXPECT_EQ(m.portLatch[7], 0xFF);
    EXPECT_EQ(m.portLatch[8], 0xFF);
    for (int row = 0x80; row <= 0x87; ++row) EXPECT_EQ(m.portLatch[row], 0xFF) << row;
    EXPECT_EQ(m.portLatch[0x8F], 0x21);
}

// The hook is a plain function that ignores its context, so the events go to a file-level list;
// each test clears it before the part it checks.
static std::vector<bool> pauseEvents;
static void RecordPause(void*, bool paused) { pauseEvents.push_back(paused); }

TEST_F(MachineMemory, ColdStartResetsTheWholeMachine) {
    for (int kHz : {400, 4000, 8000, 40000}) {
        SCOPED_TRACE(kHz);
        m.config.cpuKHz = kHz;
        m.config.sdInterface = true;
        MachineMapMemory(m);
        std::memset(m.ram, 0x77, sizeof m.ram);
        m.cpu.sp = 0x1234; m.cpu.iff = kIffIff1; m.cpu.halted = 1; m.cpu.af = 0xFFFF;
        m.frameCounter = 99;
        pauseEvents.clear();
        host.pauseChanged = RecordPause;
        session.pause.paused = false;
        ColdStart(session);
        EXPECT_EQ(m.cpu.pc, 0x0000) << "pc is 0 although InitProgram ran";
        EXPECT_EQ(m.cpu.sp, 0xF000);
        EXPECT_EQ(m.cpu.iff, 0);
        EXPECT_EQ(m.cpu.halted, 0);
        EXPECT_EQ(m.cpu.af, 0);
        EXPECT_EQ(m.framePeriod, kHz * 20);
        EXPECT_EQ(m.blinkPeriod, kHz * 500);
        EXPECT_EQ(m.linePeriod, kHz * 20 / 31);
        EXPECT_EQ(m.frameCounter, 0);
        EXPECT_EQ(m.ram[0], 0);
        EXPECT_EQ(m.ram[0xE000 - 0x4000], sdDosRom[0]);
        EXPECT_TRUE(RomIsCopyOf(m, basicRom11));
        EXPECT_FALSE(session.pause.paused) << "pause state restored";
        // The cold start pauses the machine while it works and then restores the earlier state,
        // and the front end hears of both.
        EXPECT_EQ(pauseEvents, (std::vector<bool>{true, false}));
    }
    // The last pass ran at 40,000 kHz: 800,000 / 31, rounded down.
    EXPECT_EQ(m.linePeriod, 25806);
}

TEST_F(MachineMemory, ColdStartKeepsAPause) {
    // Starting from a pause tells restoring the old state apart from simply clearing it, which the
    // test above cannot do.
    session.pause.paused = true;
    ColdStart(session);
    EXPECT_TRUE(session.pause.paused);
    session.pause.paused = false;
}

TEST(FrontEndPause, TheDebuggersLockHoldsThePauseAndGivesBackTheOneOfBefore) {
    // Locked from running and from paused: the lock pauses, pause requests
    // do nothing while it holds, and the unlock gives back what was before;
    // the front end hears of each change.
    for (bool before : {false, true}) {
        SCOPED_TRACE(before);
        Pause pause;
        HostInterface host;
        host.pauseChanged = RecordPause;
        SetPause(pause, host, before);
        // Cleared after the starting state is set, so that only the events from the lock onwards
        // are compared.
        pauseEvents.clear();
        PauseLock(pause, host);
        EXPECT_TRUE(pause.paused);
        EXPECT_TRUE(pause.locked);
        // Had this call saved the current state, the unlock would give back true even when the
        // machine was running before.
        PauseLock(pause, host);  // a second lock keeps the first one's pause
        SetPause(pause, host, false);
        EXPECT_TRUE(pause.paused) << "pause requests are ignored while locked";
        PauseUnlock(pause, host);
        EXPECT_FALSE(pause.locked);
        EXPECT_EQ(pause.paused, before);
        // Two events in all: the second lock and the ignored request report nothing. When it was
        // paused before, the list is true, true, so the hook is called even though the value stays
        // the same.
        EXPECT_EQ(pauseEvents, (std::vector<bool>{true, before}));
        PauseUnlock(pause, host);  // not locked: nothing
        EXPECT_EQ(pause.paused, before);
        SetPause(pause, host, !before);
        EXPECT_EQ(pause.paused, !before) << "unlocked: requests count again";
    }
}

TEST_F(MachineMemory, ExternalRomWithoutTrailerPlantsNoTrap) {
    std::vector<uint8_t> image(kRomSize, 0x00);  // NOPs everywhere
    TempDir::Write(dir.File("korvex.rom"), image);
    m.config.romChoice = 2;
    ColdStart(session);
    for (int a = 0; a < kRomSize; ++a) ASSERT_EQ(m.rom[a], 0) << a;
    // Running through the old trap addresses reaches nothing but NOPs.
    m.cpu.pc = 0x3AA0;
    // A budget of 1 cycle runs one instruction, and a NOP takes 4, so 1 - 4 leaves -3. The 256
    // steps from 0x3AA0 pass 0x3AA9, 0x3AF3 and 0x3B48, the trap addresses of the built-in ROMs.
    for (int k = 0; k < 0x100; ++k) EXPECT_EQ(Z80Execute(m.cpu, m.bus, 1), -3);
}
