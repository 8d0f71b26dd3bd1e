// Z80 record: reset, interrupt acceptance and the stored image.
#include <cstring>

#include "core/z80/z80.h"

Z80State cpu;

void Z80Reset(Z80State& s) {
    s.pc = 0x0000;
    s.sp = 0xF000;
    s.af = s.bc = s.de = s.hl = s.ix = s.iy = 0;
    s.af2 = s.bc2 = s.de2 = s.hl2 = 0;
    s.i = s.r = 0;
    s.iff = 0;
    s.cycleCount = 0;
    s.savedCount = 0;
    s.freeSteps = 0;
}

void Z80Interrupt(Z80State& s, Z80Bus& bus, uint16_t vector) {
    if (s.iff & kIffHalted) {
        // A request releases a HALT even when it is then refused.
        s.pc = static_cast<uint16_t>(s.pc + 1);
        s.iff &= static_cast<uint8_t>(~kIffHalted);
    }
    bool nmi = vector == kZ80NmiVector;
    if (!(s.iff & kIffIff1) && !nmi) return;
    s.sp = static_cast<uint16_t>(s.sp - 1);
    Z80BusWrite(bus, s.sp, Hi(s.pc));
    s.sp = static_cast<uint16_t>(s.sp - 1);
    Z80BusWrite(bus, s.sp, Lo(s.pc));
    if (nmi) {
        s.iff &= static_cast<uint8_t>(~(kIffIff1 | kIffPending));
        s.pc = 0x0066;
        return;
    }
    s.iff &= static_cast<uint8_t>(~(kIffIff1 | kIffIff2 | kIffPending));
    uint8_t data = static_cast<uint8_t>(vector);
    if (s.iff & kIffMode2) {
        uint16_t table = static_cast<uint16_t>(s.i << 8 | data);
        uint8_t lo = Z80BusRead(bus, table);
        uint8_t hi = Z80BusRead(bus, static_cast<uint16_t>(table + 1));
        s.pc = static_cast<uint16_t>(hi << 8 | lo);
    } else if (s.iff & kIffMode1) {
        s.pc = 0x0038;
    } else if ((data & 0xC7) == 0xC7) {
        // Mode 0 understands only the eight restarts on the bus.
        s.pc = data & 0x38;
    }
}

void Z80StoreImage(const Z80State& s, uint8_t out[kZ80StoredBytes]) {
    const uint16_t words[12] = {s.af, s.bc, s.de, s.hl, s.ix, s.iy, s.pc, s.sp, s.af2, s.bc2, s.de2, s.hl2};
    for (int k = 0; k < 12; ++k) {
        out[2 * k] = Lo(words[k]);
        out[2 * k + 1] = Hi(words[k]);
    }
    out[24] = s.iff;
    out[25] = s.i;
    out[26] = s.r;
}

void Z80LoadImage(Z80State& s, const uint8_t in[kZ80StoredBytes]) {
    uint16_t* words[12] = {&s.af, &s.bc, &s.de, &s.hl, &s.ix, &s.iy, &s.pc, &s.sp, &s.af2, &s.bc2, &s.de2, &s.hl2};
    for (int k = 0; k < 12; ++k) *words[k] = static_cast<uint16_t>(in[2 * k] | in[2 * k + 1] << 8);
    s.iff = in[24];
    s.i = in[25];
    s.r = in[26];
}
