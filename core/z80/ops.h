// Pieces shared by the instruction pages: fetches, stack, register codes,
// the flag rules, and the base page written once as a template that the
// DD/FD page instantiates again with HL replaced by IX or IY.
//
// Flags: bits 5 and 3 of F (kFlagY, kFlagX) are copies of bits 5 and 3 of
// the result unless an instruction says otherwise. Every instruction that
// produces flags writes them through SetF or SetAF, which also note them
// in q for SCF and CCF.
#pragma once

#include "core/z80/tables.h"
#include "core/z80/z80.h"

#define Z80_INLINE [[gnu::always_inline]] inline

// Expands M(n) for every opcode n of a page (for 256-way switches).
#define Z80_X4(M, b) M(b) M(b + 1) M(b + 2) M(b + 3)
#define Z80_X16(M, b) Z80_X4(M, b) Z80_X4(M, b + 4) Z80_X4(M, b + 8) Z80_X4(M, b + 12)
#define Z80_X64(M, b) Z80_X16(M, b) Z80_X16(M, b + 16) Z80_X16(M, b + 32) Z80_X16(M, b + 48)
#define Z80_X256(M) Z80_X64(M, 0) Z80_X64(M, 64) Z80_X64(M, 128) Z80_X64(M, 192)

constexpr uint8_t kFlagY = 0x20;
constexpr uint8_t kFlagX = 0x08;
constexpr uint8_t kFlagsXY = kFlagY | kFlagX;
constexpr uint8_t kFlagsSZP = kFlagS | kFlagZ | kFlagPV;

Z80_INLINE uint16_t Word(uint8_t hi, uint8_t lo) { return static_cast<uint16_t>(hi << 8 | lo); }
Z80_INLINE uint8_t RegA(const Z80State& s) { return Hi(s.af); }
Z80_INLINE uint8_t RegF(const Z80State& s) { return Lo(s.af); }
Z80_INLINE void SetA(Z80State& s, uint8_t a) { s.af = Word(a, Lo(s.af)); }
Z80_INLINE void SetF(Z80State& s, uint8_t f) {
    s.af = Word(Hi(s.af), f);
    s.q = f;
}
Z80_INLINE void SetAF(Z80State& s, uint8_t a, uint8_t f) {
    s.af = Word(a, f);
    s.q = f;
}
Z80_INLINE void SetHi(uint16_t& pair, uint8_t v) { pair = Word(v, Lo(pair)); }
Z80_INLINE void SetLo(uint16_t& pair, uint8_t v) { pair = Word(Hi(pair), v); }

// One opcode fetch (M1): R counts it in its low seven bits.
Z80_INLINE void CountM1(Z80State& s) { s.r = static_cast<uint8_t>((s.r & 0x80) | ((s.r + 1) & 0x7F)); }
Z80_INLINE void UncountM1(Z80State& s) { s.r = static_cast<uint8_t>((s.r & 0x80) | ((s.r - 1) & 0x7F)); }

Z80_INLINE uint8_t FetchOpcode(Z80State& s, Z80Bus& bus) {
    CountM1(s);
    uint8_t v = Z80BusRead(bus, s.pc);
    s.pc = static_cast<uint16_t>(s.pc + 1);
    return v;
}

Z80_INLINE uint8_t Fetch8(Z80State& s, Z80Bus& bus) {
    uint8_t v = Z80BusRead(bus, s.pc);
    s.pc = static_cast<uint16_t>(s.pc + 1);
    return v;
}

Z80_INLINE uint16_t Read16(const Z80Bus& bus, uint16_t address) {
    uint8_t lo = Z80BusRead(bus, address);
    return Word(Z80BusRead(bus, static_cast<uint16_t>(address + 1)), lo);
}

Z80_INLINE void Write16(Z80Bus& bus, uint16_t address, uint16_t v) {
    Z80BusWrite(bus, address, Lo(v));
    Z80BusWrite(bus, static_cast<uint16_t>(address + 1), Hi(v));
}

