// EF9345 register file, memory addressing and the command set.
//
// A command completes inside the port access that starts it. Each modelled
// command replaces busyCycles with its own duration (the scheduler counts it
// down); a command issued while busy runs all the same.
#include <cstring>
#include <initializer_list>

#include "core/ef9345/ef9345.h"


// Plane n of a character word lies 0x800 * n above plane 0; the sum wraps to
// 14 bits so that a word at the top of memory never reaches outside it.
static inline uint8_t& MemoryAt(Ef9345State& e, int address) {
    // Returning a reference lets one expression serve loads and stores, and every address formed
    // from a base plus a plane offset gets masked here.
    return e.memory[address & kEf9345AddressMask];
}

static inline uint8_t& HighRegister(Ef9345State& e, Ef9345Pointer p) {
    return e.reg[p == kMainPointer ? 6 : 4];
}
static inline uint8_t& LowRegister(Ef9345State& e, Ef9345Pointer p) {
    return e.reg[p == kMainPointer ? 7 : 5];
}

// Rows 0-7 fold onto rows 0 and 1: only bit 0 counts.
static inline int FoldedRow(uint8_t high) {
    // Y 6 gives row 0 and Y 7 gives row 1, while Y 8 to 31 pass through unchanged.
    int y = high & 0x1F;
    return y <= 7 ? (y & 1) : y;
}

// The five terms occupy separate bits, so OR acts as addition. With R6 = 0x28 and R7 = 0x45: bit
// 13 gives 0x2000, bit 12 gives 0x1000, row 8 gives 0x200 and X gives 5, so the address is 0x3205.
int PointerAddress(Ef9345State& e, Ef9345Pointer pointer) {
    uint8_t h = HighRegister(e, pointer);
    uint8_t l = LowRegister(e, pointer);
    return ((h & 0x20) << 8) | ((l & 0x40) << 6) | ((l & 0x80) << 4) | (FoldedRow(h) << 6) |
           (l & 0x3F);
}

// Uses the main pointer's layout without address bit 13, which keeps the result below
// kCharacterRomSize.
int RomAddress(Ef9345State& e) {
    uint8_t h = e.reg[6];
    uint8_t l = e.reg[7];
    return ((l & 0x40) << 6) | ((l & 0x80) << 4) | (FoldedRow(h) << 6) | (l & 0x3F);
}

// Steps X within its row: 39 goes to 0, and an out-of-range X comes back below 40 (63 becomes 24).
// Bits 6-7 are address bits and must survive. Y is left alone, so a caller that wants the next row
// has to test X for 0 and call IncrementY.
void IncrementX(Ef9345State& e, Ef9345Pointer pointer) {
    uint8_t& l = LowRegister(e, pointer);
    int x = l & 0x3F;
    x = x + 1 < 40 ? x + 1 : x - 39;
    l = static_cast<uint8_t>((l & 0xC0) | x);
    // The at-end flags describe the pointer as it stood when the command began, so this reports a
    // step taken from X 39. ExecuteCommand must set them before any increment.
    if (pointer == kMainPointer ? e.mainAtEnd : e.auxAtEnd) e.wrapped = true;
}

// Only the main pointer has a row step. The stored Y is not folded: it counts 0 to 31 and then
// returns to 8, the start of the ring of rows 8-31. The upper three bits, including address bit
// 13, are kept.
void IncrementY(Ef9345State& e) {
    uint8_t& h = e.reg[6];
    int y = h & 0x1F;
    y = y == 31 ? 8 : y + 1;
    h = static_cast<uint8_t>((h & 0xE0) | y);
}

// Steps of a move in which neither pointer's X reaches 39 change no row, stop
// nothing and only count X up, so they are copied as runs. A run is copied
// with memmove only where no destination range meets a source range of
// another step (plane or byte); otherwise byte by byte, in the order of the
// steps, as the chip does.
static bool RunIsDisjoint(int planes, int s, int d, int k) {
    for (int p = 0; p < planes; ++p) {
        int sp = (s + 0x800 * p) & kEf9345AddressMask, dp = (d + 0x800 * p) & kEf9345AddressMask;
        // A range that crosses the end of memory is not contiguous once wrapped, so it is left to
        // the byte loop, which masks each address.
        if (sp + k > kEf9345MemorySize || dp + k > kEf9345MemorySize) return false;
        for (int q = 0; q < planes; ++q) {
            int sq = (s + 0x800 * q) & kEf9345AddressMask;
            // Half-open interval test of one destination plane against each source plane. For s =
            // 0, d = 0x800 and two planes, destination plane 0 is source plane 1, so the run is
            // refused.
            if (dp < sq + k && sq < dp + k) return false;
        }
    }
    return true;
}

