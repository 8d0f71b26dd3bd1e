// The rewind ring; see rewind.h.
#include "core/shell/rewind.h"

#if KORVEX_HAVE_ZLIB
#include <zlib.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/machine/machine.h"
#include "core/shell/save_state.h"
#include "core/machine/media.h"
#include "core/storage/sd_card.h"
#include "core/storage/tape_deck.h"

namespace {

// Media runs closer than this are kept as one.
constexpr int32_t kRunGap = 16;
// Equal media blocks of this size are skipped with one comparison.
constexpr int32_t kBlock = 4096;
// Zero bytes of a state difference shorter than this stay inside a run.
constexpr size_t kZeroGap = 8;
// Zero blocks of a state difference of this size are skipped at once.
constexpr size_t kSkipBlock = 256;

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

// An undo that changes nothing is not kept.
void KeepUndo(std::vector<RewindUndo>& list, RewindUndo undo, size_t nowLength) {
    if (undo.runs.empty() && static_cast<size_t>(undo.length) == nowLength) return;
    list.push_back(std::move(undo));
}

std::string TapeIdentity(Vg5000& m, const RewindRing& ring) {
    return std::string(m.tapeDeck.loaded ? "1" : "0") + (ring.media ? ring.media->tapePath.string() : std::string());
}
std::string SdIdentity(Vg5000& m, const RewindRing& ring) {
    return std::to_string(m.sdCard.sdImage ? m.sdCard.sdSize : -1) + "|" +
           (ring.media ? ring.media->sdPath.string() : std::string());
}
int32_t TapeBytes(Vg5000& m) { return m.tapeDeck.data ? m.tapeDeck.length : 0; }
int32_t SdBytes(Vg5000& m) { return m.sdCard.sdImage ? m.sdCard.sdSize : 0; }

// An emulated second in CPU cycles: 4000 kHz gives 4,000,000.
int64_t Second(Vg5000& m) { return static_cast<int64_t>(m.config.cpuKHz) * 1000; }

// A state difference is a list of runs: the count of zero bytes skipped
// and the length of the run (LEB128 each), then the run's bytes. Packed, it
// is a byte saying how (0 as is, 1 deflated), the list's length (4 bytes)
// and the list.
void PutCount(std::vector<uint8_t>& out, size_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<uint8_t>(v));
}

bool GetCount(const uint8_t*& p, const uint8_t* end, size_t& v) {
    v = 0;
    for (int shift = 0; shift < 64 && p < end; shift += 7) {
        uint8_t b = *p++;
        v |= static_cast<size_t>(b & 0x7F) << shift;
        if (!(b & 0x80)) return true;
    }
    return false;
}

// A run in an entry's notes: the samples twice over plus the pause, the
// count of latches, then each latch's address and value (0 samples: only
// the latches changed).
void Note(std::vector<uint8_t>& notes, const RewindRun& run, int samples) {
    PutCount(notes, static_cast<size_t>(samples) * 2 + (run.paused ? 1 : 0));
    PutCount(notes, run.latches.size());
    for (const auto& [port, value] : run.latches) {
        notes.push_back(port);
        notes.push_back(value);
    }
}

bool AllZero(const uint8_t* p, size_t n) {
    uint64_t any = 0;
    for (size_t k = 0; k + 8 <= n; k += 8) {
        uint64_t w;
        std::memcpy(&w, p + k, 8);
        any |= w;
    }
    return any == 0;
}

// Appends the runs of the nonzero bytes of at(i) for i in [from, to) (the
// previous run ended at `last`); zero(i, n) says whether the n bytes from
// i are all zero, to skip them at once (a block, then words).
template <typename At, typename Zero>
void AppendRuns(std::vector<uint8_t>& out, size_t& last, size_t from, size_t to, At at, Zero zero) {
    size_t i = from;
    while (i < to) {
        while (i + kSkipBlock <= to && zero(i, kSkipBlock)) i += kSkipBlock;
        while (i + 8 <= to && zero(i, 8)) i += 8;
        while (i < to && at(i) == 0) ++i;
        if (i >= to) break;
        size_t start = i, end = i, zeros = 0;
        while (i < to && zeros < kZeroGap) {
            if (at(i)) {
                end = ++i;
                zeros = 0;
            } else {
                ++i;
                ++zeros;
            }
        }
        PutCount(out, start - last);
        PutCount(out, end - start);
        for (size_t k = start; k < end; ++k) out.push_back(at(k));
        last = i = end;
    }
}