Z80_INLINE uint16_t Fetch16(Z80State& s, Z80Bus& bus) {
    uint16_t v = Read16(bus, s.pc);
    s.pc = static_cast<uint16_t>(s.pc + 2);
    return v;
}

// High byte at sp - 1 first, then the low byte at sp - 2.
Z80_INLINE void Push16(Z80State& s, Z80Bus& bus, uint16_t v) {
    s.sp = static_cast<uint16_t>(s.sp - 1);
    Z80BusWrite(bus, s.sp, Hi(v));
    s.sp = static_cast<uint16_t>(s.sp - 1);
    Z80BusWrite(bus, s.sp, Lo(v));
}

Z80_INLINE uint16_t Pop16(Z80State& s, Z80Bus& bus) {
    uint16_t v = Read16(bus, s.sp);
    s.sp = static_cast<uint16_t>(s.sp + 2);
    return v;
}

// The pages after a prefix; inlined into the execution loop.
Z80_INLINE void CbPage(Z80State& s, Z80Bus& bus);
Z80_INLINE void EdPage(Z80State& s, Z80Bus& bus);
Z80_INLINE void IndexedPage(Z80State& s, Z80Bus& bus, uint16_t& index);
Z80_INLINE void IndexedCbPage(Z80State& s, Z80Bus& bus, uint16_t& index);

// The callbacks, with the caller's record bus.home, of which s may be a copy
// (see Z80Execute): a port callback finds its cycle count up to date (for
// Z80CyclesRun), the trap the whole record, whose changes are taken back.
Z80_INLINE uint8_t BusIn(Z80State& s, Z80Bus& bus, uint16_t port) {
    bus.home->cycleCount = s.cycleCount;
    return bus.in(bus.context, port);
}
Z80_INLINE void BusOut(Z80State& s, Z80Bus& bus, uint16_t port, uint8_t value) {
    bus.home->cycleCount = s.cycleCount;
    bus.out(bus.context, port, value);
}
Z80_INLINE void BusTrap(Z80State& s, Z80Bus& bus) {
    if (!bus.trap) return;
    *bus.home = s;
    bus.trap(bus.context, *bus.home);
    s = *bus.home;
}

// XY + d with the displacement byte fetched at pc; WZ takes the address.
Z80_INLINE uint16_t IndexAddress(Z80State& s, Z80Bus& bus, uint16_t xy) {
    int8_t d = static_cast<int8_t>(Fetch8(s, bus));
    s.wz = static_cast<uint16_t>(xy + d);
    return s.wz;
}

// Register codes 0 B, 1 C, 2 D, 3 E, 4 H, 5 L, 7 A; H and L are the halves
// of `hl`, which is HL or the index register.
template <int code>
Z80_INLINE uint8_t Get8(const Z80State& s, const uint16_t& hl) {
    static_assert(code != 6, "code 6 is the memory operand");
    if constexpr (code == 0) return Hi(s.bc);
    else if constexpr (code == 1) return Lo(s.bc);
    else if constexpr (code == 2) return Hi(s.de);
    else if constexpr (code == 3) return Lo(s.de);
    else if constexpr (code == 4) return Hi(hl);
    else if constexpr (code == 5) return Lo(hl);
    else return Hi(s.af);
}

template <int code>
Z80_INLINE void Set8(Z80State& s, uint16_t& hl, uint8_t v) {
    static_assert(code != 6, "code 6 is the memory operand");
    if constexpr (code == 0) SetHi(s.bc, v);
    else if constexpr (code == 1) SetLo(s.bc, v);
    else if constexpr (code == 2) SetHi(s.de, v);
    else if constexpr (code == 3) SetLo(s.de, v);
    else if constexpr (code == 4) SetHi(hl, v);
    else if constexpr (code == 5) SetLo(hl, v);
    else SetA(s, v);
}

