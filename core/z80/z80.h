// Z80 processor model: register record, reset, execution loop, interrupts.
//
// The first 27 bytes of Z80State are the stored image that snapshots keep
// verbatim (little-endian register pairs, then iff, i, r), so the field order
// and the packing below are fixed.
#pragma once

#include <cstddef>
#include <cstdint>

// Bits of Z80State::iff.
enum : uint8_t {
    kIffIff1 = 0x01,     // maskable interrupts accepted
    kIffMode1 = 0x02,    // interrupt mode 1
    kIffMode2 = 0x04,    // interrupt mode 2 (neither: mode 0)
    kIffIff2 = 0x08,     // copy for NMI / RETN, read by LD A,I / LD A,R
    kIffHalted = 0x80,   // stored image only: the CPU sits on the HALT at pc
    kIffRunning = kIffIff1 | kIffMode1 | kIffMode2 | kIffIff2,  // the bits a record holds
};

// Bits of Z80State::eiHold: what the end of the last call left pending.
enum : uint8_t {
    kHoldEi = 0x01,      // EI ended the call: a maskable request waits one instruction
    kHoldPrefix = 0x02,  // a prefix before another prefix ended it: the instruction goes on in the next call
    kHoldNmi = 0x04,     // an NMI came at kHoldPrefix: taken when that instruction ends
};

// Flag masks of F.
enum : uint8_t {
    kFlagS = 0x80,
    kFlagZ = 0x40,
    kFlagH = 0x10,
    kFlagPV = 0x04,
    kFlagN = 0x02,
    kFlagC = 0x01,
};

// Vector value that asks Z80Interrupt for a non-maskable interrupt.
constexpr uint16_t kZ80NmiVector = 0xFFFD;

// Everything the processor reaches outside itself. Memory is 16 pages of
// 4 KB: a read page where nothing answers holds zeros, a write page where
// writes are ignored is a sink nobody reads. The owner fills the tables
// (Z80BusSetPage) and the callbacks.
constexpr int kZ80PageShift = 12;
constexpr int kZ80PageSize = 1 << kZ80PageShift;
constexpr int kZ80Pages = 16;

struct Z80State;

struct Z80Bus {
    // Each page's address less the address it starts at, as an integer:
    // an access is then one load from the table and one from the page.
    uintptr_t readFrom[kZ80Pages];
    uintptr_t writeFrom[kZ80Pages];
    void* context;  // handed back to the callbacks
    // IN and OUT, with the full 16-bit port address the Z80 puts on the bus.
    uint8_t (*in)(void* context, uint16_t port);
    void (*out)(void* context, uint16_t port, uint8_t value);
    // The trap opcode ED FE (pc is past its two bytes); null: does nothing.
    void (*trap)(void* context, Z80State& s);
    // The record the CPU code is running for, set by Z80Execute and the
    // page entry points; the callbacks find it as described in z80.h.
    Z80State* home;
};

// Page `page` (0-15) reads the 4 KB at `read` and writes the 4 KB at `write`.
inline void Z80BusSetPage(Z80Bus& bus, int page, const uint8_t* read, uint8_t* write) {
    uintptr_t start = static_cast<uintptr_t>(page) << kZ80PageShift;
    bus.readFrom[page] = reinterpret_cast<uintptr_t>(read) - start;
    bus.writeFrom[page] = reinterpret_cast<uintptr_t>(write) - start;
}

[[gnu::always_inline]] inline uint8_t Z80BusRead(const Z80Bus& bus, uint16_t address) {
    return *reinterpret_cast<const uint8_t*>(bus.readFrom[address >> kZ80PageShift] + address);
}

[[gnu::always_inline]] inline void Z80BusWrite(Z80Bus& bus, uint16_t address, uint8_t value) {
    *reinterpret_cast<uint8_t*>(bus.writeFrom[address >> kZ80PageShift] + address) = value;
}

struct Z80State {
    // Stored image, bytes 0-26.
    uint16_t af;   // F low, A high
    uint16_t bc;
    uint16_t de;
    uint16_t hl;
    uint16_t ix;
    uint16_t iy;
    uint16_t pc;
    uint16_t sp;
    uint16_t af2;
    uint16_t bc2;
    uint16_t de2;
    uint16_t hl2;
    uint8_t iff;
    uint8_t i;
    uint8_t r;
    // Not in the stored image; plain fields so a snapshot can carry them.
    // The next four are looked at together on entry to Z80Execute.
    uint8_t halted;     // in halt cycles after a HALT; pc is past the HALT
    uint8_t eiHold;     // kHold* bits; any of them holds a maskable request off
    uint8_t airHold;    // LD A,I or LD A,R ended the last call: accepting INT clears P/V
    uint8_t ackCycles;  // cost of an accepted interrupt, charged by the next Z80Execute
    uint8_t q;          // F as the last instruction produced it, 0 if it produced none
    uint8_t lastQ;      // q of the instruction before the one running (SCF, CCF)
    uint16_t wz;        // the internal address register (MEMPTR)
    int32_t cycleCount;  // budget left in the current Z80Execute call
};

