// Machine state capture and restore; see save_state.h.
#include "core/shell/save_state.h"

#if KORVEX_HAVE_ZLIB
#include <zlib.h>
#endif

#include <cstdlib>
#include <cstring>

#include "core/ef9345/ef9345.h"
#include "core/host/frame_buffer.h"
#include "core/keyboard/typing.h"
#include "core/machine/machine.h"
#include "core/storage/sd_card.h"
#include "core/storage/tape_deck.h"
#include "core/z80/z80.h"

namespace {

// Appends fields.
struct Writer {
    // The caller's vector, which must outlive the writer; every field goes to its end.
    std::vector<uint8_t>& out;
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    }
    void U8(uint8_t v) { out.push_back(v); }
    void Bool(bool v) { out.push_back(v ? 1 : 0); }
    // Low byte first whatever the host's own order: 0x1234 is written as 34 12.
    void U16(uint16_t v) {
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        for (int k = 0; k < 4; ++k) U8(static_cast<uint8_t>(v >> (8 * k)));
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void I64(int64_t v) {
        // The low half goes first; Reader::I64 joins the halves in the same order.
        U32(static_cast<uint32_t>(static_cast<uint64_t>(v)));
        U32(static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32));
    }
};

// Takes fields; once the state runs out every further read fails and
// leaves its field alone.
struct Reader {
    // p is the next unread byte and left the number of bytes from there to the end; every read
    // moves both together.
    const uint8_t* p;
    size_t left;
    bool ok = true;
    bool Take(size_t n) {
        // The assignment is meant: a short read clears ok for good, so callers can read a whole
        // series of fields and test ok once at the end.
        if (!ok || left < n) return ok = false;
        return true;
    }
    void Bytes(void* out, size_t n) {
        if (!Take(n)) return;
        std::memcpy(out, p, n);
        p += n, left -= n;
    }
    void U8(uint8_t& v) {
        if (!Take(1)) return;
        v = *p++, --left;
    }
    void Bool(bool& v) {
        // Starting from the present value keeps v as it was when the read fails. Any byte but 0
        // reads as true.
        uint8_t b = v;
        U8(b);
        v = b != 0;
    }
    void U16(uint16_t& v) {
        if (!Take(2)) return;
        v = static_cast<uint16_t>(p[0] | p[1] << 8);
        p += 2, left -= 2;
    }
    void U32(uint32_t& v) {
        if (!Take(4)) return;
        // The top byte is widened before the shift, because as an int a value from 0x80 up would
        // be shifted into the sign bit.
        v = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
        p += 4, left -= 4;
    }
    void I32(int32_t& v) {
        uint32_t u = static_cast<uint32_t>(v);
        U32(u);
        v = static_cast<int32_t>(u);
    }
    void I64(int64_t& v) {
        uint32_t low = 0, high = 0;
        // All eight bytes are asked for at once, so the value is never put together from one half
        // alone.
        if (!Take(8)) return;
        U32(low);
        U32(high);
        v = static_cast<int64_t>(static_cast<uint64_t>(high) << 32 | low);
    }
};

int32_t Clamp(int32_t v, int32_t low, int32_t high) { return v < low ? low : (v > high ? high : v); }

void WriteWhole(Vg5000& m, Writer& w) {
    // ReadWhole takes these fields in the same order; a change here has to be made there too.
    w.I32(m.config.romChoice);
    w.I32(m.config.cpuKHz);
    w.I32(m.config.ramExtension);
    w.I32(m.ramTop);
    w.Bytes(m.ram, kRamSize);
    w.Bytes(m.ef9345.memory, kEf9345MemorySize);
    for (uint32_t c : m.frameBuffer.palette) w.U32(c);
}

