// Machine state capture and restore; see save_state.h.
#include "core/shell/save_state.h"

#if KORVEX_HAVE_ZLIB
#include <zlib.h>
#endif

#include <cstdlib>
#include <cstring>

#include "core/ef9345/ef9345.h"
#include "core/files/state_io.h"
#include "core/machine/machine.h"
#include "core/machine/sd_spi.h"
#include "core/z80/z80.h"

namespace {

// The palette the picture is drawn with, 16 entries of 0x00RRGGBB.
void PaletteFields(const Vg5000& m, StateWriter& w) {
    for (uint32_t c : m.palette) w.U32(c);
}
void PaletteFields(Vg5000& m, StateReader& r) {
    for (uint32_t& c : m.palette) r.U32(c);
    // Only the low 24 bits are colour, so a stored 0xFF123456 comes back as 0x00123456 and the
    // entries keep the 0x00RRGGBB form.
    for (uint32_t& c : m.palette) c &= 0x00FFFFFF;
}

// Each wrapper is instantiated once with StateWriter and once with StateReader, so saving and
// loading go through the same field list in the same order. For the palette, overload resolution
// picks the matching PaletteFields.
template <class Io> void Settings(Vg5000& m, Io& io) { MachineSettingsFields(m, io); }
template <class Io> void Ram(Vg5000& m, Io& io) { MachineRamFields(m, io); }
template <class Io> void VideoMemory(Vg5000& m, Io& io) { Ef9345MemoryFields(m.ef9345, io); }
template <class Io> void Palette(Vg5000& m, Io& io) { PaletteFields(m, io); }
template <class Io> void MemoryMap(Vg5000& m, Io& io) { MachineMemoryMapFields(m, io); }
template <class Io> void Ports(Vg5000& m, Io& io) { MachinePortFields(m, io); }
template <class Io> void Scheduler(Vg5000& m, Io& io) { MachineSchedulerFields(m, io); }
template <class Io> void Cpu(Vg5000& m, Io& io) { Z80StateFields(m.cpu, io); }
template <class Io> void Video(Vg5000& m, Io& io) { Ef9345StateFields(m.ef9345, io); }
template <class Io> void Tape(Vg5000& m, Io& io) { TapeDeckStateFields(m, io); }
template <class Io> void Sd(Vg5000& m, Io& io) { SdCardStateFields(m.sdCard, io); }
template <class Io> void Typing(Vg5000& m, Io& io) { TypingStateFields(m, io); }

// The sections in the order they are written; "whole" ones only in a
// whole state.
struct Section {
    // Four characters and a terminator: only the four are compared, and the terminator lets error
    // messages append the tag as a string. Shorter names are padded with spaces, as in "Z80 ".
    char tag[5];
    bool whole;
    void (*write)(Vg5000& m, StateWriter& w);
    void (*read)(Vg5000& m, StateReader& r);
};
// Capture writes in this order and Apply reads in it too, wherever the sections lie in the state,
// because it looks each one up by tag.
constexpr Section kSections[] = {
    {"CONF", true, Settings<StateWriter>, Settings<StateReader>},
    {"RAM ", true, Ram<StateWriter>, Ram<StateReader>},
    {"VRAM", true, VideoMemory<StateWriter>, VideoMemory<StateReader>},
    {"PALT", true, Palette<StateWriter>, Palette<StateReader>},
    {"MMAP", false, MemoryMap<StateWriter>, MemoryMap<StateReader>},
    {"PORT", false, Ports<StateWriter>, Ports<StateReader>},
    {"SCHD", false, Scheduler<StateWriter>, Scheduler<StateReader>},
    {"Z80 ", false, Cpu<StateWriter>, Cpu<StateReader>},
    {"VDP ", false, Video<StateWriter>, Video<StateReader>},
    {"TAPE", false, Tape<StateWriter>, Tape<StateReader>},
    {"SDSP", false, Sd<StateWriter>, Sd<StateReader>},
    {"TYPE", false, Typing<StateWriter>, Typing<StateReader>},
};

// Anything but kStateWhole leaves out CONF, RAM, VRAM and PALT, both when writing and when
// reading.
bool Applies(const Section& s, SaveStateParts parts) { return parts == kStateWhole || !s.whole; }

// Reads the sections straight into the machine, so a false return can leave it half changed;
// SaveStateRestore undoes that. With kStateRest, the whole-only sections are neither required nor
// read, even if the state has them.
bool Apply(Vg5000& m, const uint8_t* state, size_t size, SaveStateParts parts, std::string* why) {
    std::vector<StateSection> found;
    std::string error;
    bool ok = StateSections(state, size, found, error);
    for (const Section& s : kSections) {
        if (!ok) break;
        if (!Applies(s, parts)) continue;
        // Each section once; those of tags we do not know are skipped.
        const StateSection* at = nullptr;
        // The search runs on after a match, so that a second section with the same tag is refused
        // rather than silently ignored.
        for (const StateSection& f : found) {
            if (std::memcmp(f.tag, s.tag, 4) != 0) continue;
            if (at) {
                error = std::string("two \"") + s.tag + "\" sections";
                ok = false;
            }
            at = &f;
        }
        if (!ok) break;
        if (!at) {
            error = std::string("no \"") + s.tag + "\" section";
            ok = false;
            break;
        }
        // A longer section is one of a later version: its fields come after
        // those read here.
        StateReader r{at->payload, at->size, true, {}};
        s.read(m, r);
        if (!r.ok) {
            error = std::string("\"") + s.tag + "\": " + r.error;
            ok = false;
        }
    }
    if (!ok) {
        if (why) *why = error;
        return false;
    }
    // Reached only once all the wanted sections have been read, so these steps work on the
    // complete restored fields. After a failure they are left to the Apply call that puts the old
    // state back.
    m.rom = m.romImage;
    MachineMapMemory(m);
    Ef9345SelectMode(m.ef9345);
    return true;
}

}  // namespace