constexpr size_t kZ80StoredBytes = 27;
static_assert(offsetof(Z80State, iff) == 24 && offsetof(Z80State, r) == 26,
              "the stored image of Z80State is 27 bytes in a fixed order");
static_assert(offsetof(Z80State, ackCycles) == offsetof(Z80State, halted) + 3 &&
                  offsetof(Z80State, lastQ) == offsetof(Z80State, q) + 1,
              "the entry flags and q, lastQ are adjacent bytes");

// Byte views of register pairs.
inline uint8_t Hi(uint16_t v) { return static_cast<uint8_t>(v >> 8); }
inline uint8_t Lo(uint16_t v) { return static_cast<uint8_t>(v); }

// Copies the 27-byte stored image out of / into the record (little-endian
// whatever the host's byte order). A halted CPU is stored as bit 7 of iff
// with pc on the HALT byte.
void Z80StoreImage(const Z80State& s, uint8_t out[kZ80StoredBytes]);
void Z80LoadImage(Z80State& s, const uint8_t in[kZ80StoredBytes]);

// The record's fields in a machine state (core/files/state_io.h): every
// one but the budget of a call in progress; a read refuses flags out of
// their range.
struct StateWriter;
struct StateReader;
void Z80StateFields(const Z80State& s, StateWriter& w);
void Z80StateFields(Z80State& s, StateReader& r);

void Z80Reset(Z80State& s);
// Runs instructions while the budget is positive; returns the final
// cycleCount (0 or negative once anything ran). Every opcode fetch counts
// in R. A repeating block instruction runs one iteration per instruction.
// A halted CPU runs halt cycles of 4 (R counting each) until the budget is
// spent, all in one call whatever the budget: a scheduler skips a halted
// CPU ahead to its next event with one call. The cost of an interrupt
// accepted since the last call is charged on top.
int32_t Z80Execute(Z80State& s, Z80Bus& bus, int32_t budget);
// Cycles run so far in the Z80Execute call that was given `budget`, for a
// callback (a port, the trap) that needs the exact cycle: the instruction in
// progress counts whole, and so does an interrupt acknowledge charged by
// this call.
inline int32_t Z80CyclesRun(const Z80State& s, int32_t budget) { return budget - s.cycleCount + s.ackCycles; }

// One call cut into chunks, each run as if by a Z80Execute call of its own
// (the scheduler's sound samples): the first chunk is given the call's
// budget, each next one `size` cycles less what the one before overran, and
// a chunk the overrun covers runs nothing. The call ends after `count`
// chunks, or after the first chunk that ends more than `stopAfter` cycles
// into the call. A callback finds the cycles run so far with
// Z80CyclesRun(s, chunks.budget), and the chunks already ended in `ends`.
constexpr int kZ80MaxChunks = 32;
struct Z80Chunks {
    int32_t size;
    int32_t count;  // 1 .. kZ80MaxChunks
    int32_t stopAfter;
    int32_t budget;  // the call's budget and the chunks' added so far
    int32_t done;    // chunks ended so far
    int32_t ends[kZ80MaxChunks];  // cycles into the call at which each ended
};
// Returns the final cycleCount as Z80Execute does, that of the last chunk.
int32_t Z80ExecuteChunks(Z80State& s, Z80Bus& bus, int32_t budget, Z80Chunks& chunks);

// Whether a base-page opcode is a whole instruction in one byte: no
// prefix, no operand bytes.
constexpr bool Z80IsSingleByteOpcode(uint8_t op) {
    const int x = op >> 6, y = (op >> 3) & 7, z = op & 7, q = y & 1;
    if (x == 0) return !(z == 0 && y >= 2) && !(z == 1 && q == 0) && !(z == 2 && y >= 4) && z != 6;
    if (x == 3) {
        if (z == 2 || z == 4 || z == 6) return false;
        if (z == 3) return !(y == 0 || y == 1 || y == 2 || y == 3);
        if (z == 5) return q == 0;
    }
    return true;
}

// vector == kZ80NmiVector: NMI, taken at once, or when the last call ended
// between the prefixes of an instruction, by the next call at the end of
// that instruction. Otherwise a maskable request whose data byte is the low
// 8 bits of vector, refused while IFF1 is 0, just after EI or between
// prefixes.
// Acceptance ends a halt and costs 11 (NMI), 13 (mode 1, and a restart in
// mode 0), 19 (mode 2) or, for another one-byte instruction on the bus in
// mode 0, 2 more than that instruction; charged by the next Z80Execute.
void Z80Interrupt(Z80State& s, Z80Bus& bus, uint16_t vector);

// The opcode pages, called by the loop once the first byte is fetched and
// its baseCycles entry subtracted. Each page fetches its own next byte and
// subtracts that page's cost. `index` is s.ix after DD, s.iy after FD.
void Z80ExecBase(Z80State& s, Z80Bus& bus, uint8_t opcode);
void Z80ExecCB(Z80State& s, Z80Bus& bus);
void Z80ExecIndexed(Z80State& s, Z80Bus& bus, uint16_t& index);
void Z80ExecIndexedCB(Z80State& s, Z80Bus& bus, uint16_t& index);
void Z80ExecED(Z80State& s, Z80Bus& bus);
