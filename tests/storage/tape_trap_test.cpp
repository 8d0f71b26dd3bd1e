// Tape traps: registers after each trap, end of tape, protection, writing,
// capacity, real-speed stall and refresh cadence.
#include <cstring>
#include <string>
#include <vector>

#include "core/z80/z80.h"

#include "tests/storage/tape_fixture.h"

namespace {

using TapeTraps = TapeTest;

TEST_F(TapeTraps, RegistersAfterEachTrapWithAndWithoutATape) {
    struct Case {
        bool tape;
        bool audible;
        uint16_t trap;
        uint16_t af;
        uint16_t wantAf;
        uint16_t wantPc;  // 0: trap address + 2, i.e. PC untouched
        const char* what;
    } cases[] = {
        {false, false, 0x3AF3, 0x5AFF, 0x0000, 0x3B47, "start of read without tape: success at once"},
        {true, false, 0x3AF3, 0x5AFF, 0x0000, 0x3B47, "start of read with a tape"},
        {false, false, 0x3B48, 0x5AFF, 0x5AFF, 0, "read without tape: ROM goes on"},
        {true, false, 0x3B48, 0x5AFF, 0x9100, 0x3B8D, "read: A = byte, flags clear"},
        {false, false, 0x3AA9, 0x77C3, 0x77C3, 0, "write without tape: ROM goes on"},
        {true, false, 0x3AA9, 0x77C3, 0x77C3, 0x3ACF, "write, silent: returns at once"},
        {true, true, 0x3AA9, 0x77C3, 0x77C3, 0, "write, audible: the ROM's signal loop runs"},
        {true, false, 0x3000, 0x1234, 0x1234, 0, "no trap at this address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TapeUnload(m, session.media, host);
        if (c.tape) Load({0x91, 0x92});
        m.config.tapeWriteProtect = false;
        m.config.tapeAudible = c.audible;
        Z80State s = Trap(c.trap, c.af);
        EXPECT_EQ(s.af, c.wantAf);
        EXPECT_EQ(s.pc, c.wantPc ? c.wantPc : c.trap + 2);
    }
    EXPECT_TRUE(tapeRecorder.warnings.empty());
}

TEST_F(TapeTraps, AZeroTrapAddressNeverMatches) {
    Load({0x42});
    m.romPatches = RomPatches{0, 0, 0, 0, 0};
    // Zero means that a trap is not in use. A bare comparison of PC with trap + 2 would match
    // here, take the byte 0x42 and move the position to 1.
    Z80State s = Trap(0);  // PC 2 would equal 0 + 2
    EXPECT_EQ(s.pc, 2);
    EXPECT_EQ(s.af, 0x5A5A);
    EXPECT_EQ(m.tapeDeck.position, 0);
}

TEST_F(TapeTraps, TrapAddressesComeFromTheRomPatches) {
    Load({0x42});
    // The second value is the start trap and the third the read trap, as the two continuation
    // addresses below show.
    m.romPatches = RomPatches{0x1000, 0x2000, 0x3000, 0, 0};
    Z80State s = Trap(0x3000);
    EXPECT_EQ(s.af, 0x4200);
    EXPECT_EQ(s.pc, 0x3B8D);  // continuation addresses are fixed
    s = Trap(0x2000);
    EXPECT_EQ(s.pc, 0x3B47);
    s = Trap(0x3B48);  // the built-in address is not a trap now
    EXPECT_EQ(s.pc, 0x3B4A);
}

TEST_F(TapeTraps, ReadingPastTheEndWarnsOnceUntilWoundBack) {
    Load({1, 2, 3});
    for (uint8_t want : {1, 2, 3}) EXPECT_EQ(Read().af >> 8, want);
    EXPECT_TRUE(tapeRecorder.warnings.empty());
    for (int extra = 0; extra < 3; ++extra) {
        Z80State s = Read();
        EXPECT_EQ(s.pc, 0x3B4A) << "no byte: the ROM routine goes on";
        EXPECT_EQ(s.af, 0x5A5A);
    }
    EXPECT_EQ(tapeRecorder.warnings, std::vector<int>{kWarnEndOfTape});
    EXPECT_EQ(m.tapeDeck.position, 4);

    TapeSeek(m, host, 2);
    EXPECT_EQ(Read().af >> 8, 3);
    Read();
    EXPECT_EQ(tapeRecorder.warnings, (std::vector<int>{kWarnEndOfTape, kWarnEndOfTape}));
}

TEST_F(TapeTraps, BlankTapeWarnsAtTheFirstRead) {
    TapeLoadFile(m, session.media, host, dir.File("new.k7"), true);
    ASSERT_TRUE(m.tapeDeck.loaded);
    EXPECT_EQ(m.tapeDeck.length, 0);
    EXPECT_TRUE(TempDir::Exists(dir.File("new.k7")));
    Z80State s = Read();
    EXPECT_EQ(s.pc, 0x3B4A);
    EXPECT_EQ(tapeRecorder.warnings, std::vector<int>{kWarnEndOfTape});
}

TEST_F(TapeTraps, WriteProtectionWarnsOncePerSaveAndChangesNothing) {
    Load({9, 9, 9});
    m.config.tapeWriteProtect = true;
    // Two saves: three bytes 9,000 cycles apart, then one after a pause.
    const int64_t gaps[] = {0, 9000, 9000, 200000};
    for (int64_t gap : gaps) {
        m.elapsedCycles += gap;
        Z80State s = Write(0x41);
        // Refused: back to the routine's RET with carry set, nothing sent.
        EXPECT_EQ(s.pc, kTapeWriteContinue);
        EXPECT_EQ(s.af & 0x01, 1);
    }
    EXPECT_EQ(tapeRecorder.warnings, (std::vector<int>{kWarnTapeWriteProtect, kWarnTapeWriteProtect}));
    EXPECT_EQ(Contents(), (std::vector<uint8_t>{9, 9, 9}));
    EXPECT_EQ(m.tapeDeck.position, 0);
    EXPECT_FALSE(m.tapeDeck.modified);
}

TEST_F(TapeTraps, WritingOverwritesInTheMiddleAndExtendsAtTheEnd) {
    struct Case {
        int32_t at;
        std::vector<uint8_t> bytes;
        std::vector<uint8_t> want;
        const char* what;
    } cases[] = {
        {1, {0x78, 0x79}, {'A', 'x', 'y', 'D', 'E'}, "middle: no truncation, length kept"},
        {4, {0x78, 0x79}, {'A', 'B', 'C', 'D', 'x', 'y'}, "across the end"},
        {5, {0x7A}, {'A', 'B', 'C', 'D', 'E', 'z'}, "at the end"},
        {0, {}, {'A', 'B', 'C', 'D', 'E'}, "nothing written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load({'A', 'B', 'C', 'D', 'E'});
        TapeSeek(m, host, c.at);
        const uint32_t changes = m.tapeDeck.changes;
        for (uint8_t b : c.bytes) Write(b);
        EXPECT_EQ(Contents(), c.want);
        // Every byte counted, for the copies kept of the tape (rewind).
        EXPECT_EQ(m.tapeDeck.changes - changes, c.bytes.size());
        EXPECT_EQ(m.tapeDeck.position, c.at + static_cast<int32_t>(c.bytes.size()));
        EXPECT_EQ(m.tapeDeck.modified, !c.bytes.empty());
    }
}

TEST_F(TapeTraps, WriteAfterOverrunLeavesAZeroGapByte) {
    Load({0xAA, 0xBB});
    Read();
    Read();
    Read();  // overrun: position 3 = length + 1
    ASSERT_EQ(m.tapeDeck.position, 3);
    // The write lands at index 3 while the length is 2. Index 2 was never written, so it must be
    // set to zero rather than expose whatever the buffer held, and the length becomes 4.
    Write(0xCC);
    EXPECT_EQ(Contents(), (std::vector<uint8_t>{0xAA, 0xBB, 0x00, 0xCC}));
}

TEST_F(TapeTraps, CapacityDoublesWhenAWriteReachesIt) {
    Load({});
    EXPECT_EQ(m.tapeDeck.capacity, 4096);
    // These writes fill indexes 0 to 4095 exactly. A length equal to the capacity still fits, so
    // the buffer must not have grown yet.
    for (int i = 0; i < 4096; ++i) Write(static_cast<uint8_t>(i * 7));
    EXPECT_EQ(m.tapeDeck.capacity, 4096);
    // Index 4096 is the first without room, so this write doubles the buffer. The loop below
    // checks that the old bytes survived the move.
    Write(0xEE);
    EXPECT_EQ(m.tapeDeck.capacity, 8192);
    ASSERT_EQ(m.tapeDeck.length, 4097);
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(m.tapeDeck.data[i], static_cast<uint8_t>(i * 7)) << i;
    EXPECT_EQ(m.tapeDeck.data[4096], 0xEE);
}

TEST_F(TapeTraps, ActualSpeedAddsTenMillisecondsPerByteAtEveryFrequency) {
    struct Case {
        int cpuKHz;
        bool actualSpeed;
        bool write;
        int32_t stall;  // after two bytes
    } cases[] = {{4000, false, false, 0},   {4000, false, true, 0},   {4000, true, false, 80000},
                 {4000, true, true, 80000}, {400, true, false, 8000}, {8000, true, true, 160000},
                 {40000, true, false, 800000}};
    for (const Case& c : cases) {
        // Three bytes are enough for both reads to find one.
        Load({1, 2, 3});
        m.config.cpuKHz = c.cpuKHz;
        m.config.tapeActualSpeed = c.actualSpeed;
        // The stall adds up in the machine, so each row starts from zero. At 4000 kHz, 10 ms is
        // 40000 cycles, which gives 80000 for two bytes; at 400 kHz it is 4000 per byte.
        m.tapeStallCycles = 0;
        // Two bytes before the pacing loop takes any of the stall: each adds
        // its own 10 ms.
        for (int i = 0; i < 2; ++i) {
            if (c.write)
                Write(5);
            else
                Read();
        }
        EXPECT_EQ(m.tapeStallCycles, c.stall) << c.cpuKHz << " " << c.actualSpeed << c.write;
    }
    // Bytes nobody paces (a debugger stepping through a load) saturate the
    // stall instead of overflowing it.
    Load(std::vector<uint8_t>(3, 7));
    m.config.cpuKHz = 40000;
    m.config.tapeActualSpeed = true;
    // At 40000 kHz a byte adds 400000 cycles, far more than the 1000 left below the limit, and
    // signed overflow is undefined in C++.
    m.tapeStallCycles = INT32_MAX - 1000;
    Read();
    EXPECT_EQ(m.tapeStallCycles, INT32_MAX);
    Read();
    EXPECT_EQ(m.tapeStallCycles, INT32_MAX);
    m.config.tapeActualSpeed = false;
    m.config.cpuKHz = 4000;
    // The pacing loop takes the stall sample by sample; the last piece is
    // only what is left, so the machine runs the rest of that sample.
    m.tapeStallCycles = 450;
    // The loop ends when a take returns 0, that is, once nothing is left of the 450 cycles.
    std::vector<int32_t> taken;
    while (int32_t t = TapeStallTake(m, 200)) taken.push_back(t);
    EXPECT_EQ(taken, (std::vector<int32_t>{200, 200, 50}));
    EXPECT_EQ(m.tapeStallCycles, 0);
    m.tapeStallCycles = 100;
    TapeStallClear(m);
    EXPECT_EQ(TapeStallTake(m, 200), 0);
}

TEST_F(TapeTraps, CounterAndStatusRefreshEvery512thByte) {
    Load(std::vector<uint8_t>(1100, 0x11));
    tapeRecorder.statusRefreshes = tapeRecorder.counterRefreshes = 0;
    for (int i = 0; i < 1100; ++i) Read();
    EXPECT_EQ(tapeRecorder.counterRefreshes, 2);  // positions 512 and 1024
    EXPECT_EQ(tapeRecorder.statusRefreshes, 2);
    TapeSeek(m, host, 0);
    tapeRecorder.statusRefreshes = tapeRecorder.counterRefreshes = 0;
    for (int i = 0; i < 600; ++i) Write(1);
    EXPECT_EQ(tapeRecorder.counterRefreshes, 1);
}

}  // namespace

namespace {

// The whole path through the CPU: a program calls the ROM's tape routines,
// the patched ED FE reaches the deck, and the RET at the continuation
// address returns to the caller.
TEST_F(TapeTraps, ProgramLoadsAndSavesThroughThePatchedRom) {
    static uint8_t rom[kRomSize];
    std::memset(rom, 0, sizeof rom);
    // 0xC9 is RET. A handled trap sets PC to one of these addresses, and the RET there pops the
    // address pushed by the program's CALL.
    for (uint16_t ret : {kTapeStartContinue, kTapeWriteContinue, kTapeReadContinue}) rom[ret] = 0xC9;
    for (uint16_t trap : {kBuiltinRomPatches.tapeWriteTrap, kBuiltinRomPatches.tapeStartTrap,
                          kBuiltinRomPatches.tapeReadTrap}) {
        // By the time the trap handler runs, PC is past these two bytes, which is why the deck
        // compares it with the trap address plus 2.
        rom[trap] = 0xED;
        rom[trap + 1] = 0xFE;
    }
    const uint8_t program[] = {
        0x31, 0x00, 0x70,        // LD SP,0x7000
        0xCD, 0xF3, 0x3A,        // CALL start of read
        0x32, 0x02, 0x50,        // LD (0x5002),A   carry clear, A = 0
        0xCD, 0x48, 0x3B,        // CALL read byte
        0x32, 0x00, 0x50,        // LD (0x5000),A
        0xCD, 0x48, 0x3B,        // CALL read byte
        0x32, 0x01, 0x50,        // LD (0x5001),A
        0x3E, 0x77,              // LD A,0x77
        0xCD, 0xA9, 0x3A,        // CALL write byte
        0x76,                    // HALT
    };
    // The program sits at address 0, where the Z80 starts after a reset.
    std::memcpy(rom, program, sizeof program);
    // The two reads leave the position at 2, so the byte the program saves replaces 0x33 instead
    // of extending the tape.
    Load({0x31, 0x32, 0x33});
    m.rom = rom;
    MachineMapMemory(m);
    m.romPatches = kBuiltinRomPatches;
    m.ramTop = 0x7FFF;
    m.writeFloor = 0x4000;
    m.config.sdInterface = false;
    MachineMapMemory(m);
    std::memset(m.ram, 0xEE, 0x1000);
    Z80Reset(m.cpu);
    m.frameCounter = 0;  // no frame interrupt to wake the HALT early
    m.framePeriod = 80000;
    m.bus.trap = MachineTapeTrap;
    // The limit on steps ends a run that goes astray, and the assertion below then reports where
    // it stopped.
    for (int i = 0; i < 100 && !m.cpu.halted; ++i) RunCycles(m, 1);
    // The machine's own image goes back before the assertion, because a failing ASSERT leaves the
    // function at once and would skip it.
    m.rom = m.romImage;
    MachineMapMemory(m);
    ASSERT_TRUE(m.cpu.halted) << std::hex << m.cpu.pc << " sp " << m.cpu.sp;
    EXPECT_EQ(MemRead(m, 0x5002), 0x00);
    EXPECT_EQ(MemRead(m, 0x5000), 0x31);
    EXPECT_EQ(MemRead(m, 0x5001), 0x32);
    EXPECT_EQ(Contents(), (std::vector<uint8_t>{0x31, 0x32, 0x77}));
    // Each CALL pushed two bytes, so SP is back at its start only if each of the four returned
    // exactly once.
    EXPECT_EQ(m.cpu.sp, 0x7000);
}

}  // namespace