std::vector<uint8_t> SaveStateCapture(Vg5000& m, SaveStateParts parts) {
    std::vector<uint8_t> out;
    // Only a starting capacity that spares reallocations; the vector still grows if the sections
    // need more.
    out.reserve(parts == kStateWhole ? 96 * 1024 : 20 * 1024);
    StateWriter w{out};
    for (const Section& s : kSections) {
        if (!Applies(s, parts)) continue;
        const size_t at = StateSectionBegin(w, s.tag);
        s.write(m, w);
        StateSectionEnd(w, at);
    }
    return out;
}

// Only versions that are too old are refused here. A newer one is tried, since unknown tags are
// skipped and extra fields at the end of a section are left unread.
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
    // Uses the same `parts` as the capture above, so it covers every section the failed attempt
    // could have touched. The null `why` keeps the first error for the caller.
    Apply(m, before.data(), before.size(), parts, nullptr);
    return false;
}

#if KORVEX_HAVE_ZLIB
std::vector<uint8_t> SaveStateBlock(Vg5000& m) { return SaveStateSeal(SaveStateCapture(m, kStateRest), kSaveStateVersion); }

// Builds the header (magic, version, payload size, CRC-32) followed by the payload: the unpacked
// length in four bytes, then the zlib data. Returns an empty vector if compression fails.
std::vector<uint8_t> SaveStateSeal(const std::vector<uint8_t>& state, uint32_t version) {
    // The worst-case size, used to allocate the block; compress2 replaces it with the real size,
    // to which the block is then cut.
    uLongf packedSize = compressBound(static_cast<uLong>(state.size()));
    std::vector<uint8_t> block(kSaveStateHeaderSize + 4 + packedSize);
    uint8_t* payload = block.data() + kSaveStateHeaderSize;
    // Low byte first: a state of 0x00012345 bytes gives 45 23 01 00.
    for (int k = 0; k < 4; ++k) payload[k] = static_cast<uint8_t>(state.size() >> (8 * k));
    if (compress2(payload + 4, &packedSize, state.data(), static_cast<uLong>(state.size()), Z_BEST_SPEED) != Z_OK)
        return {};
    const uint32_t payloadSize = static_cast<uint32_t>(4 + packedSize);
    block.resize(kSaveStateHeaderSize + payloadSize);
    payload = block.data() + kSaveStateHeaderSize;
    // The header is made last because the payload size and checksum are known only after packing.
    // The checksum covers the four length bytes too, but not the header.
    std::vector<uint8_t> head;
    StateWriter w{head};
    w.Bytes(kSaveStateMagic, sizeof kSaveStateMagic);
    w.U32(version);
    w.U32(payloadSize);
    w.U32(static_cast<uint32_t>(crc32(0L, payload, payloadSize)));
    std::memcpy(block.data(), head.data(), head.size());
    return block;
}

// `state` and `version` are meaningful only when this returns true, as both may already have been
// overwritten when a later check fails.
bool SaveStateUnpackBlock(const uint8_t* block, size_t size, std::vector<uint8_t>& state, uint32_t& version) {
    if (size < static_cast<size_t>(kSaveStateHeaderSize) + 4) return false;
    if (std::memcmp(block, kSaveStateMagic, sizeof kSaveStateMagic) != 0) return false;
    StateReader r{block + 8, size - 8, true, {}};
    uint32_t payloadSize = 0, crc = 0;
    r.U32(version);
    r.U32(payloadSize);
    r.U32(crc);
    // At least 4 bytes are needed for the length prefix. Bytes beyond the payload are tolerated,
    // but a payload running past the end of the block is refused before the checksum reads it.
    if (version < kSaveStateOldestVersion || payloadSize < 4 || payloadSize > size - kSaveStateHeaderSize) return false;
    const uint8_t* payload = block + kSaveStateHeaderSize;
    if (static_cast<uint32_t>(crc32(0L, payload, payloadSize)) != crc) return false;
    // The top byte is widened to unsigned before the shift, so a value of 0x80 or more does not
    // reach the sign bit of an int.
    const uint32_t stateSize = payload[0] | payload[1] << 8 | payload[2] << 16 | static_cast<uint32_t>(payload[3]) << 24;
    // A state of ours is a few megabytes at most; more is not one.
    if (stateSize > (64u << 20)) return false;
    try {
        state.assign(stateSize, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Goes in as the room available and comes out as the bytes produced. Data that unpacks to more
    // than the stated length makes uncompress fail, and data that gives less is caught by the
    // comparison.
    uLongf unpacked = stateSize;
    if (uncompress(state.data(), &unpacked, payload + 4, payloadSize - 4) != Z_OK || unpacked != stateSize)
        return false;
    return true;
}
#else
// Without zlib no block can be made or read, which callers see as an empty vector or false.
// SaveStateCapture and SaveStateRestore do not depend on it and work in either build.
std::vector<uint8_t> SaveStateBlock(Vg5000& m) { return {}; }
std::vector<uint8_t> SaveStateSeal(const std::vector<uint8_t>&, uint32_t) { return {}; }
bool SaveStateUnpackBlock(const uint8_t*, size_t, std::vector<uint8_t>&, uint32_t&) { return false; }
#endif
