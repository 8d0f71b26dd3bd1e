// The ED page: 16-bit arithmetic and loads, I/O through (C), interrupt
// control, I and R, nibble rotates, the block instructions and the emulator
// trap ED FE. Undefined opcodes and the undocumented mirrors have no effect
// and cost nothing.
//
// A repeating block instruction runs iterations of 21 cycles inside one
// call until its count is exhausted (the last iteration then costs 16), a
// compare matches, or the budget is spent; in the last case pc goes back
// onto the ED byte so the next call carries on. CPDR never stops for the
// budget.
#include "core/z80/ops.h"

namespace {

constexpr int kBlockIteration = 21;
constexpr int kBlockLastRefund = 5;

template <int p>
Z80_INLINE uint16_t& EdPair(Z80State& s) {
    return Pair<p>(s, s.hl);
}

Z80_INLINE void AdcHL(Z80State& s, uint16_t v) {
    unsigned hl = s.hl;
    unsigned sum = hl + v + (RegF(s) & kFlagC);
    uint16_t r = static_cast<uint16_t>(sum);
    uint8_t f = static_cast<uint8_t>(((r >> 8) & kFlagS) | (r == 0 ? kFlagZ : 0) | (((hl ^ v ^ sum) >> 8) & kFlagH) |
                                     (((hl ^ ~unsigned(v)) & (hl ^ sum) & 0x8000) >> 13) | (sum >> 16));
    s.hl = r;
    SetF(s, f);
}

Z80_INLINE void SbcHL(Z80State& s, uint16_t v) {
    unsigned hl = s.hl;
    unsigned diff = hl - v - (RegF(s) & kFlagC);
    uint16_t r = static_cast<uint16_t>(diff);
    uint8_t f = static_cast<uint8_t>(((r >> 8) & kFlagS) | (r == 0 ? kFlagZ : 0) | (((hl ^ v ^ diff) >> 8) & kFlagH) |
                                     (((hl ^ v) & (hl ^ diff) & 0x8000) >> 13) | kFlagN | ((diff >> 16) & kFlagC));
    s.hl = r;
    SetF(s, f);
}

// IN r,(C): S, Z, P/V from the value, H = N = 0, C kept.
Z80_INLINE uint8_t InC(Z80State& s, Z80Bus& bus) {
    uint8_t v = bus.in(bus.context, s.bc);
    SetF(s, static_cast<uint8_t>(pzsTable[v] | (RegF(s) & kFlagC)));
    return v;
}

// LD A,I and LD A,R: P/V is IFF2.
Z80_INLINE void LoadAFromSpecial(Z80State& s, uint8_t v) {
    s.af = Word(v, static_cast<uint8_t>(zsTable[v] | (RegF(s) & kFlagC) | ((s.iff & kIffIff2) ? kFlagPV : 0)));
}

Z80_INLINE void SetInterruptMode(Z80State& s, uint8_t modeBits) {
    s.iff = static_cast<uint8_t>((s.iff & ~(kIffMode1 | kIffMode2)) | modeBits);
}

Z80_INLINE void Step(uint16_t& pair, int dir) { pair = static_cast<uint16_t>(pair + dir); }

// LDI / LDD: H = N = 0, P/V = BC != 0, everything else kept.
template <int dir>
Z80_INLINE void LoadStep(Z80State& s, Z80Bus& bus) {
    Z80BusWrite(bus, s.de, Z80BusRead(bus, s.hl));
    Step(s.hl, dir);
    Step(s.de, dir);
    s.bc = static_cast<uint16_t>(s.bc - 1);
    SetF(s, static_cast<uint8_t>((RegF(s) & ~(kFlagH | kFlagN | kFlagPV)) | (s.bc ? kFlagPV : 0)));
}

// CPI / CPD; returns true when the byte equals A.
template <int dir>
Z80_INLINE bool CompareStep(Z80State& s, Z80Bus& bus) {
    uint8_t a = RegA(s);
    uint8_t v = Z80BusRead(bus, s.hl);
    Step(s.hl, dir);
    s.bc = static_cast<uint16_t>(s.bc - 1);
    uint8_t r = static_cast<uint8_t>(a - v);
    SetF(s, static_cast<uint8_t>((RegF(s) & kFlagC) | zsTable[r] | ((a ^ v ^ r) & kFlagH) | kFlagN |
                                 (s.bc ? kFlagPV : 0)));
    return r == 0;
}

// INI / IND: the port address carries B before its decrement.
template <int dir>
Z80_INLINE void InStep(Z80State& s, Z80Bus& bus) {
    uint8_t v = bus.in(bus.context, s.bc);
    Z80BusWrite(bus, s.hl, v);
    Step(s.hl, dir);
    uint8_t b = static_cast<uint8_t>(Hi(s.bc) - 1);
    SetHi(s.bc, b);
    SetF(s, static_cast<uint8_t>(kFlagN | (b == 0 ? kFlagZ : 0)));
}

// OUTI / OUTD: the port address carries the decremented B.
template <int dir>
Z80_INLINE void OutStep(Z80State& s, Z80Bus& bus) {
    uint8_t b = static_cast<uint8_t>(Hi(s.bc) - 1);
    SetHi(s.bc, b);
    uint8_t v = Z80BusRead(bus, s.hl);
    Step(s.hl, dir);
    bus.out(bus.context, s.bc, v);
    bool carry = v + Lo(s.hl) > 255;
    SetF(s, static_cast<uint8_t>(kFlagN | (b == 0 ? kFlagZ : 0) | (carry ? (kFlagH | kFlagC) : 0)));
}

// Ends an iteration: true when the repetition stops.
Z80_INLINE bool BlockDone(Z80State& s, bool exhausted) {
    s.cycleCount -= kBlockIteration;
    if (exhausted) {
        s.cycleCount += kBlockLastRefund;
        return true;
    }
    if (s.cycleCount <= 0) {
        s.pc = static_cast<uint16_t>(s.pc - 2);
        return true;
    }
    return false;
}

template <int dir>
void LoadRepeat(Z80State& s, Z80Bus& bus) {
    for (;;) {
        LoadStep<dir>(s, bus);
        if (BlockDone(s, s.bc == 0)) return;
    }
}

template <int dir, bool budgetStops>
void CompareRepeat(Z80State& s, Z80Bus& bus) {
    for (;;) {
        bool match = CompareStep<dir>(s, bus);
        s.cycleCount -= kBlockIteration;
        if (s.bc == 0 || match) {
            s.cycleCount += kBlockLastRefund;
            return;
        }
        if (budgetStops && s.cycleCount <= 0) {
            s.pc = static_cast<uint16_t>(s.pc - 2);
            return;
        }
    }
}

template <int dir>
void InRepeat(Z80State& s, Z80Bus& bus) {
    for (;;) {
        InStep<dir>(s, bus);
        if (BlockDone(s, Hi(s.bc) == 0)) return;
    }
}

template <int dir>
void OutRepeat(Z80State& s, Z80Bus& bus) {
    for (;;) {
        OutStep<dir>(s, bus);
        if (BlockDone(s, Hi(s.bc) == 0)) return;
    }
}

}  // namespace

