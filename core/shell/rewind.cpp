// The rewind ring; see rewind.h.
#include "core/shell/rewind.h"

#if KORVEX_HAVE_ZLIB
#include <zlib.h>
#endif

#include <algorithm>
#include <cstring>

#include "core/machine/machine.h"
#include "core/shell/save_state.h"
#include "core/settings/settings.h"
#include "core/storage/sd_card.h"
#include "core/storage/tape_deck.h"

namespace {

// Runs closer than this are kept as one.
constexpr int32_t kRunGap = 16;
// Equal blocks of this size are skipped with one comparison.
constexpr int32_t kBlock = 4096;

// The undo that takes `now` back to `before`, and `before` made equal to
// `now` on the way (the ring's copy moves on to the new entry).
RewindUndo Advance(std::vector<uint8_t>& before, const uint8_t* now, int32_t nowLength) {
    RewindUndo undo;
    const int32_t beforeLength = static_cast<int32_t>(before.size());
    undo.length = beforeLength;
    const int32_t common = std::min(beforeLength, nowLength);
    int32_t i = 0;
    while (i < common) {
        int32_t block = std::min(kBlock, common - i);
        // Media change little between two states, so most of the buffer passes through this
        // comparison.
        if (std::memcmp(before.data() + i, now + i, static_cast<size_t>(block)) == 0) {
            i += block;
            continue;
        }
        while (i < common && before[i] == now[i]) ++i;
        // start is the first differing byte, end one past the last differing byte seen so far.
        int32_t start = i, end = i;
        while (i < common) {
            if (before[i] != now[i]) {
                // Up to 16 equal bytes between two differences stay inside the run; a 17th ends
                // it. Differences at 100 and 110 make one run from 100 to 110, carrying the nine
                // equal bytes between them.
                end = ++i;
            } else if (i - end >= kRunGap) {
                break;
            } else {
                ++i;
            }
        }
        undo.offsets.push_back(start);
        // The old bytes must be saved before the copy below overwrites them.
        undo.runs.emplace_back(before.begin() + start, before.begin() + end);
        std::memcpy(before.data() + start, now + start, static_cast<size_t>(end - start));
        i = end;
    }
    // When the buffer shrank, the whole lost tail becomes a last run, starting at the new length.
    if (beforeLength > nowLength) {
        undo.offsets.push_back(nowLength);
        undo.runs.emplace_back(before.begin() + nowLength, before.end());
    }
    before.resize(static_cast<size_t>(nowLength));
    // Growth needs no run: Apply cuts the added bytes off by resizing to undo.length.
    if (nowLength > common) std::memcpy(before.data() + common, now + common, static_cast<size_t>(nowLength - common));
    return undo;
}

// Resizing comes first so that a run holding a lost tail has room. The runs do not overlap, so
// their order does not matter.
void Apply(std::vector<uint8_t>& bytes, const RewindUndo& undo) {
    bytes.resize(static_cast<size_t>(undo.length));
    for (size_t k = 0; k < undo.runs.size(); ++k) {
        const std::vector<uint8_t>& run = undo.runs[k];
        std::copy(run.begin(), run.end(), bytes.begin() + undo.offsets[k]);
    }
}

// Path and loaded flag say which tape it is. Its bytes are left out, since changes to them are
// what the undos record.
std::string TapeIdentity(Vg5000& m) {
    return std::string(m.tapeDeck.loaded ? "1" : "0") + settings.tapePath;
}
std::string SdIdentity(Vg5000& m) {
    // The size is part of the identity, with -1 for no image.
    return std::to_string(m.sdCard.sdImage ? m.sdCard.sdSize : -1) + "|" + settings.sdPath;
}
int32_t TapeBytes(Vg5000& m) { return m.tapeDeck.data ? m.tapeDeck.length : 0; }
int32_t SdBytes(Vg5000& m) { return m.sdCard.sdImage ? m.sdCard.sdSize : 0; }

void Pack(RewindEntry& e, std::vector<uint8_t> state) {
    // The unpacked size is kept because uncompress has to be given a buffer of that size.
    e.stateSize = state.size();
    e.packed = false;
#if KORVEX_HAVE_ZLIB
    uLongf size = compressBound(static_cast<uLong>(state.size()));
    std::vector<uint8_t> packed(size);
    // Level 1 favours speed, as this runs each emulated second. If packing fails, state has not
    // been moved from and is stored as it is below.
    if (compress2(packed.data(), &size, state.data(), static_cast<uLong>(state.size()), 1) == Z_OK) {
        packed.resize(size);
        e.state = std::move(packed);
        e.packed = true;
        return;
    }
#endif
    e.state = std::move(state);
}

bool Unpack(const RewindEntry& e, std::vector<uint8_t>& state) {
    if (!e.packed) {
        state = e.state;
        return true;
    }
#if KORVEX_HAVE_ZLIB
    state.assign(e.stateSize, 0);
    uLongf size = static_cast<uLongf>(e.stateSize);
    // A state that unpacks to another length is refused, even when zlib reports success.
    return uncompress(state.data(), &size, e.state.data(), static_cast<uLong>(e.state.size())) == Z_OK &&
           size == e.stateSize;
#else
    return false;
#endif
}

// An emulated second in CPU cycles: 4000 kHz gives 4,000,000.
int64_t Second(Vg5000& m) { return static_cast<int64_t>(m.config.cpuKHz) * 1000; }

}  // namespace

