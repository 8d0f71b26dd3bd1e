// Whole programs, stepped the way the scheduler steps them (budget 1 per
// call), whose results are checked against the same computation in C++.
#include <algorithm>

#include "tests/z80/z80_fixture.h"

using Z80Program = Z80Test;

// Steps until the CPU halts; returns the cycles used.
static int64_t RunToHalt(Vg5000& m, int64_t limit = 50000000) {
    int64_t cycles = 0;
    while (!m.cpu.halted && cycles < limit) cycles += 1 - Z80Execute(m.cpu, m.bus, 1);
    return cycles;
}

// Kept small and deterministic.
static uint32_t NextRandom(uint32_t& state) {
    state = state * 1103515245u + 12345u;
    return state >> 8;
}

TEST_F(Z80Program, ShiftAndAddMultiply) {
    // HL = H * E: LD D,0; LD L,D; LD B,8; loop: ADD HL,HL; JR NC,+1;
    // ADD HL,DE; DJNZ loop; HALT
    Poke(0x8000, {0x16, 0x00, 0x6A, 0x06, 0x08, 0x29, 0x30, 0x01, 0x19, 0x10, 0xFA, 0x76});
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            m.cpu.iff = 0;
            m.cpu.halted = 0;
            m.cpu.pc = 0x8000;
            m.cpu.hl = static_cast<uint16_t>(a << 8);
            m.cpu.de = static_cast<uint16_t>(b);
            RunToHalt(m);
            ASSERT_EQ(m.cpu.hl, a * b) << a << " * " << b;
        }
    }
}

static uint32_t ToBcd(uint32_t v) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 4, v /= 10) out |= (v % 10) << shift;
    return out;
}

TEST_F(Z80Program, DecimalAdditionWithDaa) {
    // Adds the 4-byte BCD numbers at 9000h and 9100h (most significant
    // byte first) into 9000h: LD HL,9003h; LD DE,9103h; LD B,4; OR A;
    // loop: LD A,(DE); ADC A,(HL); DAA; LD (HL),A; DEC HL; DEC DE;
    // DJNZ loop; HALT
    Poke(0x8000, {0x21, 0x03, 0x90, 0x11, 0x03, 0x91, 0x06, 0x04, 0xB7, 0x1A, 0x8E, 0x27, 0x77, 0x2B, 0x1B,
                  0x10, 0xF8, 0x76});
    uint32_t seed = 7;
    std::vector<std::pair<uint32_t, uint32_t>> pairs = {{12345678, 87654321}, {99999999, 1}, {0, 0},
                                                        {50000000, 50000000}, {19999999, 80000001}};
    for (int k = 0; k < 300; ++k) pairs.push_back({NextRandom(seed) % 100000000, NextRandom(seed) % 100000000});
    for (auto [x, y] : pairs) {
        uint32_t bx = ToBcd(x), by = ToBcd(y);
        for (int k = 0; k < 4; ++k) {
            Poke(static_cast<uint16_t>(0x9000 + k), {static_cast<uint8_t>(bx >> (24 - 8 * k))});
            Poke(static_cast<uint16_t>(0x9100 + k), {static_cast<uint8_t>(by >> (24 - 8 * k))});
        }
        m.cpu.iff = 0;
        m.cpu.halted = 0;
        m.cpu.pc = 0x8000;
        RunToHalt(m);
        uint32_t got = 0;
        for (int k = 0; k < 4; ++k) got = got << 8 | Peek(static_cast<uint16_t>(0x9000 + k));
        EXPECT_EQ(got, ToBcd((x + y) % 100000000)) << x << " + " << y;
        EXPECT_EQ((F() & kFlagC) != 0, x + y >= 100000000) << x << " + " << y;
    }
}

TEST_F(Z80Program, BubbleSortThroughIX) {
    const int n = 64;
    // outer: LD IX,9000h; LD B,n-1; LD C,0
    // inner: LD A,(IX+0); CP (IX+1); JR C,noswap; JR Z,noswap;
    //        LD D,(IX+1); LD (IX+1),A; LD (IX+0),D; LD C,1
    // noswap: INC IX; DJNZ inner; LD A,C; OR A; JR NZ,outer; HALT
    Poke(0x8000, {0xDD, 0x21, 0x00, 0x90, 0x06, n - 1, 0x0E, 0x00, 0xDD, 0x7E, 0x00, 0xDD, 0xBE, 0x01,
                  0x38, 0x0D, 0x28, 0x0B, 0xDD, 0x56, 0x01, 0xDD, 0x77, 0x01, 0xDD, 0x72, 0x00, 0x0E, 0x01,
                  0xDD, 0x23, 0x10, 0xE7, 0x79, 0xB7, 0x20, 0xDB, 0x76});
    uint32_t seed = 99;
    std::vector<uint8_t> values(n);
    for (uint8_t& v : values) v = static_cast<uint8_t>(NextRandom(seed));
    values[5] = values[40];  // a duplicate
    Poke(0x9000, values);
    m.cpu.pc = 0x8000;
    RunToHalt(m);
    std::sort(values.begin(), values.end());
    for (int k = 0; k < n; ++k) EXPECT_EQ(Peek(static_cast<uint16_t>(0x9000 + k)), values[k]) << k;
    EXPECT_EQ(Peek(0x9000 + n), 0) << "nothing written past the array";
}

