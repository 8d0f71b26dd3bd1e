// The SD card's SPI side: bit-level receiver, command decoder and responses.
//
// A bit is shifted in at each rising clock edge; it is the data bit written
// together with the previous rising edge (the DOS's routine relies on this
// one-edge delay). Bytes are framed from the first 0 bit seen while idle.
#include "core/machine/sd_spi.h"

#include <cstdint>
#include <cstring>

#include "core/files/state_io.h"
#include "core/machine/machine.h"

// Card registers sent by CMD9 and CMD10.
static const uint8_t kCsd[16] = {0x00, 0x26, 0x00, 0x32, 0x5F, 0x59, 0x83, 0xC0,
                                 0xFE, 0xFA, 0x4F, 0xFF, 0x92, 0x40, 0x40, 0xB5};
static const uint8_t kCid[16] = {0x03, 0x53, 0x44, 0x53, 0x55, 0x31, 0x32, 0x38,
                                 0x80, 0x00, 0xD4, 0x1D, 0x75, 0x00, 0x7A, 0x17};
// CMD58 by bytes still to come: R1 0, then OCR 80 FF 80 00.
static const uint8_t kCmd58[6] = {0xFF, 0x00, 0x80, 0xFF, 0x80, 0x00};

// Response length of each command after the six command bytes.
static int32_t ResponseLength(int n) {
    switch (n) {
        case 0: case 12: case 41: case 55: case 24: return 2;
        case 8: case 58: return 6;
        case 9: case 10: return 21;
        case 17: case 18: return 517;
        default: return 1;
    }
}

void SdResetCard(Vg5000& m) {
    SdCard& c = m.sdCard;
    c.sdAddress = 0;
    c.clockLevel = 0;
    c.mosiLatch = 1;
    c.shiftIn = 0xFF;
    c.bitCount = 0;
    c.waitingForCommand = true;
    std::memset(c.command, 0, sizeof c.command);
    c.commandIndex = 0;
    c.outByte = 0xFF;
    c.responseCount = 0;
    c.writePhase = kSdWriteNone;
}

static uint8_t DataByte(Vg5000& m) {
    SdCard& c = m.sdCard;
    if (c.sdAddress >= c.sdSize) return 0xFF;
    return c.sdImage[c.sdAddress++];
}

// The byte to send with k response bytes still to come after it.
static uint8_t ResponseByte(Vg5000& m, int n, int32_t k) {
    SdCard& c = m.sdCard;
    switch (n) {
        case 0: return k == 1 ? 0x01 : 0xFF;
        case 12: case 55: case 24: return k == 1 ? 0x00 : 0xFF;
        case 41: return k == 1 ? (c.sdSize > 0 ? 0x00 : 0x01) : 0xFF;
        case 8: return k >= 1 ? 0x00 : 0xFF;
        case 58: return kCmd58[k];
        case 9:
        case 10: {
            const uint8_t* reg = n == 9 ? kCsd : kCid;
            if (k == 20) return 0x00;
            if (k == 19) return 0xFE;
            if (k >= 3) return reg[18 - k];
            if (k == 2) return n == 9 ? 0xEB : 0x56;
            if (k == 1) return n == 9 ? 0x37 : 0xA3;
            return 0xFF;
        }
        case 17:
        case 18:
            if (k == 516) return 0x00;
            if (k == 515) return 0xFE;
            if (k >= 3) return DataByte(m);
            if (k == 1 && n == 18) c.responseCount = 516;  // next block, no new R1
            return 0xFF;
        default: return 0xFF;
    }
}

static void NextResponseByte(Vg5000& m) {
    SdCard& c = m.sdCard;
    c.responseCount -= 1;
    int32_t k = c.responseCount;
    int n = c.command[0] - 0x40;
    c.outByte = ResponseByte(m, n, k);
    if (c.responseCount == 0) {
        if (n == 24)
            c.writePhase = kSdWriteToken;  // the data block follows
        else
            c.waitingForCommand = true;
    }
}

static void CommandComplete(Vg5000& m) {
    SdCard& c = m.sdCard;
    c.outByte = 0xFF;
    c.commandIndex = 0;
    int n = c.command[0] - 0x40;
    c.responseCount = ResponseLength(n);
    if (n == 17 || n == 18 || n == 24) {
        c.sdAddress = static_cast<int32_t>((c.command[1] & 0x7F) << 24 | c.command[2] << 16 |
                                           c.command[3] << 8 | c.command[4]);
    }
}

static void StoreCommandByte(Vg5000& m) {
    SdCard& c = m.sdCard;
    c.command[c.commandIndex++] = c.shiftIn;
    if (c.commandIndex == 6) CommandComplete(m);
}