// The same with the code known only at run time (H and L the real ones).
Z80_INLINE void SetRegister(Z80State& s, int code, uint8_t v) {
    switch (code) {
        case 0: SetHi(s.bc, v); break;
        case 1: SetLo(s.bc, v); break;
        case 2: SetHi(s.de, v); break;
        case 3: SetLo(s.de, v); break;
        case 4: SetHi(s.hl, v); break;
        case 5: SetLo(s.hl, v); break;
        case 7: SetA(s, v); break;
        default: break;
    }
}

// Pairs 0 BC, 1 DE, 2 HL (or the index register), 3 SP.
template <int p>
Z80_INLINE uint16_t& Pair(Z80State& s, uint16_t& hl) {
    if constexpr (p == 0) return s.bc;
    else if constexpr (p == 1) return s.de;
    else if constexpr (p == 2) return hl;
    else return s.sp;
}

// Conditions NZ, Z, NC, C, PO, PE, P, M.
template <int cc>
Z80_INLINE bool Condition(const Z80State& s) {
    uint8_t f = RegF(s);
    if constexpr (cc == 0) return !(f & kFlagZ);
    else if constexpr (cc == 1) return f & kFlagZ;
    else if constexpr (cc == 2) return !(f & kFlagC);
    else if constexpr (cc == 3) return f & kFlagC;
    else if constexpr (cc == 4) return !(f & kFlagPV);
    else if constexpr (cc == 5) return f & kFlagPV;
    else if constexpr (cc == 6) return !(f & kFlagS);
    else return f & kFlagS;
}

// 8-bit arithmetic and logic on A: 0 ADD, 1 ADC, 2 SUB, 3 SBC, 4 AND,
// 5 XOR, 6 OR, 7 CP. zsTable and pzsTable carry bits 5 and 3 of their
// index; CP takes them from the operand.
template <int op>
Z80_INLINE void Alu8(Z80State& s, uint8_t v) {
    unsigned a = RegA(s);
    if constexpr (op == 0 || op == 1) {
        unsigned carry = op == 1 ? (RegF(s) & kFlagC) : 0;
        unsigned sum = a + v + carry;
        uint8_t r = static_cast<uint8_t>(sum);
        uint8_t f = static_cast<uint8_t>(zsTable[r] | ((a ^ v ^ r) & kFlagH) |
                                         (((a ^ ~v) & (a ^ r) & 0x80) >> 5) | (sum >> 8));
        SetAF(s, r, f);
    } else if constexpr (op == 2 || op == 3 || op == 7) {
        unsigned borrow = op == 3 ? (RegF(s) & kFlagC) : 0;
        unsigned diff = a - v - borrow;
        uint8_t r = static_cast<uint8_t>(diff);
        uint8_t f = static_cast<uint8_t>(((a ^ v ^ r) & kFlagH) | (((a ^ v) & (a ^ r) & 0x80) >> 5) | kFlagN |
                                         ((diff >> 8) & kFlagC));
        if constexpr (op == 7) SetAF(s, static_cast<uint8_t>(a), static_cast<uint8_t>(f | (zsTable[r] & ~kFlagsXY) | (v & kFlagsXY)));
        else SetAF(s, r, static_cast<uint8_t>(f | zsTable[r]));
    } else if constexpr (op == 4) {
        uint8_t r = static_cast<uint8_t>(a & v);
        SetAF(s, r, static_cast<uint8_t>(pzsTable[r] | kFlagH));
    } else if constexpr (op == 5) {
        uint8_t r = static_cast<uint8_t>(a ^ v);
        SetAF(s, r, pzsTable[r]);
    } else {
        uint8_t r = static_cast<uint8_t>(a | v);
        SetAF(s, r, pzsTable[r]);
    }
}

Z80_INLINE uint8_t Inc8(Z80State& s, uint8_t v) {
    uint8_t r = static_cast<uint8_t>(v + 1);
    SetF(s, static_cast<uint8_t>((RegF(s) & kFlagC) | zsTable[r] | (r == 0x80 ? kFlagPV : 0) |
                                 ((r & 0x0F) == 0 ? kFlagH : 0)));
    return r;
}