static void CopyRun(Ef9345State& e, int planes, int s, int d, int k) {
    if (RunIsDisjoint(planes, s, d, k)) {
        for (int p = 0; p < planes; ++p)
            std::memmove(&MemoryAt(e, d + 0x800 * p), &MemoryAt(e, s + 0x800 * p), static_cast<size_t>(k));
        return;
    }
    // The byte index is the outer loop because one step moves all planes of a cell before the next
    // cell. Overlaps depend on it: with s = 0, d = 0x800 and two planes, the byte at 0 reaches
    // 0x800 and then 0x1000 within the same step.
    for (int i = 0; i < k; ++i)
        for (int p = 0; p < planes; ++p) MemoryAt(e, d + i + 0x800 * p) = MemoryAt(e, s + i + 0x800 * p);
}

// Alternates between runs that stay clear of X 39 and single steps that handle the wrap. A
// stopping move of one plane with both X at 0 does a run of 39 and one single step, costing 8 + 16
// * 40 = 648 cycles.
void MoveBlock(Ef9345State& e, int planes, Ef9345Pointer source, Ef9345Pointer destination, bool stopAtEnd) {
    e.busyCycles = 8;
    // The step limit is what ends a move without stopAtEnd, since its main pointer keeps circling
    // through the rows.
    for (int n = 0; n < 32 * 40;) {
        int s = PointerAddress(e, source);
        int d = PointerAddress(e, destination);
        int xs = LowRegister(e, source) & 0x3F, xd = LowRegister(e, destination) & 0x3F;
        // The larger X sets the length: with X 10 and X 30 the run is 9, leaving 19 and 39. An X
        // already at or past 39 gives zero or less and falls through to the single step.
        int run = 39 - (xs > xd ? xs : xd);
        if (run > 32 * 40 - n) run = 32 * 40 - n;
        if (run > 0) {
            CopyRun(e, planes, s, d, run);
            e.busyCycles += 16 * planes * run;
            for (Ef9345Pointer p : {source, destination}) {
                uint8_t& l = LowRegister(e, p);
                // The run length keeps the sum within the six X bits, so nothing carries into
                // address bits 6-7.
                l = static_cast<uint8_t>(l + run);  // X stays below 40
                if (p == kMainPointer ? e.mainAtEnd : e.auxAtEnd) e.wrapped = true;
            }
            n += run;
            continue;
        }
        e.busyCycles += 16 * planes;
        for (int plane = 0; plane < planes; ++plane)
            MemoryAt(e, d + 0x800 * plane) = MemoryAt(e, s + 0x800 * plane);
        IncrementX(e, source);
        IncrementX(e, destination);
        n += 1;
        // X becomes 0 only by stepping from 39, so zero means this step finished the auxiliary
        // row. Without stopAtEnd the auxiliary pointer simply starts its same row again.
        if (stopAtEnd && (e.reg[5] & 0x3F) == 0) return;
        // The main pointer's row end either stops the move or advances to the next row, whether it
        // is source or destination.
        if ((e.reg[7] & 0x3F) == 0) {
            if (stopAtEnd) return;
            IncrementY(e);
        }
    }
}

// KRL: the attribute nibble of a two-character 80-column word. Address bit 11
// picks the right character (low nibble of plane 1) or the left one (high
// nibble of plane 2).
static void KrlWrite(Ef9345State& e, int a) {
    MemoryAt(e, a) = e.reg[1];
    uint8_t r3 = e.reg[3];
    // Both branches reach the same attribute byte, 0x1000 above the left character. For a word at
    // 0, the left character is at 0x0000, the right at 0x0800 and the attributes at 0x1000. The
    // neighbour's nibble is preserved.
    if (a & 0x800) {
        uint8_t& m = MemoryAt(e, a + 0x800);
        m = static_cast<uint8_t>((m & 0xF0) | (r3 & 0x0F));
    } else {
        uint8_t& m = MemoryAt(e, a + 0x1000);
        m = static_cast<uint8_t>((m & 0x0F) | (r3 & 0xF0));
    }
}

// Bit 7 of R7 is address bit 11, so the pointer visits the left character, then the right one, and
// only then the next column. The row does not change.
static void KrlIncrement(Ef9345State& e) {
    uint8_t& r7 = e.reg[7];
    if (!(r7 & 0x80)) {
        r7 |= 0x80;
    } else {
        r7 &= 0x7F;
        IncrementX(e, kMainPointer);
    }
}