std::vector<uint8_t> Pack(const std::vector<uint8_t>& runs) {
    std::vector<uint8_t> out(5);
    const uint32_t length = static_cast<uint32_t>(runs.size());
    std::memcpy(out.data() + 1, &length, 4);
#if KORVEX_HAVE_ZLIB
    uLongf size = compressBound(static_cast<uLong>(runs.size()));
    out.resize(5 + size);
    if (compress2(out.data() + 5, &size, runs.data(), static_cast<uLong>(runs.size()), 1) == Z_OK && size < runs.size()) {
        out[0] = 1;
        out.resize(5 + size);
        out.shrink_to_fit();
        return out;
    }
    out.resize(5);
#endif
    out[0] = 0;
    out.insert(out.end(), runs.begin(), runs.end());
    return out;
}

bool Unpack(const std::vector<uint8_t>& packed, std::vector<uint8_t>& runs) {
    if (packed.size() < 5) return false;
    uint32_t length;
    std::memcpy(&length, packed.data() + 1, 4);
    if (packed[0] == 0) {
        if (packed.size() - 5 != length) return false;
        runs.assign(packed.begin() + 5, packed.end());
        return true;
    }
#if KORVEX_HAVE_ZLIB
    runs.assign(length, 0);
    uLongf size = length;
    return packed[0] == 1 &&
           uncompress(runs.data(), &size, packed.data() + 5, static_cast<uLong>(packed.size() - 5)) == Z_OK &&
           size == length;
#else
    return false;
#endif
}

// Calls visit(offset, bytes, length) for each run of a packed difference,
// in order; false when the list is damaged or a visit says so.
template <typename Visit>
bool ForEachRun(const std::vector<uint8_t>& packed, Visit visit) {
    if (packed.empty()) return true;  // none: the states were equal
    std::vector<uint8_t> runs;
    if (!Unpack(packed, runs)) return false;
    const uint8_t* p = runs.data();
    const uint8_t* end = p + runs.size();
    size_t at = 0;
    while (p < end) {
        size_t skip, length;
        if (!GetCount(p, end, skip) || !GetCount(p, end, length) || length > static_cast<size_t>(end - p)) return false;
        if (skip > SIZE_MAX / 2 || length > SIZE_MAX / 2 - skip - at) return false;
        at += skip;
        if (!visit(at, p, length)) return false;
        at += length;
        p += length;
    }
    return true;
}

// XORs a packed difference into x (which holds at least its extent).
bool XorInto(std::vector<uint8_t>& x, const std::vector<uint8_t>& packed) {
    return ForEachRun(packed, [&](size_t at, const uint8_t* bytes, size_t length) {
        if (at > x.size() || length > x.size() - at) return false;
        for (size_t k = 0; k < length; ++k) x[at + k] ^= bytes[k];
        return true;
    });
}

std::vector<uint8_t> PackRuns(const std::vector<uint8_t>& runs) { return runs.empty() ? std::vector<uint8_t>{} : Pack(runs); }

// The packed difference between two states, empty when they are equal.
std::vector<uint8_t> Difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    const std::vector<uint8_t>& longer = a.size() >= b.size() ? a : b;
    const size_t common = std::min(a.size(), b.size());
    std::vector<uint8_t> runs;
    size_t last = 0;
    AppendRuns(
        runs, last, 0, common, [&](size_t i) { return static_cast<uint8_t>(a[i] ^ b[i]); },
        [&](size_t i, size_t n) { return std::memcmp(a.data() + i, b.data() + i, n) == 0; });
    AppendRuns(
        runs, last, common, longer.size(), [&](size_t i) { return longer[i]; },
        [&](size_t i, size_t n) { return AllZero(longer.data() + i, n); });
    return PackRuns(runs);
}

// The ranges [start, end) a packed difference covers, in order.
bool Ranges(const std::vector<uint8_t>& packed, std::vector<std::pair<size_t, size_t>>& ranges) {
    return ForEachRun(packed, [&](size_t at, const uint8_t*, size_t length) {
        ranges.emplace_back(at, at + length);
        return true;
    });
}

