// The ED page: 16-bit arithmetic and loads, I/O through (C), interrupt
// control, I and R, nibble rotates, the block instructions and the emulator
// trap ED FE. The undocumented mirrors of NEG, RETN, IM, IN and OUT act as
// their originals; every other opcode is two NOPs (8 cycles).
//
// A repeating block instruction runs one iteration per instruction: when it
// repeats, pc goes back onto the ED byte (21 cycles), so the loop (or the
// next call) fetches it again and an interrupt can come in between.
#pragma once

#include "core/z80/ops.h"

namespace z80ed {

constexpr int kBlockRepeat = 5;  // extra cycles of an iteration that repeats

template <int p>
Z80_INLINE uint16_t& EdPair(Z80State& s) {
    return Pair<p>(s, s.hl);
}

Z80_INLINE bool OddParity(unsigned v) { return !(pzsTable[v & 0xFF] & kFlagPV); }

// ADC / SBC HL,rr: bits 5 and 3 from the high byte of the result; WZ is
// the old HL + 1.
Z80_INLINE void AdcHL(Z80State& s, uint16_t v) {
    unsigned hl = s.hl;
    unsigned sum = hl + v + (RegF(s) & kFlagC);
    uint16_t r = static_cast<uint16_t>(sum);
    uint8_t f = static_cast<uint8_t>(((r >> 8) & (kFlagS | kFlagsXY)) | (r == 0 ? kFlagZ : 0) |
                                     (((hl ^ v ^ sum) >> 8) & kFlagH) |
                                     (((hl ^ ~unsigned(v)) & (hl ^ sum) & 0x8000) >> 13) | (sum >> 16));
    s.wz = static_cast<uint16_t>(hl + 1);
    s.hl = r;
    SetF(s, f);
}

Z80_INLINE void SbcHL(Z80State& s, uint16_t v) {
    unsigned hl = s.hl;
    unsigned diff = hl - v - (RegF(s) & kFlagC);
    uint16_t r = static_cast<uint16_t>(diff);
    uint8_t f = static_cast<uint8_t>(((r >> 8) & (kFlagS | kFlagsXY)) | (r == 0 ? kFlagZ : 0) |
                                     (((hl ^ v ^ diff) >> 8) & kFlagH) | (((hl ^ v) & (hl ^ diff) & 0x8000) >> 13) |
                                     kFlagN | ((diff >> 16) & kFlagC));
    s.wz = static_cast<uint16_t>(hl + 1);
    s.hl = r;
    SetF(s, f);
}

// IN r,(C): S, Z, P/V, bits 5 and 3 from the value, H = N = 0, C kept.
Z80_INLINE uint8_t InC(Z80State& s, Z80Bus& bus) {
    uint8_t v = BusIn(s, bus, s.bc);
    s.wz = static_cast<uint16_t>(s.bc + 1);
    SetF(s, static_cast<uint8_t>(pzsTable[v] | (RegF(s) & kFlagC)));
    return v;
}

Z80_INLINE void OutC(Z80State& s, Z80Bus& bus, uint8_t v) {
    BusOut(s, bus, s.bc, v);
    s.wz = static_cast<uint16_t>(s.bc + 1);
}

// LD A,I and LD A,R: P/V is IFF2. An interrupt accepted straight after
// reads that P/V as 0 (see Z80Interrupt), which matters only when this is
// the last instruction of the call.
Z80_INLINE void LoadAFromSpecial(Z80State& s, uint8_t v) {
    SetAF(s, v, static_cast<uint8_t>(zsTable[v] | (RegF(s) & kFlagC) | ((s.iff & kIffIff2) ? kFlagPV : 0)));
    s.airHold = s.cycleCount <= 0;
}

Z80_INLINE void SetInterruptMode(Z80State& s, uint8_t modeBits) {
    s.iff = static_cast<uint8_t>((s.iff & ~(kIffMode1 | kIffMode2)) | modeBits);
}

Z80_INLINE void Step(uint16_t& pair, int dir) { pair = static_cast<uint16_t>(pair + dir); }

// An iteration that repeats: back onto the ED byte, WZ just past it, bits
// 5 and 3 of F from pc's high byte.
Z80_INLINE void Repeat(Z80State& s) {
    s.pc = static_cast<uint16_t>(s.pc - 2);
    s.wz = static_cast<uint16_t>(s.pc + 1);
    SetF(s, static_cast<uint8_t>((RegF(s) & ~kFlagsXY) | (Hi(s.pc) & kFlagsXY)));
    s.cycleCount -= kBlockRepeat;
}

// LDI / LDD: H = N = 0, P/V = BC != 0, S Z C kept; with n = A + the byte
// moved, bit 5 is n's bit 1 and bit 3 is n's bit 3.
template <int dir>
Z80_INLINE void LoadStep(Z80State& s, Z80Bus& bus) {
    uint8_t v = Z80BusRead(bus, s.hl);
    Z80BusWrite(bus, s.de, v);
    Step(s.hl, dir);
    Step(s.de, dir);
    s.bc = static_cast<uint16_t>(s.bc - 1);
    uint8_t n = static_cast<uint8_t>(RegA(s) + v);
    SetF(s, static_cast<uint8_t>((RegF(s) & (kFlagS | kFlagZ | kFlagC)) | (s.bc ? kFlagPV : 0) | ((n << 4) & kFlagY) |
                                 (n & kFlagX)));
}

// CPI / CPD; returns true when the byte equals A. With n = A - byte - H,
// bit 5 is n's bit 1 and bit 3 is n's bit 3.
template <int dir>
Z80_INLINE bool CompareStep(Z80State& s, Z80Bus& bus) {
    uint8_t a = RegA(s);
    uint8_t v = Z80BusRead(bus, s.hl);
    Step(s.hl, dir);
    Step(s.wz, dir);
    s.bc = static_cast<uint16_t>(s.bc - 1);
    uint8_t r = static_cast<uint8_t>(a - v);
    uint8_t h = (a ^ v ^ r) & kFlagH;
    uint8_t n = static_cast<uint8_t>(r - (h >> 4));
    SetF(s, static_cast<uint8_t>((RegF(s) & kFlagC) | (zsTable[r] & ~kFlagsXY) | h | kFlagN | (s.bc ? kFlagPV : 0) |
                                 ((n << 4) & kFlagY) | (n & kFlagX)));
    return r == 0;
}

// Flags of INI, IND, OUTI, OUTD from the byte moved v and k (v plus C ± 1
// for input, v plus the new L for output).
Z80_INLINE void BlockIoFlags(Z80State& s, uint8_t b, uint8_t v, unsigned k) {
    uint8_t carry = k > 0xFF ? (kFlagH | kFlagC) : 0;
    SetF(s, static_cast<uint8_t>((zsTable[b]) | ((v >> 6) & kFlagN) | carry |
                                 (pzsTable[(k & 7) ^ b] & kFlagPV)));
}

// The repeating form's extra changes to P/V and H when B is not yet 0.
Z80_INLINE void BlockIoRepeat(Z80State& s) {
    uint8_t f = RegF(s);
    uint8_t b = Hi(s.bc);
    Repeat(s);
    f = static_cast<uint8_t>((f & ~kFlagsXY) | (Hi(s.pc) & kFlagsXY));
    if (f & kFlagC) {
        if (f & kFlagN) {
            if (OddParity((b - 1) & 7)) f ^= kFlagPV;
            f = static_cast<uint8_t>((f & ~kFlagH) | ((b & 0x0F) == 0 ? kFlagH : 0));
        } else {
            if (OddParity((b + 1) & 7)) f ^= kFlagPV;
            f = static_cast<uint8_t>((f & ~kFlagH) | ((b & 0x0F) == 0x0F ? kFlagH : 0));
        }
    } else if (OddParity(b & 7)) {
        f ^= kFlagPV;
    }
    SetF(s, f);
}

// INI / IND: the port address carries B before its decrement.
template <int dir>
Z80_INLINE void InStep(Z80State& s, Z80Bus& bus) {
    uint8_t v = BusIn(s, bus, s.bc);
    s.wz = static_cast<uint16_t>(s.bc + dir);
    Z80BusWrite(bus, s.hl, v);
    Step(s.hl, dir);
    uint8_t b = static_cast<uint8_t>(Hi(s.bc) - 1);
    SetHi(s.bc, b);
    BlockIoFlags(s, b, v, v + static_cast<uint8_t>(Lo(s.bc) + dir));
}

// OUTI / OUTD: the port address carries the decremented B.
template <int dir>
Z80_INLINE void OutStep(Z80State& s, Z80Bus& bus) {
    uint8_t b = static_cast<uint8_t>(Hi(s.bc) - 1);
    SetHi(s.bc, b);
    uint8_t v = Z80BusRead(bus, s.hl);
    Step(s.hl, dir);
    BusOut(s, bus, s.bc, v);
    s.wz = static_cast<uint16_t>(s.bc + dir);
    BlockIoFlags(s, b, v, v + unsigned(Lo(s.hl)));
}

template <int dir>
Z80_INLINE void LoadRepeat(Z80State& s, Z80Bus& bus) {
    LoadStep<dir>(s, bus);
    if (s.bc != 0) Repeat(s);
}

template <int dir>
Z80_INLINE void CompareRepeat(Z80State& s, Z80Bus& bus) {
    bool match = CompareStep<dir>(s, bus);
    if (s.bc != 0 && !match) Repeat(s);
}

template <int dir>
Z80_INLINE void InRepeat(Z80State& s, Z80Bus& bus) {
    InStep<dir>(s, bus);
    if (Hi(s.bc) != 0) BlockIoRepeat(s);
}

template <int dir>
Z80_INLINE void OutRepeat(Z80State& s, Z80Bus& bus) {
    OutStep<dir>(s, bus);
    if (Hi(s.bc) != 0) BlockIoRepeat(s);
}

Z80_INLINE void Neg(Z80State& s) {
    uint8_t a = RegA(s);
    SetA(s, 0);
    Alu8<2>(s, a);
}

// RETN, RETI and their mirrors: IFF1 from IFF2.
Z80_INLINE void ReturnFromInterrupt(Z80State& s, Z80Bus& bus) {
    s.iff = static_cast<uint8_t>((s.iff & ~kIffIff1) | ((s.iff & kIffIff2) ? kIffIff1 : 0));
    s.pc = s.wz = Pop16(s, bus);
}

}  // namespace z80ed