Z80_INLINE uint8_t Dec8(Z80State& s, uint8_t v) {
    uint8_t r = static_cast<uint8_t>(v - 1);
    SetF(s, static_cast<uint8_t>((RegF(s) & kFlagC) | zsTable[r] | kFlagN | (r == 0x7F ? kFlagPV : 0) |
                                 ((r & 0x0F) == 0x0F ? kFlagH : 0)));
    return r;
}

// ADD HL,rr: H from bit 11, C from bit 15, bits 5 and 3 from the high byte
// of the result, N cleared, S Z P/V kept; WZ is the old HL + 1.
Z80_INLINE uint16_t Add16(Z80State& s, uint16_t a, uint16_t b) {
    unsigned sum = unsigned(a) + b;
    s.wz = static_cast<uint16_t>(a + 1);
    SetF(s, static_cast<uint8_t>((RegF(s) & kFlagsSZP) | (((a ^ b ^ sum) >> 8) & kFlagH) | ((sum >> 8) & kFlagsXY) |
                                 (sum >> 16)));
    return static_cast<uint16_t>(sum);
}

// The CB rotates and shifts: 0 RLC, 1 RRC, 2 RL, 3 RR, 4 SLA, 5 SRA,
// 6 SLL, 7 SRL. F from the result, C the bit shifted out.
Z80_INLINE uint8_t Shift8(Z80State& s, int op, uint8_t v) {
    unsigned c = RegF(s) & kFlagC;
    unsigned r = 0, out = 0;
    switch (op) {
        case 0: out = v >> 7; r = (v << 1) | out; break;
        case 1: out = v & 1; r = (v >> 1) | (out << 7); break;
        case 2: out = v >> 7; r = (v << 1) | c; break;
        case 3: out = v & 1; r = (v >> 1) | (c << 7); break;
        case 4: out = v >> 7; r = v << 1; break;
        case 5: out = v & 1; r = (v >> 1) | (v & 0x80); break;
        case 6: out = v >> 7; r = (v << 1) | 1; break;
        default: out = v & 1; r = v >> 1; break;
    }
    uint8_t result = static_cast<uint8_t>(r);
    SetF(s, static_cast<uint8_t>(pzsTable[result] | out));
    return result;
}

// BIT y: Z and P/V when the bit is 0, S only for bit 7 set, H set, C kept;
// bits 5 and 3 come from `xy` (the register, or WZ's high byte for a byte
// in memory).
Z80_INLINE void Bit8(Z80State& s, int y, uint8_t v, uint8_t xy) {
    uint8_t bit = static_cast<uint8_t>(v & (1 << y));
    SetF(s, static_cast<uint8_t>((RegF(s) & kFlagC) | kFlagH | (xy & kFlagsXY) |
                                 (bit ? (bit & kFlagS) : (kFlagZ | kFlagPV))));
}

// EI sets both enables at once; a maskable request is held off for one
// instruction, which only matters when EI is the last instruction of the
// call (otherwise the next one runs in the same call).
Z80_INLINE void EnableInterrupts(Z80State& s) {
    s.iff |= kIffIff1 | kIffIff2;
    s.eiHold = s.cycleCount <= 0 ? kHoldEi : 0;
}

Z80_INLINE void DisableInterrupts(Z80State& s) {
    s.iff &= static_cast<uint8_t>(~(kIffIff1 | kIffIff2));
}

// Spends the budget left in 4-cycle halt cycles, each an opcode fetch that
// R counts.
Z80_INLINE void HaltCycles(Z80State& s) {
    if (s.cycleCount <= 0) return;
    int32_t n = (s.cycleCount + 3) / 4;
    s.r = static_cast<uint8_t>((s.r & 0x80) | ((s.r + n) & 0x7F));
    s.cycleCount -= 4 * n;
}