// The difference across two in a row, through the ring's scratch buffer
// (all zeros before and after).
bool Combine(RewindRing& ring, const std::vector<uint8_t>& first, const std::vector<uint8_t>& second, size_t extent,
             std::vector<uint8_t>& combined) {
    std::vector<std::pair<size_t, size_t>> ranges;
    if (!Ranges(first, ranges) || !Ranges(second, ranges)) return false;
    std::sort(ranges.begin(), ranges.end());
    if (ring.scratch.size() < extent) ring.scratch.resize(extent, 0);
    std::vector<uint8_t>& x = ring.scratch;
    const bool ok = XorInto(x, first) && XorInto(x, second);
    std::vector<uint8_t> runs;
    size_t last = 0, done = 0;
    for (const auto& r : ranges) {
        const size_t from = std::max(r.first, done), to = std::min(r.second, x.size());
        if (from >= to) continue;
        if (ok)
            AppendRuns(
                runs, last, from, to, [&](size_t i) { return x[i]; },
                [&](size_t i, size_t n) { return AllZero(x.data() + i, n); });
        std::fill(x.begin() + static_cast<std::ptrdiff_t>(from), x.begin() + static_cast<std::ptrdiff_t>(to), 0);
        done = to;
    }
    combined = PackRuns(runs);
    return ok;
}

void DropOldest(RewindRing& ring) {
    ring.entries.pop_front();
    if (ring.entries.empty()) return;
    RewindEntry& oldest = ring.entries.front();
    oldest.back = {};
    oldest.tapeUndo.clear();
    oldest.sdUndo.clear();
}

// Folds entry k (neither the oldest nor the newest) into the one after it.
bool Fold(RewindRing& ring, size_t k) {
    RewindEntry& e = ring.entries[k];
    RewindEntry& next = ring.entries[k + 1];
    const size_t extent = std::max({ring.entries[k - 1].size, e.size, next.size});
    if (!Combine(ring, e.back, next.back, extent, next.back)) return false;
    for (RewindUndo& u : e.tapeUndo) next.tapeUndo.push_back(std::move(u));
    for (RewindUndo& u : e.sdUndo) next.sdUndo.push_back(std::move(u));
    // The runs after k follow those after the entry before it.
    RewindEntry& before = ring.entries[k - 1];
    before.notes.insert(before.notes.end(), e.notes.begin(), e.notes.end());
    before.replayable = before.replayable && e.replayable;
    ring.entries.erase(ring.entries.begin() + static_cast<std::ptrdiff_t>(k));
    return true;
}

// Drops what the ring no longer keeps: ticks' entries past the last
// kRewindFrames, seconds' past the length setting.
void Thin(RewindRing& ring) {
    if (ring.entries.size() > static_cast<size_t>(kRewindFrames)) {
        for (size_t k = ring.entries.size() - kRewindFrames; k-- > 0;) {
            if (ring.entries[k].second) continue;
            if (k == 0) {
                DropOldest(ring);
            } else if (!Fold(ring, k)) {
                RewindReset(ring);
                return;
            }
        }
    }
    int held = RewindSecondsHeld(ring);
    const int keep = std::clamp(ring.seconds, 1, kRewindMaxSeconds);
    while (held > keep) {
        if (ring.entries.front().second) --held;
        DropOldest(ring);
    }
}

}  // namespace

void RewindReset(RewindRing& ring) {
    ring.entries.clear();
    ring.newest = {};
    ring.tape = {};
    ring.sd = {};
    ring.scratch = {};
    ring.tapeIdentity.clear();
    ring.sdIdentity.clear();
    ring.tapeSeen = ring.sdSeen = nullptr;
    ring.pending = {};
}

