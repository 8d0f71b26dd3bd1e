// Machine state capture and restore; see save_state.h.
#include "core/shell/save_state.h"

#if KORVEX_HAVE_ZLIB
#include <zlib.h>
#endif

#include <cstdlib>
#include <cstring>

#include "core/ef9345/ef9345.h"
#include "core/files/state_io.h"
#include "core/host/frame_buffer.h"
#include "core/machine/machine.h"
#include "core/machine/sd_spi.h"
#include "core/z80/z80.h"

namespace {

// What the snapshot's fixed part holds; the reader's checks follow.
template <class Io>
void WholeFields(Vg5000& m, Io& io) {
    io.Int(m.config.romChoice);
    io.Int(m.config.cpuKHz);
    io.Int(m.config.ramExtension);
    io.Int(m.ramTop);
    io.Bytes(m.ram, kRamSize);
    io.Bytes(m.ef9345.memory, kEf9345MemorySize);
    for (uint32_t& c : m.frameBuffer.palette) io.U32(c);
}

void CheckWhole(Vg5000& m, StateReader& r) {
    r.Range("ROM choice", m.config.romChoice, 0, 2);
    r.Range("frequency", m.config.cpuKHz, kMachineMinKHz, kMachineMaxKHz);
    if (r.Range("RAM extension", m.config.ramExtension, 0, 2))
        r.Range("RAM top", m.ramTop, RamTopFor(m.config.ramExtension), RamTopFor(m.config.ramExtension));
    for (uint32_t& c : m.frameBuffer.palette) c &= 0x00FFFFFF;
}

// Each device's fields in turn, for both directions.
template <class Io>
void DeviceFields(Vg5000& m, Io& io) {
    MachineStateFields(m, io);
    Z80StateFields(m.cpu, io);
    Ef9345StateFields(m.ef9345, io);
    io.Bytes(m.frameBuffer.pixels, sizeof m.frameBuffer.pixels);
    TapeDeckStateFields(m, io);
    SdCardStateFields(m.sdCard, io);
    TypingStateFields(m, io);
}

bool Apply(Vg5000& m, const uint8_t* state, size_t size, SaveStateParts parts, std::string* why) {
    StateReader r{state, size, true, {}};
    if (parts == kStateWhole) {
        WholeFields(m, r);
        CheckWhole(m, r);
    }
    DeviceFields(m, r);
    if (!r.ok) {
        if (why) *why = r.error;
        return false;
    }
    m.rom = m.romImage;
    MachineMapMemory(m);
    Ef9345SelectMode(m.ef9345);
    FrameBufferForget(m.frameBuffer);
    return true;
}

}  // namespace

std::vector<uint8_t> SaveStateCapture(Vg5000& m, SaveStateParts parts) {
    std::vector<uint8_t> out;
    out.reserve(parts == kStateWhole ? 1300000 : 1200000);
    StateWriter w{out};
    if (parts == kStateWhole) WholeFields(m, w);
    DeviceFields(m, w);
    return out;
}

bool SaveStateRestore(Vg5000& m, const uint8_t* state, size_t size, uint32_t version, SaveStateParts parts,
                      std::string* why) {
    if (version < kSaveStateOldestVersion) {
        if (why) *why = "version " + std::to_string(version) + " is older than those read";
        return false;
    }
    // The fields are read into the machine as they come; a state refused
    // half way puts back what was there.
    const std::vector<uint8_t> before = SaveStateCapture(m, parts);
    if (Apply(m, state, size, parts, why)) return true;
    Apply(m, before.data(), before.size(), parts, nullptr);
    return false;
}

#if KORVEX_HAVE_ZLIB
std::vector<uint8_t> SaveStateBlock(Vg5000& m) { return SaveStateSeal(SaveStateCapture(m, kStateRest), kSaveStateVersion); }

std::vector<uint8_t> SaveStateSeal(const std::vector<uint8_t>& state, uint32_t version) {
    uLongf packedSize = compressBound(static_cast<uLong>(state.size()));
    std::vector<uint8_t> block(kSaveStateHeaderSize + 4 + packedSize);
    uint8_t* payload = block.data() + kSaveStateHeaderSize;
    for (int k = 0; k < 4; ++k) payload[k] = static_cast<uint8_t>(state.size() >> (8 * k));
    if (compress2(payload + 4, &packedSize, state.data(), static_cast<uLong>(state.size()), Z_BEST_SPEED) != Z_OK)
        return {};
    const uint32_t payloadSize = static_cast<uint32_t>(4 + packedSize);
    block.resize(kSaveStateHeaderSize + payloadSize);
    payload = block.data() + kSaveStateHeaderSize;
    std::vector<uint8_t> head;
    StateWriter w{head};
    w.Bytes(kSaveStateMagic, sizeof kSaveStateMagic);
    w.U32(version);
    w.U32(payloadSize);
    w.U32(static_cast<uint32_t>(crc32(0L, payload, payloadSize)));
    std::memcpy(block.data(), head.data(), head.size());
    return block;
}

bool SaveStateUnpackBlock(const uint8_t* block, size_t size, std::vector<uint8_t>& state, uint32_t& version) {
    if (size < static_cast<size_t>(kSaveStateHeaderSize) + 4) return false;
    if (std::memcmp(block, kSaveStateMagic, sizeof kSaveStateMagic) != 0) return false;
    StateReader r{block + 8, size - 8, true, {}};
    uint32_t payloadSize = 0, crc = 0;
    r.U32(version);
    r.U32(payloadSize);
    r.U32(crc);
    if (version < kSaveStateOldestVersion || payloadSize < 4 || payloadSize > size - kSaveStateHeaderSize) return false;
    const uint8_t* payload = block + kSaveStateHeaderSize;
    if (static_cast<uint32_t>(crc32(0L, payload, payloadSize)) != crc) return false;
    const uint32_t stateSize = payload[0] | payload[1] << 8 | payload[2] << 16 | static_cast<uint32_t>(payload[3]) << 24;
    // A state of ours is a few megabytes at most; more is not one.
    if (stateSize > (64u << 20)) return false;
    try {
        state.assign(stateSize, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    uLongf unpacked = stateSize;
    if (uncompress(state.data(), &unpacked, payload + 4, payloadSize - 4) != Z_OK || unpacked != stateSize)
        return false;
    return true;
}
#else
std::vector<uint8_t> SaveStateBlock(Vg5000& m) { return {}; }
std::vector<uint8_t> SaveStateSeal(const std::vector<uint8_t>&, uint32_t) { return {}; }
bool SaveStateUnpackBlock(const uint8_t*, size_t, std::vector<uint8_t>&, uint32_t&) { return false; }
#endif