// pc stays past the HALT; the CPU sits in halt cycles until an interrupt.
Z80_INLINE void Halt(Z80State& s) {
    s.halted = 1;
    HaltCycles(s);
}

// Does the opcode involve HL, H or L, so that DD / FD replace them?
constexpr bool UsesHL(int op) {
    int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    switch (op) {
        case 0x09: case 0x19: case 0x29: case 0x39:
        case 0x21: case 0x22: case 0x23: case 0x24: case 0x25: case 0x26:
        case 0x2A: case 0x2B: case 0x2C: case 0x2D: case 0x2E:
        case 0x34: case 0x35: case 0x36:
        case 0xE1: case 0xE3: case 0xE5: case 0xE9: case 0xF9:
            return true;
        case 0x76:
            return false;
        default:
            break;
    }
    if (x == 1) return y == 4 || y == 5 || y == 6 || z == 4 || z == 5 || z == 6;
    if (x == 2) return z == 4 || z == 5 || z == 6;
    return false;
}

// One instruction of the base page. With `indexed`, `hl` is IX or IY and
// the opcode is one that UsesHL: (HL) becomes (XY+d), in which case a
// register H or L stays H or L; otherwise H and L are the halves of XY.
// With pagesInline the pages after a prefix are inlined, otherwise called.
template <int op, bool indexed, bool pagesInline = true>
Z80_INLINE void BaseOp(Z80State& s, Z80Bus& bus, uint16_t& hl) {
    constexpr int x = op >> 6, y = (op >> 3) & 7, z = op & 7, p = y >> 1, q = y & 1;
    if constexpr (x == 1) {
        if constexpr (op == 0x76) {
            Halt(s);
        } else if constexpr (z == 6) {
            uint16_t address = indexed ? IndexAddress(s, bus, hl) : s.hl;
            Set8<y>(s, s.hl, Z80BusRead(bus, address));
        } else if constexpr (y == 6) {
            uint16_t address = indexed ? IndexAddress(s, bus, hl) : s.hl;
            Z80BusWrite(bus, address, Get8<z>(s, s.hl));
        } else if constexpr (y != z) {
            Set8<y>(s, hl, Get8<z>(s, hl));
        }
    } else if constexpr (x == 2) {
        if constexpr (z == 6) {
            uint16_t address = indexed ? IndexAddress(s, bus, hl) : s.hl;
            Alu8<y>(s, Z80BusRead(bus, address));
        } else {
            Alu8<y>(s, Get8<z>(s, hl));
        }
    } else if constexpr (x == 0) {
        if constexpr (z == 0) {
            if constexpr (y == 1) {
                uint16_t t = s.af;
                s.af = s.af2;
                s.af2 = t;
            } else if constexpr (y == 2) {
                int8_t e = static_cast<int8_t>(Fetch8(s, bus));
                uint8_t b = static_cast<uint8_t>(Hi(s.bc) - 1);
                SetHi(s.bc, b);
                if (b != 0) {
                    s.pc = s.wz = static_cast<uint16_t>(s.pc + e);
                    s.cycleCount -= 5;
                }
            } else if constexpr (y == 3) {
                int8_t e = static_cast<int8_t>(Fetch8(s, bus));
                s.pc = s.wz = static_cast<uint16_t>(s.pc + e);
            } else if constexpr (y >= 4) {
                int8_t e = static_cast<int8_t>(Fetch8(s, bus));
                if (Condition<y - 4>(s)) {
                    s.pc = s.wz = static_cast<uint16_t>(s.pc + e);
                    s.cycleCount -= 5;
                }
            }
        } else if constexpr (z == 1) {
            if constexpr (q == 0) Pair<p>(s, hl) = Fetch16(s, bus);
            else hl = Add16(s, hl, Pair<p>(s, hl));
        } else if constexpr (z == 2) {
            if constexpr (p == 0 || p == 1) {
                uint16_t address = p == 0 ? s.bc : s.de;
                if constexpr (q == 0) {
                    Z80BusWrite(bus, address, RegA(s));
                    s.wz = Word(RegA(s), static_cast<uint8_t>(address + 1));
                } else {
                    SetA(s, Z80BusRead(bus, address));
                    s.wz = static_cast<uint16_t>(address + 1);
                }
            } else if constexpr (p == 2) {
                uint16_t address = Fetch16(s, bus);
                if constexpr (q == 0) Write16(bus, address, hl);
                else hl = Read16(bus, address);
                s.wz = static_cast<uint16_t>(address + 1);
            } else {
                uint16_t address = Fetch16(s, bus);
                if constexpr (q == 0) {
                    Z80BusWrite(bus, address, RegA(s));
                    s.wz = Word(RegA(s), static_cast<uint8_t>(address + 1));
                } else {
                    SetA(s, Z80BusRead(bus, address));
                    s.wz = static_cast<uint16_t>(address + 1);
                }
            }
        } else if constexpr (z == 3) {
            uint16_t& rr = Pair<p>(s, hl);
            rr = static_cast<uint16_t>(q == 0 ? rr + 1 : rr - 1);
        } else if constexpr (z == 4 || z == 5) {
            if constexpr (y == 6) {
                uint16_t address = indexed ? IndexAddress(s, bus, hl) : s.hl;
                uint8_t v = Z80BusRead(bus, address);
                Z80BusWrite(bus, address, z == 4 ? Inc8(s, v) : Dec8(s, v));
            } else {
                uint8_t v = Get8<y>(s, hl);
                Set8<y>(s, hl, z == 4 ? Inc8(s, v) : Dec8(s, v));
            }
        } else if constexpr (z == 6) {
            if constexpr (y == 6) {
                uint16_t address = indexed ? IndexAddress(s, bus, hl) : s.hl;
                Z80BusWrite(bus, address, Fetch8(s, bus));
            } else {
                Set8<y>(s, hl, Fetch8(s, bus));
            }
        } else {
            // Accumulator rotates, DAA, CPL, SCF, CCF.
            uint8_t a = RegA(s), f = RegF(s);
            if constexpr (y == 0) {
                uint8_t r = static_cast<uint8_t>(a << 1 | a >> 7);
                SetAF(s, r, static_cast<uint8_t>((f & kFlagsSZP) | (r & kFlagsXY) | (a >> 7)));
            } else if constexpr (y == 1) {
                uint8_t r = static_cast<uint8_t>(a >> 1 | a << 7);
                SetAF(s, r, static_cast<uint8_t>((f & kFlagsSZP) | (r & kFlagsXY) | (a & 1)));
            } else if constexpr (y == 2) {
                uint8_t r = static_cast<uint8_t>(a << 1 | (f & kFlagC));
                SetAF(s, r, static_cast<uint8_t>((f & kFlagsSZP) | (r & kFlagsXY) | (a >> 7)));
            } else if constexpr (y == 3) {
                uint8_t r = static_cast<uint8_t>(a >> 1 | (f & kFlagC) << 7);
                SetAF(s, r, static_cast<uint8_t>((f & kFlagsSZP) | (r & kFlagsXY) | (a & 1)));
            } else if constexpr (y == 4) {
                uint16_t af = daaTable[a | (f & kFlagC) << 8 | (f & kFlagH) << 5 | (f & kFlagN) << 9];
                SetAF(s, Hi(af), Lo(af));
            } else if constexpr (y == 5) {
                uint8_t r = static_cast<uint8_t>(~a);
                SetAF(s, r, static_cast<uint8_t>((f & (kFlagsSZP | kFlagC)) | kFlagH | kFlagN | (r & kFlagsXY)));
            } else {
                // SCF / CCF: bits 5 and 3 from A, or from A | F when the
                // instruction before produced no flags.
                uint8_t xy = static_cast<uint8_t>(((s.lastQ ^ f) | a) & kFlagsXY);
                uint8_t c = f & kFlagC;
                if constexpr (y == 6) SetF(s, static_cast<uint8_t>((f & kFlagsSZP) | xy | kFlagC));
                else SetF(s, static_cast<uint8_t>((f & kFlagsSZP) | xy | c << 4 | (c ^ kFlagC)));
            }
        }
    } else {
        if constexpr (z == 0) {
            if (Condition<y>(s)) {
                s.pc = s.wz = Pop16(s, bus);
                s.cycleCount -= 6;
            }
        } else if constexpr (z == 1) {
            if constexpr (q == 0) {
                uint16_t v = Pop16(s, bus);
                if constexpr (p == 3) s.af = v;
                else Pair<p>(s, hl) = v;
            } else if constexpr (p == 0) {
                s.pc = s.wz = Pop16(s, bus);
            } else if constexpr (p == 1) {
                uint16_t t = s.bc; s.bc = s.bc2; s.bc2 = t;
                t = s.de; s.de = s.de2; s.de2 = t;
                t = s.hl; s.hl = s.hl2; s.hl2 = t;
            } else if constexpr (p == 2) {
                s.pc = hl;
            } else {
                s.sp = hl;
            }
        } else if constexpr (z == 2) {
            uint16_t target = Fetch16(s, bus);
            s.wz = target;
            if (Condition<y>(s)) s.pc = target;
        } else if constexpr (z == 3) {
            if constexpr (y == 0) {
                s.pc = s.wz = Fetch16(s, bus);
            } else if constexpr (y == 1) {
                if constexpr (pagesInline) CbPage(s, bus);
                else Z80ExecCB(s, bus);
            } else if constexpr (y == 2) {
                uint8_t n = Fetch8(s, bus);
                BusOut(s, bus, Word(RegA(s), n), RegA(s));
                s.wz = Word(RegA(s), static_cast<uint8_t>(n + 1));
            } else if constexpr (y == 3) {
                uint8_t n = Fetch8(s, bus);
                uint16_t port = Word(RegA(s), n);
                SetA(s, BusIn(s, bus, port));
                s.wz = static_cast<uint16_t>(port + 1);
            } else if constexpr (y == 4) {
                uint16_t v = Read16(bus, s.sp);
                Write16(bus, s.sp, hl);
                hl = s.wz = v;
            } else if constexpr (y == 5) {
                uint16_t t = s.de; s.de = s.hl; s.hl = t;
            } else if constexpr (y == 6) {
                DisableInterrupts(s);
            } else {
                EnableInterrupts(s);
            }
        } else if constexpr (z == 4) {
            uint16_t target = Fetch16(s, bus);
            s.wz = target;
            if (Condition<y>(s)) {
                Push16(s, bus, s.pc);
                s.pc = target;
                s.cycleCount -= 7;
            }
        } else if constexpr (z == 5) {
            if constexpr (q == 0) {
                if constexpr (p == 3) Push16(s, bus, s.af);
                else Push16(s, bus, Pair<p>(s, hl));
            } else if constexpr (p == 0) {
                uint16_t target = Fetch16(s, bus);
                Push16(s, bus, s.pc);
                s.pc = s.wz = target;
            } else if constexpr (p == 1) {
                if constexpr (pagesInline) IndexedPage(s, bus, s.ix);
                else Z80ExecIndexed(s, bus, s.ix);
            } else if constexpr (p == 2) {
                if constexpr (pagesInline) EdPage(s, bus);
                else Z80ExecED(s, bus);
            } else {
                if constexpr (pagesInline) IndexedPage(s, bus, s.iy);
                else Z80ExecIndexed(s, bus, s.iy);
            }
        } else if constexpr (z == 6) {
            Alu8<y>(s, Fetch8(s, bus));
        } else {
            Push16(s, bus, s.pc);
            s.pc = s.wz = static_cast<uint16_t>(y * 8);
        }
    }
}