void RewindCapture(Vg5000& m, RewindRing& ring, bool second) {
    if (ring.entries.empty() || ring.tapeIdentity != TapeIdentity(m, ring) || ring.sdIdentity != SdIdentity(m, ring)) {
        RewindReset(ring);
        ring.tapeIdentity = TapeIdentity(m, ring);
        ring.sdIdentity = SdIdentity(m, ring);
        ring.tape.assign(m.tapeDeck.data, m.tapeDeck.data + TapeBytes(m));
        ring.sd.assign(m.sdCard.sdImage, m.sdCard.sdImage + SdBytes(m));
    }
    std::vector<uint8_t> state = SaveStateCapture(m, kStateWhole);
    RewindEntry e{m.elapsedCycles, second, 0, state.size(), {}, {}, {}, {}, true};
    // Keys changed since the last run are the stretch's last note.
    if (!ring.entries.empty()) {
        RewindNoteInput(m, ring, false);  // no run follows: no pause to note
        if (!ring.pending.latches.empty()) Note(ring.entries.back().notes, ring.pending, 0);
    }
    std::memcpy(ring.latches, m.portLatch, sizeof ring.latches);
    ring.pending = {};
    if (!ring.entries.empty()) {
        e.back = Difference(state, ring.newest);
        // A large tape or image unchanged since is not compared at each tick.
        if (m.tapeDeck.data != ring.tapeSeen || m.tapeDeck.changes != ring.tapeChanges ||
            static_cast<size_t>(TapeBytes(m)) != ring.tape.size())
            KeepUndo(e.tapeUndo, Advance(ring.tape, m.tapeDeck.data, TapeBytes(m)), ring.tape.size());
        if (m.sdCard.sdImage != ring.sdSeen || m.sdCard.changes != ring.sdChanges ||
            static_cast<size_t>(SdBytes(m)) != ring.sd.size())
            KeepUndo(e.sdUndo, Advance(ring.sd, m.sdCard.sdImage, SdBytes(m)), ring.sd.size());
    }
    ring.tapeSeen = m.tapeDeck.data;
    ring.tapeChanges = m.tapeDeck.changes;
    ring.sdSeen = m.sdCard.sdImage;
    ring.sdChanges = m.sdCard.changes;
    ring.newest = std::move(state);
    ring.entries.push_back(std::move(e));
    Thin(ring);
}

void RewindTick(Vg5000& m, RewindRing& ring) {
    int64_t lastSecond = -1;
    if (!ring.entries.empty()) {
        int64_t since = m.elapsedCycles - ring.entries.back().cycle;
        if (since < 0) {
            RewindReset(ring);
        } else if (since < Second(m) / 50) {
            return;
        }
        for (auto e = ring.entries.rbegin(); e != ring.entries.rend(); ++e) {
            if (e->second) {
                lastSecond = e->cycle;
                break;
            }
        }
    }
    RewindCapture(m, ring, lastSecond < 0 || m.elapsedCycles - lastSecond >= Second(m));
}

bool RewindTo(Vg5000& m, RewindRing& ring, int index, const RunOptions& run) {
    if (index < 0 || index >= RewindDepth(ring)) return false;
    if (ring.tapeIdentity != TapeIdentity(m, ring) || ring.sdIdentity != SdIdentity(m, ring)) {
        // Other media since: the states no longer match them.
        RewindReset(ring);
        return false;
    }
    while (ring.entries.size() > static_cast<size_t>(index) + 1) {
        const RewindEntry& newest = ring.entries.back();
        const size_t before = ring.entries[ring.entries.size() - 2].size;
        ring.newest.resize(std::max(before, newest.size), 0);
        if (!XorInto(ring.newest, newest.back)) {
            RewindReset(ring);
            return false;
        }
        ring.newest.resize(before);
        for (const RewindUndo& u : newest.tapeUndo) Apply(ring.tape, u);
        for (const RewindUndo& u : newest.sdUndo) Apply(ring.sd, u);
        ring.entries.pop_back();
    }
    // What came after it is gone.
    ring.entries.back().notes.clear();
    ring.entries.back().replayable = true;

    // The media first (the state then sets the deck's position and flags);
    // bytes that are as they were are not copied again.
    const bool loaded = m.tapeDeck.loaded, modified = m.tapeDeck.modified;
    const bool tapeSame = TapeBytes(m) == static_cast<int32_t>(ring.tape.size()) &&
                          (ring.tape.empty() || std::memcmp(m.tapeDeck.data, ring.tape.data(), ring.tape.size()) == 0);
    if (!tapeSame && (m.tapeDeck.data || !ring.tape.empty()))
        TapeRestore(m, ring.tape.data(), static_cast<int32_t>(ring.tape.size()), m.tapeDeck.position, loaded, modified);
    if (m.sdCard.sdImage && ring.sd.size() == static_cast<size_t>(m.sdCard.sdSize)) {
        std::memcpy(m.sdCard.sdImage, ring.sd.data(), ring.sd.size());
        m.sdCard.changes += 1;
    }
    SaveStateRestore(m, ring.newest.data(), ring.newest.size(), kSaveStateVersion, kStateWhole);
    std::memcpy(ring.latches, m.portLatch, sizeof ring.latches);
    ring.pending = {};
    if (run.host) HostRefreshStatusBar(*run.host);
    RedrawScreen(m, run);
    return true;
}