void Z80ExecED(Z80State& s, Z80Bus& bus) {
    int32_t entry = s.cycleCount;
    uint8_t opcode = Fetch8(s, bus);
    s.cycleCount -= edCycles[opcode];
    switch (opcode) {
        // IN r,(C); 70 sets the flags only.
        case 0x40: SetHi(s.bc, InC(s, bus)); break;
        case 0x48: SetLo(s.bc, InC(s, bus)); break;
        case 0x50: SetHi(s.de, InC(s, bus)); break;
        case 0x58: SetLo(s.de, InC(s, bus)); break;
        case 0x60: SetHi(s.hl, InC(s, bus)); break;
        case 0x68: SetLo(s.hl, InC(s, bus)); break;
        case 0x70: InC(s, bus); break;
        case 0x78: SetA(s, InC(s, bus)); break;
        // OUT (C),r
        case 0x41: bus.out(bus.context, s.bc, Hi(s.bc)); break;
        case 0x49: bus.out(bus.context, s.bc, Lo(s.bc)); break;
        case 0x51: bus.out(bus.context, s.bc, Hi(s.de)); break;
        case 0x59: bus.out(bus.context, s.bc, Lo(s.de)); break;
        case 0x61: bus.out(bus.context, s.bc, Hi(s.hl)); break;
        case 0x69: bus.out(bus.context, s.bc, Lo(s.hl)); break;
        case 0x79: bus.out(bus.context, s.bc, RegA(s)); break;
        // SBC HL,rr / ADC HL,rr
        case 0x42: SbcHL(s, s.bc); break;
        case 0x52: SbcHL(s, s.de); break;
        case 0x62: SbcHL(s, s.hl); break;
        case 0x72: SbcHL(s, s.sp); break;
        case 0x4A: AdcHL(s, s.bc); break;
        case 0x5A: AdcHL(s, s.de); break;
        case 0x6A: AdcHL(s, s.hl); break;
        case 0x7A: AdcHL(s, s.sp); break;
        // LD (nn),rr / LD rr,(nn)
        case 0x43: Write16(bus, Fetch16(s, bus), EdPair<0>(s)); break;
        case 0x53: Write16(bus, Fetch16(s, bus), EdPair<1>(s)); break;
        case 0x63: Write16(bus, Fetch16(s, bus), EdPair<2>(s)); break;
        case 0x73: Write16(bus, Fetch16(s, bus), EdPair<3>(s)); break;
        case 0x4B: EdPair<0>(s) = Read16(bus, Fetch16(s, bus)); break;
        case 0x5B: EdPair<1>(s) = Read16(bus, Fetch16(s, bus)); break;
        case 0x6B: EdPair<2>(s) = Read16(bus, Fetch16(s, bus)); break;
        case 0x7B: EdPair<3>(s) = Read16(bus, Fetch16(s, bus)); break;
        case 0x44: {  // NEG: the flags of 0 - A
            uint8_t a = RegA(s);
            SetA(s, 0);
            Alu8<2>(s, a);
            break;
        }
        case 0x45:  // RETN
        case 0x4D:  // RETI
            s.iff = static_cast<uint8_t>((s.iff & ~kIffIff1) | ((s.iff & kIffIff2) ? kIffIff1 : 0));
            s.pc = Pop16(s, bus);
            break;
        case 0x46: SetInterruptMode(s, 0); break;
        case 0x56: SetInterruptMode(s, kIffMode1); break;
        case 0x5E: SetInterruptMode(s, kIffMode2); break;
        case 0x47: s.i = RegA(s); break;
        case 0x4F: s.r = RegA(s); break;
        case 0x57: LoadAFromSpecial(s, s.i); break;
        case 0x5F: {
            // R is not advanced by fetches: reading it adds the cycles left
            // in the call to its low seven bits (8 with the usual budget 1).
            uint8_t v = static_cast<uint8_t>((s.r & 0x80) | ((s.r - s.cycleCount) & 0x7F));
            s.r = v;
            LoadAFromSpecial(s, v);
            break;
        }
        case 0x67: {  // RRD
            uint8_t m = Z80BusRead(bus, s.hl), a = RegA(s);
            Z80BusWrite(bus, s.hl, static_cast<uint8_t>(a << 4 | m >> 4));
            a = static_cast<uint8_t>((a & 0xF0) | (m & 0x0F));
            s.af = Word(a, static_cast<uint8_t>(pzsTable[a] | (RegF(s) & kFlagC)));
            break;
        }
        case 0x6F: {  // RLD
            uint8_t m = Z80BusRead(bus, s.hl), a = RegA(s);
            Z80BusWrite(bus, s.hl, static_cast<uint8_t>(m << 4 | (a & 0x0F)));
            a = static_cast<uint8_t>((a & 0xF0) | m >> 4);
            s.af = Word(a, static_cast<uint8_t>(pzsTable[a] | (RegF(s) & kFlagC)));
            break;
        }
        case 0xA0: LoadStep<1>(s, bus); break;
        case 0xA8: LoadStep<-1>(s, bus); break;
        case 0xA1: CompareStep<1>(s, bus); break;
        case 0xA9: CompareStep<-1>(s, bus); break;
        case 0xA2: InStep<1>(s, bus); break;
        case 0xAA: InStep<-1>(s, bus); break;
        case 0xA3: OutStep<1>(s, bus); break;
        case 0xAB: OutStep<-1>(s, bus); break;
        case 0xB0: LoadRepeat<1>(s, bus); break;
        case 0xB8: LoadRepeat<-1>(s, bus); break;
        case 0xB1: CompareRepeat<1, true>(s, bus); break;
        case 0xB9: CompareRepeat<-1, false>(s, bus); break;
        case 0xB2: InRepeat<1>(s, bus); break;
        case 0xBA: InRepeat<-1>(s, bus); break;
        case 0xB3: OutRepeat<1>(s, bus); break;
        case 0xBB: OutRepeat<-1>(s, bus); break;
        case 0xFE:  // emulator trap; pc is past the two bytes
            if (bus.trap) bus.trap(bus.context, s);
            break;
        case 0xED:  // the second ED starts a new instruction
            s.pc = static_cast<uint16_t>(s.pc - 1);
            break;
        default:
            break;
    }
    CountFreeStep(s, entry);
}