void RewindReset(RewindRing& ring) {
    ring.entries.clear();
    ring.tape.clear();
    ring.sd.clear();
    ring.tapeIdentity.clear();
    ring.sdIdentity.clear();
}

void RewindCapture(Vg5000& m, RewindRing& ring) {
    // Undos only make sense against the same media, so a change of tape or image starts a new ring
    // with fresh copies.
    if (ring.entries.empty() || ring.tapeIdentity != TapeIdentity(m) || ring.sdIdentity != SdIdentity(m)) {
        RewindReset(ring);
        ring.tapeIdentity = TapeIdentity(m);
        ring.sdIdentity = SdIdentity(m);
        ring.tape.assign(m.tapeDeck.data, m.tapeDeck.data + TapeBytes(m));
        ring.sd.assign(m.sdCard.sdImage, m.sdCard.sdImage + SdBytes(m));
    }
    RewindEntry e;
    e.cycle = m.elapsedCycles;
    Pack(e, SaveStateCapture(m, kStateWhole));
    // The first entry has no undo: the copies were just taken and there is no earlier entry to
    // return to. For later ones, Advance also moves the copies on to the present media.
    if (!ring.entries.empty()) {
        e.tapeUndo = Advance(ring.tape, m.tapeDeck.data, TapeBytes(m));
        e.sdUndo = Advance(ring.sd, m.sdCard.sdImage, SdBytes(m));
    }
    // Beyond kRewindSeconds the oldest entries go. This needs no work on the media copies, which
    // belong to the newest entry and are only ever undone from that end.
    ring.entries.push_back(std::move(e));
    while (ring.entries.size() > static_cast<size_t>(kRewindSeconds)) ring.entries.pop_front();
}

void RewindTick(Vg5000& m, RewindRing& ring) {
    if (!ring.entries.empty()) {
        int64_t since = m.elapsedCycles - ring.entries.back().cycle;
        // The cycle count went back, so the ages of the entries mean nothing any more; the ring is
        // emptied and a new state taken below.
        if (since < 0) {
            RewindReset(ring);
        } else if (since < Second(m)) {
            return;
        }
    }
    RewindCapture(m, ring);
}

bool RewindBack(Vg5000& m, RewindRing& ring) {
    if (ring.entries.empty()) return false;
    if (ring.tapeIdentity != TapeIdentity(m) || ring.sdIdentity != SdIdentity(m)) {
        // Other media since: the states no longer match them.
        RewindReset(ring);
        return false;
    }
    // At 4000 kHz the limit is 2,000,000 cycles. An entry 1,500,000 cycles old is passed over for
    // the one before it; one 3,000,000 old is restored itself.
    if (m.elapsedCycles - ring.entries.back().cycle < Second(m) / 2) {
        if (ring.entries.size() < 2) return false;  // at the oldest state already
        const RewindEntry& newest = ring.entries.back();
        // The media copies step back before pop_back, which destroys the entry that newest refers
        // to.
        Apply(ring.tape, newest.tapeUndo);
        Apply(ring.sd, newest.sdUndo);
        ring.entries.pop_back();
    }
    std::vector<uint8_t> state;
    if (!Unpack(ring.entries.back(), state)) return false;

    // The media first (the state then sets the deck's position and flags).
    const bool loaded = m.tapeDeck.loaded, modified = m.tapeDeck.modified;
    // Skipped only when neither the deck nor the ring has tape bytes.
    if (m.tapeDeck.data || !ring.tape.empty())
        TapeRestore(m, ring.tape.data(), static_cast<int32_t>(ring.tape.size()), m.tapeDeck.position, loaded, modified);
    // The sizes must agree, or the copy would run past one of the buffers.
    if (m.sdCard.sdImage && ring.sd.size() == static_cast<size_t>(m.sdCard.sdSize))
        std::memcpy(m.sdCard.sdImage, ring.sd.data(), ring.sd.size());
    // This sets m.elapsedCycles back to the entry's cycle. The entry stays in the ring, so a call
    // straight after finds it less than half a second old and goes one further back.
    SaveStateRestore(m, state.data(), state.size(), kSaveStateVersion, kStateWhole);
    if (frontEnd.refreshStatusBar) frontEnd.refreshStatusBar();
    if (frontEnd.presentFrame) frontEnd.presentFrame();
    return true;
}

int RewindDepth(const RewindRing& ring) { return static_cast<int>(ring.entries.size()); }