TEST_F(Z80Program, RecursiveFibonacciOnTheStack) {
    // main: LD A,n; CALL fib; HALT
    // fib (8010h): CP 2; JR NC,rec; LD L,A; LD H,0; RET
    // rec: DEC A; PUSH AF; CALL fib; POP AF; PUSH HL; DEC A; CALL fib;
    //      POP DE; ADD HL,DE; RET
    Poke(0x8010, {0xFE, 0x02, 0x30, 0x04, 0x6F, 0x26, 0x00, 0xC9, 0x3D, 0xF5, 0xCD, 0x10, 0x80, 0xF1, 0xE5, 0x3D,
                  0xCD, 0x10, 0x80, 0xD1, 0x19, 0xC9});
    uint32_t a = 0, b = 1;
    for (int n = 0; n <= 24; ++n) {
        Poke(0x8000, {0x3E, static_cast<uint8_t>(n), 0xCD, 0x10, 0x80, 0x76});
        m.cpu.iff = 0;
        m.cpu.halted = 0;
        m.cpu.pc = 0x8000;
        m.cpu.sp = 0xF000;
        RunToHalt(m);
        EXPECT_EQ(m.cpu.hl, a) << "fib(" << n << ")";
        EXPECT_EQ(m.cpu.sp, 0xF000) << "the stack is balanced";
        uint32_t next = a + b;
        a = b;
        b = next;
    }
}

TEST_F(Z80Program, InterruptsDuringALoopLoseNothing) {
    // A loop that counts in BC while the frame interrupt's handler counts in
    // IY; the handler saves what it uses. IM 2 table at 40FFh -> 5000h.
    Poke(0x40FF, {0x00, 0x50});
    Poke(0x5000, {0xF5, 0xFD, 0x23, 0xF1, 0xFB, 0xED, 0x4D});  // PUSH AF; INC IY; POP AF; EI; RETI
    // 8000h: ED 5E (IM 2); LD A,40h; LD I,A; EI; loop: INC BC; LD A,B;
    // CP 10h; JR NZ,loop; HALT
    Poke(0x8000, {0xED, 0x5E, 0x3E, 0x40, 0xED, 0x47, 0xFB, 0x03, 0x78, 0xFE, 0x10, 0x20, 0xF9, 0x76});
    m.cpu.pc = 0x8000;
    m.cpu.sp = 0xF000;
    int64_t cycles = 0, requested = 0;
    while (!m.cpu.halted) {
        cycles += 1 - Z80Execute(m.cpu, m.bus, 1);
        if (cycles / 1000 > requested) {
            ++requested;
            Z80Interrupt(m.cpu, m.bus, 0xFF);
        }
    }
    EXPECT_EQ(m.cpu.bc, 0x1000);
    EXPECT_EQ(m.cpu.sp, 0xF000);
    EXPECT_GT(m.cpu.iy, 100);
    EXPECT_LE(m.cpu.iy, requested);
}

// What the callbacks saw: the access, the cycle it came at (within the
// run, from Z80CyclesRun) and, for the trap, a register it read.
struct Seen {
    char kind;
    uint16_t port;
    uint8_t value;
    int64_t cycle;
    bool operator==(const Seen&) const = default;
};
static std::vector<Seen> seen;
static int64_t callStart;
static int32_t callBudget;
static const int32_t* chunkBudget;  // set while a chunked call runs