void ReadWhole(Vg5000& m, Reader& r) {
    // The locals start from the present configuration, so fields the state is too short to hold
    // keep their values.
    int32_t romChoice = m.config.romChoice, cpuKHz = m.config.cpuKHz, ramExtension = m.config.ramExtension;
    r.I32(romChoice);
    r.I32(cpuKHz);
    r.I32(ramExtension);
    // Read to keep the position in the state; the value is replaced below by the one that follows
    // from the RAM extension.
    r.I32(m.ramTop);
    r.Bytes(m.ram, kRamSize);
    r.Bytes(m.ef9345.memory, kEf9345MemorySize);
    for (uint32_t& c : m.frameBuffer.palette) r.U32(c);
    // Values from a state are brought into range before use: a clock of 100 kHz becomes 400, for
    // example.
    m.config.romChoice = Clamp(romChoice, 0, 2);
    m.config.cpuKHz = Clamp(cpuKHz, 400, 40000);
    m.config.ramExtension = Clamp(ramExtension, 0, 2);
    m.ramTop = RamTopFor(m.config.ramExtension);
    // Palette entries keep their low 24 bits only.
    for (uint32_t& c : m.frameBuffer.palette) c &= 0x00FFFFFF;
}

// The fields of version 2's "rest", for both directions.
template <class Io>
void Rest(Vg5000& m, Io& io) {
    // A Writer stores each field and a Reader overwrites it, so one list keeps both directions in
    // step. The order of the calls is the format: moving, adding or removing one makes states
    // already written unreadable.
    io.Bool(m.config.sdInterface);
    io.Bytes(m.romImage, kRomSize);
    io.U16(m.romPatches.tapeWriteTrap);
    io.U16(m.romPatches.tapeStartTrap);
    io.U16(m.romPatches.tapeReadTrap);
    io.U16(m.romPatches.jumpPatch);
    io.U16(m.romPatches.retPatch);
    // Reader::I32 needs an int32_t to refer to, so the value passes through a local. When writing,
    // the assignment puts the same value back. The locals further down work the same way.
    int32_t writeFloor = m.writeFloor;
    io.I32(writeFloor);
    m.writeFloor = writeFloor;
    io.Bytes(m.portLatch, sizeof m.portLatch);
    for (int32_t* v : {&m.frameCounter, &m.framePeriod, &m.lineCounter, &m.linePeriod, &m.lineIndex,
                       &m.blinkCounter, &m.blinkPeriod, &m.periodsKHz, &m.soundLevel, &m.soundAccumulator,
                       &m.soundMark, &m.sliceStart, &m.sliceBudget, &m.cycleDebt})
        io.I32(*v);
    io.I64(m.elapsedCycles);
    io.U32(m.frameInterrupts);

    Z80State& c = m.cpu;
    // The order within these lists is part of the format as well.
    for (uint16_t* v : {&c.af, &c.bc, &c.de, &c.hl, &c.ix, &c.iy, &c.pc, &c.sp, &c.af2, &c.bc2, &c.de2, &c.hl2})
        io.U16(*v);
    for (uint8_t* v : {&c.iff, &c.i, &c.r, &c.halted, &c.eiHold, &c.airHold, &c.q, &c.lastQ, &c.ackCycles})
        io.U8(*v);
    io.U16(c.wz);
    io.I32(c.cycleCount);

    Ef9345State& e = m.ef9345;
    io.Bytes(e.reg, sizeof e.reg);
    for (uint8_t* v : {&e.tgs, &e.mat, &e.pat, &e.dor, &e.ror, &e.status}) io.U8(*v);
    io.I32(e.busyCycles);
    for (bool* v : {&e.mainAtEnd, &e.auxAtEnd, &e.wrapped, &e.slotFlag}) io.Bool(*v);
    int32_t blinkPhase = e.blinkPhase, cellMask = e.cellMask, latched = e.latchedBackground;
    io.I32(blinkPhase);
    // The sizes lie between blinkPhase and cellMask in the state, although the three locals are
    // declared together.
    for (int& s : e.sizeState) {
        int32_t v = s;
        io.I32(v);
        s = v;
    }
    io.I32(cellMask);
    io.I32(latched);
    e.blinkPhase = blinkPhase, e.cellMask = cellMask, e.latchedBackground = latched;
    for (bool* v : {&e.serialConceal, &e.serialInsert, &e.serialUnderline}) io.Bool(*v);

    io.Bytes(m.frameBuffer.pixels, sizeof m.frameBuffer.pixels);

    // Only the deck's position and flags are here, not the tape's bytes. RewindBack therefore puts
    // the bytes back first and lets these values settle the rest.
    io.I32(m.tapeDeck.position);
    io.Bool(m.tapeDeck.loaded);
    io.Bool(m.tapeDeck.modified);
    io.I32(m.tapeStallCycles);

    SdCard& d = m.sdCard;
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
    // While reading, this may be a value outside the enumeration until ClampRest checks it.
    d.writePhase = static_cast<SdWritePhase>(phase);

    int32_t state = m.typing.state, batch = m.typing.batch;
    io.I32(state);
    io.I32(batch);
    m.typing.state = state, m.typing.batch = batch;
}