// Block write after CMD24: start token, 512 bytes, two CRC bytes (not
// checked), then the data-response token 0x05 ("accepted") and at once 0xFF
// (not busy). 0xFF bytes before the token are the gap a host may leave.
static bool WritePhaseByte(Vg5000& m) {
    SdCard& c = m.sdCard;
    switch (c.writePhase) {
        case kSdWriteToken:
            if (c.shiftIn == 0xFE) {
                c.writePhase = kSdWriteData;
                c.responseCount = kSdSectorBytes + 2;
                return true;
            }
            if (c.shiftIn == 0xFF) return true;
            c.writePhase = kSdWriteNone;  // no data block: take the byte as a command byte
            return false;
        case kSdWriteData:
            c.responseCount -= 1;
            if (c.responseCount >= 2) {
                if (c.sdAddress < c.sdSize) {
                    c.sdImage[c.sdAddress++] = c.shiftIn;
                    c.changes += 1;
                }
            } else if (c.responseCount == 0) {
                if (c.sdSize > 0) c.sdModified = true;
                c.outByte = 0x05;
                c.writePhase = kSdWriteResponse;
            }
            return true;
        case kSdWriteResponse:
            c.outByte = 0xFF;
            c.writePhase = kSdWriteNone;
            c.waitingForCommand = true;
            return true;
        case kSdWriteNone: break;
    }
    return false;
}

static void ByteComplete(Vg5000& m) {
    SdCard& c = m.sdCard;
    c.bitCount = 0;
    if (c.shiftIn == 0x4C && c.command[0] == 0x52) {
        // CMD12 during a multiple-block read: the stream stops at once and the
        // next five bytes complete the stop command, which then answers.
        c.command[0] = 0x4C;
        c.commandIndex = 1;
        c.responseCount = 0;
        c.outByte = 0xFF;
        return;
    }
    if (c.writePhase != kSdWriteNone && WritePhaseByte(m)) return;
    if (c.responseCount > 0) {
        NextResponseByte(m);
        return;
    }
    StoreCommandByte(m);
}

static void ClockEdge(Vg5000& m, uint8_t bit) {
    SdCard& c = m.sdCard;
    c.shiftIn = static_cast<uint8_t>(c.shiftIn << 1 | bit);
    if (c.waitingForCommand) {
        if (bit == 0) {
            c.waitingForCommand = false;
            c.commandIndex = 0;
            c.bitCount = 1;
            return;
        }
        c.outByte = 0xFF;
    }
    c.bitCount += 1;
    if (c.bitCount <= 7) return;
    ByteComplete(m);
}

void SdPortWrite(Vg5000& m, uint8_t value) {
    SdCard& c = m.sdCard;
    uint8_t clock = (value >> 1) & 1;
    if (clock && !c.clockLevel) {
        ClockEdge(m, c.mosiLatch);
        c.mosiLatch = value >> 7;
    }
    c.clockLevel = clock;
}

uint8_t SdPortRead(Vg5000& m, uint8_t latch) {
    if (!m.sdCard.inserted) return latch;
    const SdCard& c = m.sdCard;
    return static_cast<uint8_t>((latch & 0xFE) | ((c.outByte >> (7 - c.bitCount)) & 1));
}


template <class Io>
static void SdFields(SdCard& d, Io& io) {
    io.Bool(d.sdModified);
    io.I32(d.sdAddress);
    for (uint8_t* v : {&d.clockLevel, &d.mosiLatch, &d.shiftIn, &d.bitCount}) io.U8(*v);
    io.Bool(d.waitingForCommand);
    io.Bytes(d.command, sizeof d.command);
    io.U8(d.commandIndex);
    io.U8(d.outByte);
    io.I32(d.responseCount);
    uint8_t phase = d.writePhase;
    io.U8(phase);
    d.writePhase = static_cast<SdWritePhase>(phase);
}

void SdCardStateFields(const SdCard& d, StateWriter& w) { SdFields(const_cast<SdCard&>(d), w); }

void SdCardStateFields(SdCard& d, StateReader& r) {
    SdFields(d, r);
    // Past the image's end a read gives 0xFF and a write is dropped, so any
    // address of a command is one the card can be at.
    r.Range("SD address", d.sdAddress, 0, INT32_MAX);
    r.Range("SD clock level", d.clockLevel, 0, 1);
    r.Range("SD data latch", d.mosiLatch, 0, 1);
    r.Range("SD bit count", d.bitCount, 0, 7);
    r.Range("SD command byte index", d.commandIndex, 0, 5);
    r.Range("SD write phase", d.writePhase, kSdWriteNone, kSdWriteResponse);
    // The bytes still to send index the command's answer.
    const int32_t most = d.writePhase == kSdWriteData ? kSdSectorBytes + 2 : ResponseLength(d.command[0] - 0x40);
    r.Range("SD response count", d.responseCount, 0, most);
    // The image is not part of the state: without one nothing is modified.
    if (d.sdImage == nullptr || d.sdSize <= 0) d.sdModified = false;
}