// The callbacks find the machine through the bus's context.
static int64_t CycleNow(void* context) {
    return callStart + Z80CyclesRun(static_cast<Vg5000*>(context)->cpu, chunkBudget ? *chunkBudget : callBudget);
}
static uint8_t SeenIn(void* context, uint16_t port) {
    seen.push_back({'i', port, 0x5A, CycleNow(context)});
    return 0x5A;
}
static void SeenOut(void* context, uint16_t port, uint8_t value) {
    seen.push_back({'o', port, value, CycleNow(context)});
}
// The trap reads HL and moves DE on, in the record it is handed.
static void SeenTrap(void* context, Z80State& s) {
    seen.push_back({'t', s.hl, 0, CycleNow(context)});
    s.de = static_cast<uint16_t>(s.de + 0x0123);
}

TEST_F(Z80Program, OneLongCallLeavesWhatOneCallPerInstructionLeaves) {
    // A loop over every page: LDIR, DD and FD loads and ALU, CB shifts,
    // DD CB on memory, OUT (n), IN r,(C), LD A,R, DAA, the stack, the trap,
    // DJNZ; then HALT. The long call runs on its own copy of the record, so
    // the callbacks must still find its cycle count and the trap its
    // registers, and what the trap changes must be kept.
    const std::vector<uint8_t> program = {
        0x31, 0x00, 0xF0, 0x21, 0x00, 0x90, 0x11, 0x00, 0xA0, 0x01, 0x20, 0x00, 0xED, 0xB0, 0xDD, 0x21,
        0x00, 0xA0, 0xFD, 0x21, 0x10, 0xA0, 0x06, 0x10, 0xDD, 0x7E, 0x00, 0xFD, 0xAE, 0x00, 0xCB, 0x27,
        0xCB, 0x11, 0xDD, 0xCB, 0x01, 0x16, 0xDD, 0x77, 0x00, 0xD3, 0x42, 0xED, 0x78, 0xED, 0x5F, 0x27,
        0xF5, 0xE1, 0xDD, 0x23, 0xFD, 0x23, 0xED, 0xFE, 0x10, 0xDE, 0x76};
    ASSERT_EQ(m.bus.context, &m);
    m.bus.in = SeenIn;
    m.bus.out = SeenOut;
    m.bus.trap = SeenTrap;
    struct Outcome {
        Z80State cpu;
        std::vector<uint8_t> memory;
        std::vector<Seen> seen;
        int64_t cycles;
    };
    auto run = [&](bool stepped, int64_t budget) {
        Z80Reset(m.cpu);
        std::memset(m.ram, 0, sizeof m.ram);
        uint32_t seed = 5;
        for (int k = 0; k < 0x20; ++k) Poke(static_cast<uint16_t>(0x9000 + k), {static_cast<uint8_t>(NextRandom(seed))});
        Poke(0x8000, program);
        m.cpu.pc = 0x8000;
        seen.clear();
        Outcome o;
        o.cycles = 0;
        if (stepped) {
            while (!m.cpu.halted) {
                callStart = o.cycles;
                callBudget = 1;
                o.cycles += 1 - Z80Execute(m.cpu, m.bus, 1);
            }
        } else {
            callStart = 0;
            callBudget = static_cast<int32_t>(budget);
            o.cycles = budget - Z80Execute(m.cpu, m.bus, callBudget);
        }
        o.cpu = m.cpu;
        o.memory.assign(m.ram + 0x4000, m.ram + 0x7000);  // 8000h-AFFFh, and the stack below F000h
        o.memory.insert(o.memory.end(), m.ram + 0xAF00, m.ram + 0xB000);
        o.seen = seen;
        return o;
    };
    Outcome stepped = run(true, 0);
    ASSERT_GT(stepped.cycles, 1000);
    ASSERT_EQ(stepped.seen.size(), 16u * 3);
    // Exactly the cycles the stepped run took: the long call ends on the
    // HALT with no halt cycles after it.
    Outcome whole = run(false, stepped.cycles);
    EXPECT_EQ(whole.cycles, stepped.cycles);
    EXPECT_TRUE(whole.seen == stepped.seen);
    EXPECT_TRUE(whole.memory == stepped.memory);
    auto fields = [](const Z80State& c) {
        std::vector<int> v(kZ80StoredBytes);
        uint8_t image[kZ80StoredBytes];
        Z80StoreImage(c, image);
        v.assign(image, image + kZ80StoredBytes);
        v.insert(v.end(), {c.halted, c.eiHold, c.airHold, c.ackCycles, c.q, c.lastQ, c.wz});
        return v;
    };
    EXPECT_EQ(fields(whole.cpu), fields(stepped.cpu));
    EXPECT_TRUE(whole.cpu.halted);
    EXPECT_EQ(whole.cpu.de, 0xA020 + 16 * 0x0123) << "the trap's changes are kept";
}