void ExecuteCommand(Ef9345State& e, uint8_t code) {
    // Flags are rebuilt before the pointers move. Codes with bit 7 set, block moves included,
    // start with both at-end flags clear, so their increments do not raise wrapped.
    e.wrapped = e.mainAtEnd = e.auxAtEnd = false;
    if ((code >> 4) == 0x3 && (e.reg[5] & 0x3F) == 39) e.auxAtEnd = true;
    if (!(code & 0x80) && (e.reg[7] & 0x3F) == 39) e.mainAtEnd = true;

    switch (code) {
        case 0x00:
        case 0x01: {
            int a = PointerAddress(e, kMainPointer);
            MemoryAt(e, a) = e.reg[1];
            MemoryAt(e, a + 0x800) = e.reg[2];
            MemoryAt(e, a + 0x1000) = e.reg[3];
            e.busyCycles = 16;
            // In the load and store commands, bit 0 of the code asks for the increment after the
            // access.
            if (code & 1) IncrementX(e, kMainPointer);
            break;
        }
        case 0x02:
        case 0x03: {
            int a = PointerAddress(e, kMainPointer);
            MemoryAt(e, a) = e.reg[1];
            MemoryAt(e, a + 0x800) = e.reg[2];
            e.busyCycles = 22;
            if (code & 1) IncrementX(e, kMainPointer);
            break;
        }
        case 0x08:
        case 0x09: {
            int a = PointerAddress(e, kMainPointer);
            e.reg[1] = MemoryAt(e, a);
            e.reg[2] = MemoryAt(e, a + 0x800);
            e.reg[3] = MemoryAt(e, a + 0x1000);
            e.busyCycles = 30;
            if (code & 1) IncrementX(e, kMainPointer);
            break;
        }
        case 0x0A:
        case 0x0B: {
            int a = PointerAddress(e, kMainPointer);
            e.reg[1] = MemoryAt(e, a);
            e.reg[2] = MemoryAt(e, a + 0x800);
            e.busyCycles = 30;
            if (code & 1) IncrementX(e, kMainPointer);
            break;
        }
        case 0x30:
        case 0x31:
            MemoryAt(e, PointerAddress(e, kMainPointer)) = e.reg[1];
            e.busyCycles = 16;
            if (code & 1) {
                IncrementX(e, kMainPointer);
                // The one-byte main pointer commands carry into the next row at the end of a line;
                // the two- and three-byte ones stay in their row.
                if ((e.reg[7] & 0x3F) == 0) IncrementY(e);
            }
            break;
        case 0x34:
        case 0x35:
            MemoryAt(e, PointerAddress(e, kAuxPointer)) = e.reg[1];
            e.busyCycles = 16;
            if (code & 1) IncrementX(e, kAuxPointer);
            break;
        case 0x38:
        case 0x39:
            e.reg[1] = MemoryAt(e, PointerAddress(e, kMainPointer));
            e.busyCycles = 18;
            if (code & 1) {
                IncrementX(e, kMainPointer);
                if ((e.reg[7] & 0x3F) == 0) IncrementY(e);
            }
            break;
        case 0x3C:
        case 0x3D:
            e.reg[1] = MemoryAt(e, PointerAddress(e, kAuxPointer));
            e.busyCycles = 18;
            if (code & 1) IncrementX(e, kAuxPointer);
            break;
        case 0x50:
        case 0x51:
            KrlWrite(e, PointerAddress(e, kMainPointer));
            e.busyCycles = 50;
            if (code & 1) KrlIncrement(e);
            break;
        case 0x58:
        case 0x59: {
            int a = PointerAddress(e, kMainPointer);
            e.reg[1] = MemoryAt(e, a);
            // R3 receives the whole attribute byte with both nibbles in place, so KrlWrite can
            // later take whichever half its address selects.
            e.reg[3] = MemoryAt(e, a + ((a & 0x800) ? 0x800 : 0x1000));
            e.busyCycles = 46;
            if (code & 1) KrlIncrement(e);
            break;
        }
        // The drawer, glyph sets, margin and display origin are derived from these five registers,
        // so each write must be followed by Ef9345SelectMode.
        case 0x81: e.tgs = e.reg[1]; e.busyCycles = 8; Ef9345SelectMode(e); break;
        case 0x82: e.mat = e.reg[1]; e.busyCycles = 8; Ef9345SelectMode(e); break;
        case 0x83: e.pat = e.reg[1]; e.busyCycles = 8; Ef9345SelectMode(e); break;
        case 0x84: e.dor = e.reg[1]; e.busyCycles = 8; Ef9345SelectMode(e); break;
        case 0x87: e.ror = e.reg[1]; e.busyCycles = 8; Ef9345SelectMode(e); break;
        case 0x88: e.reg[1] = characterRom[RomAddress(e)]; e.busyCycles = 14; break;
        case 0x89: e.reg[1] = e.tgs; e.busyCycles = 14; break;
        case 0x8A: e.reg[1] = e.mat; e.busyCycles = 14; break;
        case 0x8B: e.reg[1] = e.pat; e.busyCycles = 14; break;
        case 0x8C: e.reg[1] = e.dor; e.busyCycles = 14; break;
        case 0x8F: e.reg[1] = e.ror; e.busyCycles = 14; break;
        case 0xB0: IncrementY(e); e.busyCycles = 8; break;
        case 0xD5: case 0xD6: case 0xD9: case 0xDA:
        case 0xE5: case 0xE6: case 0xE9: case 0xEA:
        case 0xF5: case 0xF6: case 0xF9: case 0xFA: {
            // The high digit gives the plane count, the low digit the direction and stop rule:
            // 0xE6 moves two planes from main to auxiliary without stopping at a row end.
            int planes = code >= 0xF0 ? 3 : code >= 0xE0 ? 2 : 1;
            int low = code & 0x0F;
            bool fromMain = low == 0x5 || low == 0x6;
            MoveBlock(e, planes, fromMain ? kMainPointer : kAuxPointer,
                      fromMain ? kAuxPointer : kMainPointer, low == 0x5 || low == 0x9);
            break;
        }
        // Other codes leave pointers, memory and busyCycles alone, but the flags above have
        // already been updated.
        default: break;
    }
}

