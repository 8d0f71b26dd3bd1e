// Z80 record: reset, interrupt acceptance and the stored image.
#include <cstring>

#include "core/z80/ops.h"


void Z80Reset(Z80State& s) {
    s.pc = 0x0000;
    s.sp = 0xF000;
    s.af = s.bc = s.de = s.hl = s.ix = s.iy = 0;
    s.af2 = s.bc2 = s.de2 = s.hl2 = 0;
    s.i = s.r = 0;
    s.iff = 0;
    s.halted = s.eiHold = s.airHold = 0;
    s.q = s.lastQ = 0;
    s.ackCycles = 0;
    s.wz = 0;
    s.cycleCount = 0;
}

// Every acknowledge is an opcode fetch of its own (R counts it) that ends a
// halt and the hold-offs; its cost is charged by the next Z80Execute.
static void BeginAcknowledge(Z80State& s) {
    CountM1(s);
    s.halted = 0;
    s.eiHold = 0;
    s.airHold = 0;
}

static void ChargeAcknowledge(Z80State& s, int32_t cycles) {
    s.ackCycles = static_cast<uint8_t>(s.ackCycles + cycles > 255 ? 255 : s.ackCycles + cycles);
}

// Pushes pc, which is already past a HALT, and jumps.
static void Acknowledge(Z80State& s, Z80Bus& bus, uint16_t target, uint8_t cycles) {
    BeginAcknowledge(s);
    Push16(s, bus, s.pc);
    s.pc = s.wz = target;
    ChargeAcknowledge(s, cycles);
}

void Z80Interrupt(Z80State& s, Z80Bus& bus, uint16_t vector) {
    if (vector == kZ80NmiVector) {
        if (s.eiHold & kHoldPrefix) {
            s.eiHold |= kHoldNmi;
            return;
        }
        // IFF2 keeps the enable for RETN.
        s.iff &= static_cast<uint8_t>(~kIffIff1);
        Acknowledge(s, bus, 0x0066, 11);
        return;
    }
    if (!(s.iff & kIffIff1) || s.eiHold) return;
    // The P/V that LD A,I / LD A,R copied from IFF2 reads as 0 when the
    // interrupt comes straight after it.
    if (s.airHold) s.af = static_cast<uint16_t>(s.af & ~kFlagPV);
    s.iff &= static_cast<uint8_t>(~(kIffIff1 | kIffIff2));
    uint8_t data = static_cast<uint8_t>(vector);
    if (s.iff & kIffMode2) {
        uint16_t table = static_cast<uint16_t>(s.i << 8 | data);
        // The table is read after the push, as on the chip.
        BeginAcknowledge(s);
        Push16(s, bus, s.pc);
        s.pc = s.wz = Read16(bus, table);
        ChargeAcknowledge(s, 19);
    } else if (s.iff & kIffMode1) {
        Acknowledge(s, bus, 0x0038, 13);
    } else if (Z80IsSingleByteOpcode(data)) {
        // Mode 0: the byte on the bus runs as the instruction, with pc not
        // advanced (a restart pushes the address of the interrupted one);
        // it costs 2 more than from memory.
        BeginAcknowledge(s);
        int32_t left = s.cycleCount;
        s.cycleCount = -static_cast<int32_t>(baseCycles[data]);
        s.lastQ = s.q;
        s.q = 0;
        Z80ExecBase(s, bus, data);
        int32_t cycles = 2 - s.cycleCount;
        s.cycleCount = left;
        ChargeAcknowledge(s, cycles);
    } else {
        // A prefix or an instruction with operands would need more bytes
        // from the device; none of this machine's sends one, so it is taken
        // as a no-op, the enables dropped.
        BeginAcknowledge(s);
        ChargeAcknowledge(s, 4);
    }
}

void Z80StoreImage(const Z80State& s, uint8_t out[kZ80StoredBytes]) {
    uint16_t pc = s.halted ? static_cast<uint16_t>(s.pc - 1) : s.pc;
    const uint16_t words[12] = {s.af, s.bc, s.de, s.hl, s.ix, s.iy, pc, s.sp, s.af2, s.bc2, s.de2, s.hl2};
    for (int k = 0; k < 12; ++k) {
        out[2 * k] = Lo(words[k]);
        out[2 * k + 1] = Hi(words[k]);
    }
    out[24] = static_cast<uint8_t>(s.iff | (s.halted ? kIffHalted : 0));
    out[25] = s.i;
    out[26] = s.r;
}

void Z80LoadImage(Z80State& s, const uint8_t in[kZ80StoredBytes]) {
    uint16_t* words[12] = {&s.af, &s.bc, &s.de, &s.hl, &s.ix, &s.iy, &s.pc, &s.sp, &s.af2, &s.bc2, &s.de2, &s.hl2};
    for (int k = 0; k < 12; ++k) *words[k] = static_cast<uint16_t>(in[2 * k] | in[2 * k + 1] << 8);
    s.iff = static_cast<uint8_t>(in[24] & kIffRunning);  // bits of no meaning dropped
    s.i = in[25];
    s.r = in[26];
    s.halted = (in[24] & kIffHalted) ? 1 : 0;
    if (s.halted) s.pc = static_cast<uint16_t>(s.pc + 1);
}