bool RewindBack(Vg5000& m, RewindRing& ring, const RunOptions& run) {
    if (ring.entries.empty()) return false;
    if (ring.tapeIdentity != TapeIdentity(m, ring) || ring.sdIdentity != SdIdentity(m, ring)) {
        RewindReset(ring);
        return false;
    }
    for (int k = RewindDepth(ring) - 1; k >= 0; --k) {
        const RewindEntry& e = ring.entries[static_cast<size_t>(k)];
        if (e.second && m.elapsedCycles - e.cycle >= Second(m) / 2) return RewindTo(m, ring, k, run);
    }
    return false;
}

void RewindNoteInput(Vg5000& m, RewindRing& ring, bool paused) {
    if (ring.entries.empty()) return;
    ring.pending.paused = paused;
    for (int k = 0; k < 256; ++k) {
        if (m.portLatch[k] == ring.latches[k]) continue;
        ring.pending.latches.emplace_back(static_cast<uint8_t>(k), m.portLatch[k]);
        ring.latches[k] = m.portLatch[k];
    }
}

void RewindNoteRun(RewindRing& ring, int samples) {
    if (ring.entries.empty() || samples <= 0) return;  // none ran: its keys go with the next
    Note(ring.entries.back().notes, ring.pending, samples);
    ring.pending = {};
}

bool RewindNextRun(const std::vector<uint8_t>& notes, size_t& at, RewindRun& run) {
    if (at >= notes.size()) return false;
    const uint8_t* p = notes.data() + at;
    const uint8_t* end = notes.data() + notes.size();
    size_t head, count;
    if (!GetCount(p, end, head) || !GetCount(p, end, count) || head / 2 > INT32_MAX ||
        count > static_cast<size_t>(end - p) / 2)
        return false;
    run.samples = static_cast<int32_t>(head / 2);
    run.paused = head & 1;
    run.latches.clear();
    for (size_t k = 0; k < count; ++k, p += 2) run.latches.emplace_back(p[0], p[1]);
    at = static_cast<size_t>(p - notes.data());
    return true;
}

void RewindNoteUnreplayable(RewindRing& ring) {
    if (!ring.entries.empty()) ring.entries.back().replayable = false;
}

bool RewindStateOf(const RewindRing& ring, int index, std::vector<uint8_t>& state) {
    if (index < 0 || index >= RewindDepth(ring)) return false;
    state = ring.newest;
    for (size_t j = ring.entries.size() - 1; j > static_cast<size_t>(index); --j) {
        const RewindEntry& e = ring.entries[j];
        if (!e.tapeUndo.empty() || !e.sdUndo.empty()) return false;
        const size_t before = ring.entries[j - 1].size;
        state.resize(std::max(before, e.size), 0);
        if (!XorInto(state, e.back)) return false;
        state.resize(before);
    }
    return true;
}

int RewindDepth(const RewindRing& ring) { return static_cast<int>(ring.entries.size()); }

int RewindSecondsHeld(const RewindRing& ring) {
    return static_cast<int>(std::count_if(ring.entries.begin(), ring.entries.end(),
                                          [](const RewindEntry& e) { return e.second; }));
}

size_t RewindBytes(const RewindRing& ring) {
    size_t bytes = ring.newest.size() + ring.scratch.size() + ring.tape.size() + ring.sd.size();
    for (const RewindEntry& e : ring.entries) {
        bytes += e.back.size();
        for (const auto* list : {&e.tapeUndo, &e.sdUndo})
            for (const RewindUndo& u : *list)
                for (const auto& run : u.runs) bytes += run.size();
        bytes += e.notes.size();
    }
    return bytes;
}