static uint8_t StatusByte(Ef9345State& e) {
    return static_cast<uint8_t>((e.busyCycles > 0 ? 0x80 : 0) | (e.wrapped ? 0x40 : 0) |
                                (e.mainAtEnd ? 0x20 : 0) | (e.auxAtEnd ? 0x10 : 0) |
                                (e.slotFlag ? 0x04 : 0));
}

void Ef9345PortWrite(Ef9345State& e, uint8_t address, uint8_t value) {
    if ((address & 0xF0) != 0x20) return;
    e.reg[address & 7] = value;
    // The register is stored first, so address 0x28 runs the value just written, while 0x2F sets
    // R7 and runs the command already in R0.
    if (address & 0x08) ExecuteCommand(e, e.reg[0]);
}

uint8_t Ef9345PortRead(Ef9345State& e, uint8_t address) {
    if ((address & 0xF0) != 0x20) return 0x80;
    e.status = StatusByte(e);
    int r = address & 7;
    // Taken before the command runs: a read of R1 with the execute bit returns the old R1, and the
    // command may then load the next one.
    uint8_t result = r == 0 ? e.status : e.reg[r];
    if (address & 0x08) ExecuteCommand(e, e.reg[0]);
    return result;
}

void Ef9345Reset(Ef9345State& e) {
    std::memset(e.memory, 0, sizeof e.memory);
    Ef9345BuildCharsets(e);
    std::memset(e.reg, 0, sizeof e.reg);
    e.tgs = e.mat = e.pat = e.dor = e.ror = 0;
    e.wrapped = e.mainAtEnd = e.auxAtEnd = e.slotFlag = false;
    // Must follow the clearing of the registers: with TGS and PAT at 0 it selects the three-byte
    // drawer.
    Ef9345SelectMode(e);
}

uint8_t Ef9345PeekMemory(Ef9345State& e, int address) { return e.memory[address & kEf9345AddressMask]; }

// Single place that maps the snapshot index to a register; null marks an index outside 0-12, which
// both callers check.
static uint8_t* RegisterByIndex(Ef9345State& e, int index) {
    if (index >= 0 && index < 8) return &e.reg[index];
    switch (index) {
        case 8: return &e.tgs;
        case 9: return &e.mat;
        case 10: return &e.pat;
        case 11: return &e.dor;
        case 12: return &e.ror;
        default: return nullptr;
    }
}

uint8_t Ef9345PeekRegister(Ef9345State& e, int index) {
    const uint8_t* r = RegisterByIndex(e, index);
    return r ? *r : 0;
}

void Ef9345PokeRegister(Ef9345State& e, int index, uint8_t value) {
    if (uint8_t* r = RegisterByIndex(e, index)) *r = value;
}

uint8_t Ef9345PeekStatus(Ef9345State& e) { return StatusByte(e); }