// What a restored state may not hold, made safe.
void ClampRest(Vg5000& m) {
    // Only two floors exist here: 0 stays 0 and everything else becomes 0x4000.
    m.writeFloor = m.writeFloor == 0 ? 0 : 0x4000;
    m.lineIndex = Clamp(m.lineIndex, 0, 30);
    // A period is at least 1, so 0 or a negative value from a state becomes 1.
    for (int32_t* period : {&m.framePeriod, &m.linePeriod, &m.blinkPeriod}) *period = Clamp(*period, 1, 0x7FFFFFFF);
    m.soundLevel = m.soundLevel ? 1 : 0;
    if (m.cycleDebt < 0) m.cycleDebt = 0;
    m.ef9345.blinkPhase = m.ef9345.blinkPhase ? 1 : 0;
    SdCard& d = m.sdCard;
    if (d.sdAddress < 0) d.sdAddress = 0;
    if (d.bitCount > 7) d.bitCount = 7;
    if (d.commandIndex > 5) d.commandIndex = 5;
    if (d.writePhase > kSdWriteResponse) d.writePhase = kSdWriteNone;
    // Without an image there is nothing that could have been modified, so the flag cannot stand.
    if (d.sdImage == nullptr || d.sdSize <= 0) d.sdModified = false;
    if (m.tapeStallCycles < 0) m.tapeStallCycles = 0;
    if (m.typing.state < 0 || m.typing.state > 1) m.typing.state = 0;
    // The batch is either 1 or 256; any other number counts as 256.
    m.typing.batch = m.typing.batch == 1 ? 1 : 256;
}

void WriteTyping(Vg5000& m, Writer& w) {
    // Counts the characters still to be typed: "HELLO" at position 2 stores 3 and "LLO". No buffer
    // is -1, which is distinct from 0, a buffer typed to its end.
    int32_t left = m.typing.buffer ? static_cast<int32_t>(std::strlen(reinterpret_cast<char*>(m.typing.buffer + m.typing.pos))) : -1;
    w.I32(left);
    if (left > 0) w.Bytes(m.typing.buffer + m.typing.pos, static_cast<size_t>(left));
}

void ReadTyping(Vg5000& m, Reader& r) {
    int32_t left = -1;
    r.I32(left);
    // If even the count is missing, the typing in progress is left as it is.
    if (!r.ok) return;
    TypingRelease(m);
    // Only the untyped rest was stored, so it starts at position 0 in its new buffer.
    m.typing.pos = 0;
    if (left < 0) return;
    // The count is checked against the bytes that remain before it is used as a size to allocate.
    // The cast is sound because negative counts have returned above.
    if (static_cast<size_t>(left) > r.left) {
        r.ok = false;
        return;
    }
    // One byte more than the text, for the terminating 0 that WriteTyping's strlen relies on.
    auto* text = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(left) + 1));
    if (!text) {
        r.ok = false;
        return;
    }
    r.Bytes(text, static_cast<size_t>(left));
    text[left] = 0;
    // A 0 inside the text would end it there; the typing's own buffers
    // never hold one.
    m.typing.buffer = text;
}

}  // namespace

std::vector<uint8_t> SaveStateCapture(Vg5000& m, SaveStateParts parts) {
    std::vector<uint8_t> out;
    // Room set aside so that the vector need not grow repeatedly; a longer state still fits.
    out.reserve(parts == kStateWhole ? 1300000 : 1200000);
    Writer w{out};
    // SaveStateRestore reads the three parts in this same order, and parts must be the same for
    // both, as the state does not record it.
    if (parts == kStateWhole) WriteWhole(m, w);
    Rest(m, w);
    WriteTyping(m, w);
    return out;
}