Z80_INLINE void EdPage(Z80State& s, Z80Bus& bus) {
    using namespace z80ed;
    uint8_t opcode = FetchOpcode(s, bus);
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
        // OUT (C),r; 71 writes 0.
        case 0x41: OutC(s, bus, Hi(s.bc)); break;
        case 0x49: OutC(s, bus, Lo(s.bc)); break;
        case 0x51: OutC(s, bus, Hi(s.de)); break;
        case 0x59: OutC(s, bus, Lo(s.de)); break;
        case 0x61: OutC(s, bus, Hi(s.hl)); break;
        case 0x69: OutC(s, bus, Lo(s.hl)); break;
        case 0x71: OutC(s, bus, 0); break;
        case 0x79: OutC(s, bus, RegA(s)); break;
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
        case 0x43: s.wz = Fetch16(s, bus); Write16(bus, s.wz++, EdPair<0>(s)); break;
        case 0x53: s.wz = Fetch16(s, bus); Write16(bus, s.wz++, EdPair<1>(s)); break;
        case 0x63: s.wz = Fetch16(s, bus); Write16(bus, s.wz++, EdPair<2>(s)); break;
        case 0x73: s.wz = Fetch16(s, bus); Write16(bus, s.wz++, EdPair<3>(s)); break;
        case 0x4B: s.wz = Fetch16(s, bus); EdPair<0>(s) = Read16(bus, s.wz++); break;
        case 0x5B: s.wz = Fetch16(s, bus); EdPair<1>(s) = Read16(bus, s.wz++); break;
        case 0x6B: s.wz = Fetch16(s, bus); EdPair<2>(s) = Read16(bus, s.wz++); break;
        case 0x7B: s.wz = Fetch16(s, bus); EdPair<3>(s) = Read16(bus, s.wz++); break;
        // NEG and its mirrors
        case 0x44: case 0x4C: case 0x54: case 0x5C: case 0x64: case 0x6C: case 0x74: case 0x7C:
            Neg(s);
            break;
        // RETN, RETI and the mirrors
        case 0x45: case 0x4D: case 0x55: case 0x5D: case 0x65: case 0x6D: case 0x75: case 0x7D:
            ReturnFromInterrupt(s, bus);
            break;
        case 0x46: case 0x4E: case 0x66: case 0x6E: SetInterruptMode(s, 0); break;
        case 0x56: case 0x76: SetInterruptMode(s, kIffMode1); break;
        case 0x5E: case 0x7E: SetInterruptMode(s, kIffMode2); break;
        case 0x47: s.i = RegA(s); break;
        case 0x4F: s.r = RegA(s); break;
        case 0x57: LoadAFromSpecial(s, s.i); break;
        case 0x5F: LoadAFromSpecial(s, s.r); break;
        case 0x67: {  // RRD
            uint8_t m = Z80BusRead(bus, s.hl), a = RegA(s);
            Z80BusWrite(bus, s.hl, static_cast<uint8_t>(a << 4 | m >> 4));
            a = static_cast<uint8_t>((a & 0xF0) | (m & 0x0F));
            SetAF(s, a, static_cast<uint8_t>(pzsTable[a] | (RegF(s) & kFlagC)));
            s.wz = static_cast<uint16_t>(s.hl + 1);
            break;
        }
        case 0x6F: {  // RLD
            uint8_t m = Z80BusRead(bus, s.hl), a = RegA(s);
            Z80BusWrite(bus, s.hl, static_cast<uint8_t>(m << 4 | (a & 0x0F)));
            a = static_cast<uint8_t>((a & 0xF0) | m >> 4);
            SetAF(s, a, static_cast<uint8_t>(pzsTable[a] | (RegF(s) & kFlagC)));
            s.wz = static_cast<uint16_t>(s.hl + 1);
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
        case 0xB1: CompareRepeat<1>(s, bus); break;
        case 0xB9: CompareRepeat<-1>(s, bus); break;
        case 0xB2: InRepeat<1>(s, bus); break;
        case 0xBA: InRepeat<-1>(s, bus); break;
        case 0xB3: OutRepeat<1>(s, bus); break;
        case 0xBB: OutRepeat<-1>(s, bus); break;
        case 0xFE:  // emulator trap; pc is past the two bytes
            BusTrap(s, bus);
            break;
        default:
            break;
    }
}
