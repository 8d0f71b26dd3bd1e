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
    kIffPending = 0x20,  // EI ran: IFF1 is set when the next instruction ends
    kIffHalted = 0x80,   // CPU sits on a HALT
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
// and the callbacks.
constexpr int kZ80PageShift = 12;
constexpr int kZ80PageSize = 1 << kZ80PageShift;
constexpr int kZ80Pages = 16;

struct Z80State;

struct Z80Bus {
    const uint8_t* readPage[kZ80Pages];
    uint8_t* writePage[kZ80Pages];
    void* context;  // handed back to the callbacks
    // IN and OUT, with the full 16-bit port address the Z80 puts on the bus.
    uint8_t (*in)(void* context, uint16_t port);
    void (*out)(void* context, uint16_t port, uint8_t value);
    // The trap opcode ED FE (pc is past its two bytes); null: does nothing.
    void (*trap)(void* context, Z80State& s);
};

inline uint8_t Z80BusRead(const Z80Bus& bus, uint16_t address) {
    return bus.readPage[address >> kZ80PageShift][address & (kZ80PageSize - 1)];
}

inline void Z80BusWrite(Z80Bus& bus, uint16_t address, uint8_t value) {
    bus.writePage[address >> kZ80PageShift][address & (kZ80PageSize - 1)] = value;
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
    // Not stored.
    uint8_t pad0;
    int32_t cycleCount;  // budget left in the current Z80Execute call
    int32_t savedCount;  // budget put aside by EI while the enable is pending
    int32_t freeSteps;   // instructions of no cost run so far in this call
};

constexpr size_t kZ80StoredBytes = 27;
static_assert(offsetof(Z80State, iff) == 24 && offsetof(Z80State, r) == 26,
              "the stored image of Z80State is 27 bytes in a fixed order");

// Prefixes and undefined ED opcodes cost nothing, so memory holding nothing
// else would keep one Z80Execute call running for ever. After this many of
// them in one call, each further one costs 4 cycles, as a prefix does on
// the chip.
constexpr int32_t kZ80FreeStepLimit = 256;

// The one processor of the system.
extern Z80State cpu;

// Byte views of register pairs.
inline uint8_t Hi(uint16_t v) { return static_cast<uint8_t>(v >> 8); }
inline uint8_t Lo(uint16_t v) { return static_cast<uint8_t>(v); }

// Copies the 27-byte stored image out of / into the record (little-endian
// whatever the host's byte order).
void Z80StoreImage(const Z80State& s, uint8_t out[kZ80StoredBytes]);
void Z80LoadImage(Z80State& s, const uint8_t in[kZ80StoredBytes]);

void Z80Reset(Z80State& s);
// Runs instructions while the budget is positive; returns the final
// cycleCount (0 or negative once anything ran).
int32_t Z80Execute(Z80State& s, Z80Bus& bus, int32_t budget);
// Cycles run so far in the Z80Execute call that was given `budget`, for a
// callback (a port, the trap) that needs the exact cycle: the instruction in
// progress counts whole, and so does the instruction after EI.
inline int32_t Z80CyclesRun(const Z80State& s, int32_t budget) {
    int32_t left = s.cycleCount;
    if (s.iff & kIffPending) left += s.savedCount - 1;
    return budget - left;
}
// vector == kZ80NmiVector: NMI; otherwise a maskable request whose data byte
// is the low 8 bits of vector.
void Z80Interrupt(Z80State& s, Z80Bus& bus, uint16_t vector);

// The opcode pages, called by the loop once the first byte is fetched and
// its baseCycles entry subtracted. Each page fetches its own next byte and
// subtracts that page's cost. `index` is s.ix after DD, s.iy after FD.
void Z80ExecBase(Z80State& s, Z80Bus& bus, uint8_t opcode);
void Z80ExecCB(Z80State& s, Z80Bus& bus);
void Z80ExecIndexed(Z80State& s, Z80Bus& bus, uint16_t& index);
void Z80ExecIndexedCB(Z80State& s, Z80Bus& bus, uint16_t& index);
void Z80ExecED(Z80State& s, Z80Bus& bus);