bool SaveStateRestore(Vg5000& m, const uint8_t* state, size_t size, uint32_t version, SaveStateParts parts) {
    // Refused before the first field is read, so the machine is untouched.
    if (version < kSaveStateOldestVersion) return false;
    Reader r{state, size};
    if (parts == kStateWhole) ReadWhole(m, r);
    Rest(m, r);
    ReadTyping(m, r);
    if (!r.ok) return false;
    ClampRest(m);
    // The image came with the state, so the machine is pointed at it before the memory is mapped.
    // These last steps follow ClampRest so that they work on values in range.
    m.rom = m.romImage;
    MachineMapMemory(m);
    Ef9345SelectMode(m.ef9345);
    FrameBufferForget(m.frameBuffer);
    return true;
}

#if KORVEX_HAVE_ZLIB
std::vector<uint8_t> SaveStateBlock(Vg5000& m) {
    // Only the rest and the typing go into the block; the fields of WriteWhole are not in it.
    std::vector<uint8_t> state = SaveStateCapture(m, kStateRest);
    uLongf packedSize = compressBound(static_cast<uLong>(state.size()));
    // Layout: the header, four bytes with the unpacked size, then the packed data. compressBound
    // gives the largest size the data can need, and the surplus is cut off below.
    std::vector<uint8_t> block(kSaveStateHeaderSize + 4 + packedSize);
    uint8_t* payload = block.data() + kSaveStateHeaderSize;
    for (int k = 0; k < 4; ++k) payload[k] = static_cast<uint8_t>(state.size() >> (8 * k));
    if (compress2(payload + 4, &packedSize, state.data(), static_cast<uLong>(state.size()), Z_BEST_SPEED) != Z_OK)
        return {};
    // compress2 has set packedSize to the length really used, so 300,000 packed bytes give a
    // payload of 300,004.
    const uint32_t payloadSize = static_cast<uint32_t>(4 + packedSize);
    block.resize(kSaveStateHeaderSize + payloadSize);
    payload = block.data() + kSaveStateHeaderSize;
    std::vector<uint8_t> head;
    Writer w{head};
    w.Bytes(kSaveStateMagic, sizeof kSaveStateMagic);
    w.U32(kSaveStateVersion);
    w.U32(payloadSize);
    // The sum covers the unpacked size and the packed data, but not the header itself.
    w.U32(static_cast<uint32_t>(crc32(0L, payload, payloadSize)));
    std::memcpy(block.data(), head.data(), head.size());
    return block;
}

bool SaveStateUnpackBlock(const uint8_t* block, size_t size, std::vector<uint8_t>& state, uint32_t& version) {
    // Makes sure the header and the size field are there, and that the subtractions from size
    // below cannot wrap.
    if (size < static_cast<size_t>(kSaveStateHeaderSize) + 4) return false;
    if (std::memcmp(block, kSaveStateMagic, sizeof kSaveStateMagic) != 0) return false;
    // Skips the magic's 8 bytes; version, payload size and sum follow as SaveStateBlock wrote
    // them.
    Reader r{block + 8, size - 8};
    uint32_t payloadSize = 0, crc = 0;
    r.U32(version);
    r.U32(payloadSize);
    r.U32(crc);
    // At least 4 keeps payloadSize - 4 from wrapping further down. Bytes after the payload are
    // allowed.
    if (version < kSaveStateOldestVersion || payloadSize < 4 || payloadSize > size - kSaveStateHeaderSize) return false;
    const uint8_t* payload = block + kSaveStateHeaderSize;
    // Checked before the size inside the payload is believed.
    if (static_cast<uint32_t>(crc32(0L, payload, payloadSize)) != crc) return false;
    const uint32_t stateSize = payload[0] | payload[1] << 8 | payload[2] << 16 | static_cast<uint32_t>(payload[3]) << 24;
    // A state of ours is a few megabytes at most; more is not one.
    if (stateSize > (64u << 20)) return false;
    try {
        state.assign(stateSize, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Passed as the room available and returned as the length produced; a shorter result is
    // refused as well.
    uLongf unpacked = stateSize;
    if (uncompress(state.data(), &unpacked, payload + 4, payloadSize - 4) != Z_OK || unpacked != stateSize)
        return false;
    return true;
}
#else
// Without zlib no block is made, shown by an empty vector, and none can be read.
std::vector<uint8_t> SaveStateBlock(Vg5000& m) { return {}; }
bool SaveStateUnpackBlock(const uint8_t*, size_t, std::vector<uint8_t>&, uint32_t&) { return false; }
#endif