TEST_F(Z80Program, ChunksLeaveWhatOneCallPerChunkLeaves) {
    // A loop with what a call's end carries over to the next call: EI, LD
    // A,I (the hold-offs), a DD DD prefix chain, OUT and IN; then HALT, so
    // the last chunks are halt cycles. It starts in the handler of an
    // interrupt accepted just before, whose cost the first chunk charges.
    // Chunk sizes below an instruction's length give chunks the overrun
    // covers.
    const std::vector<uint8_t> program = {
        0x06, 0x06,              // LD B,6
        0xFB,                    // loop: EI
        0xED, 0x57,              // LD A,I
        0xD3, 0x42,              // OUT (42h),A
        0xDD, 0xDD, 0x21, 0x34, 0x12,  // DD DD LD IX,1234h
        0xF3,                    // DI
        0xED, 0x78,              // IN A,(C)
        0xFB,                    // EI
        0x10, 0xF1,              // DJNZ loop
        0x76,                    // HALT
    };
    m.bus.in = SeenIn;
    m.bus.out = SeenOut;
    struct Outcome {
        std::vector<int> cpu;
        std::vector<int32_t> ends;
        std::vector<Seen> seen;
        int32_t rest;
    };
    auto fields = [](const Z80State& c) {
        uint8_t image[kZ80StoredBytes];
        Z80StoreImage(c, image);
        std::vector<int> v(image, image + kZ80StoredBytes);
        v.insert(v.end(), {c.halted, c.eiHold, c.airHold, c.ackCycles, c.q, c.lastQ, c.wz});
        return v;
    };
    auto start = [&](bool interrupted) {
        Z80Reset(m.cpu);
        Poke(0x8000, program);
        m.cpu.sp = 0xF000;
        m.cpu.i = 0x90;
        Poke(0x90FF, {0x00, 0x80});
        m.cpu.pc = interrupted ? 0x8100 : 0x8000;
        if (interrupted) {
            m.cpu.iff = kIffIff1 | kIffIff2 | kIffMode2;
            Z80Interrupt(m.cpu, m.bus, 0xFF);
            EXPECT_EQ(m.cpu.pc, 0x8000);
            EXPECT_NE(m.cpu.ackCycles, 0);
        }
        seen.clear();
        chunkBudget = nullptr;
    };
    struct Case {
        int32_t size;
        int32_t first;
    };
    const Case cases[] = {{4, 4}, {5, 3}, {7, 7}, {11, 2}, {13, 13}, {20, 20}, {23, 9}, {64, 64}, {200, 150}};
    for (const Case& k : cases) {
        for (bool interrupted : {false, true}) {
            for (int count = 1; count <= kZ80MaxChunks; ++count) {
                for (int32_t stopAfter : {1 << 30, 3 * k.size}) {
                    SCOPED_TRACE(testing::Message() << "size " << k.size << " first " << k.first << (interrupted ? " after an interrupt" : "")
                                                    << " count " << count << " stop after " << stopAfter);
                    // One call per chunk, as the scheduler made them.
                    start(interrupted);
                    Outcome calls;
                    int32_t end = 0, debt = k.size - k.first;
                    for (int n = 0; n < count; ++n) {
                        int32_t left = k.size - debt;
                        if (left <= 0) {
                            debt = -left;
                        } else {
                            callStart = end;
                            callBudget = left;
                            int32_t ran = left - Z80Execute(m.cpu, m.bus, left);
                            end += ran;
                            debt = ran - left;
                        }
                        calls.ends.push_back(end);
                        if (end > stopAfter) break;
                    }
                    calls.rest = -debt;
                    calls.cpu = fields(m.cpu);
                    calls.seen = seen;

                    start(interrupted);
                    Z80Chunks chunks{};
                    chunks.size = k.size;
                    chunks.count = count;
                    chunks.stopAfter = stopAfter;
                    callStart = 0;
                    chunkBudget = &chunks.budget;
                    Outcome one;
                    one.rest = Z80ExecuteChunks(m.cpu, m.bus, k.first, chunks);
                    chunkBudget = nullptr;
                    one.ends.assign(chunks.ends, chunks.ends + chunks.done);
                    one.cpu = fields(m.cpu);
                    one.seen = seen;

                    ASSERT_EQ(one.ends, calls.ends);
                    ASSERT_EQ(one.rest, calls.rest);
                    ASSERT_EQ(one.cpu, calls.cpu);
                    ASSERT_TRUE(one.seen == calls.seen);
                }
            }
        }
    }
    // The last of the long runs reached the HALT.
    EXPECT_TRUE(m.cpu.halted);
}
