// The execution loop and the base opcode page.
//
// Z80Execute runs whole instructions while the budget is positive; the
// loop tests the budget only before a fetch. Work left by the last call
// (halt cycles, the hold-offs of EI and LD A,I/R, the cost of an accepted
// interrupt) is looked at once on entry, outside the loop.
#include <cstring>

#include "core/z80/ops.h"
#include "core/z80/ops_cb.h"
#include "core/z80/ops_ed.h"
#include "core/z80/ops_index.h"

#if defined(__GNUC__) && !defined(__EMSCRIPTEN__)
#define KORVEX_Z80_THREADED 1
#else
#define KORVEX_Z80_THREADED 0
#endif
// Clang (the fuzzing build) takes minutes over the loops with every page
// inlined under the sanitizers: there every call runs in place and the
// pages after a prefix are called.
#if defined(__clang__) && !defined(__EMSCRIPTEN__)
#define KORVEX_Z80_COPY 0
#else
#define KORVEX_Z80_COPY 1
#endif
constexpr bool kPagesInline = KORVEX_Z80_COPY != 0;

// With `charge`, each opcode's case takes its baseCycles entry first.
template <bool charge>
[[gnu::always_inline]] static inline void ExecBase(Z80State& s, Z80Bus& bus, uint8_t opcode) {
    switch (opcode) {
#define KORVEX_BASE_CASE(n)                             \
    case n:                                             \
        if constexpr (charge) s.cycleCount -= baseCycles[n]; \
        BaseOp<(n), false, kPagesInline>(s, bus, s.hl); \
        break;
        Z80_X256(KORVEX_BASE_CASE)
#undef KORVEX_BASE_CASE
    }
}

// What a call, or a chunk, does before its first instruction: one is about
// to end the hold-offs of EI and LD A,I/R. True with an instruction to run;
// false when the CPU is halted and halt cycles spent the budget.
[[gnu::always_inline]] static inline bool StartRun(Z80State& s) {
    s.eiHold = 0;
    s.airHold = 0;
    if (!s.halted) return true;
    HaltCycles(s);
    return false;
}

// The end of a chunk (the budget spent): notes where it ended and starts the
// next one as a new Z80Execute call would start it. False once the call is
// over; true with an instruction to run.
[[gnu::always_inline]] static inline bool NextChunk(Z80State& s, Z80Bus& bus, Z80Chunks& c) {
    for (;;) {
        int32_t end = Z80CyclesRun(s, c.budget);
        c.ends[c.done++] = end;
        if (c.done >= c.count || end > c.stopAfter) return false;
        // An accepted interrupt's cost is the first chunk's overrun.
        if (s.ackCycles != 0) [[unlikely]] {
            s.cycleCount -= s.ackCycles;
            s.ackCycles = 0;
            bus.home->ackCycles = 0;
        }
        s.cycleCount += c.size;
        c.budget += c.size;
        if (s.cycleCount > 0 && StartRun(s)) return true;
    }
}

// The loop on the caller's record in place, for short calls (a hook, the
// debugger, one instruction at a time): each opcode is a small function of
// its own, the pages after a prefix called, so that a call costs little to
// enter and leave.
template <int n>
static void InPlaceOp(Z80State& s, Z80Bus& bus) {
    s.cycleCount -= baseCycles[n];
    BaseOp<n, false, false>(s, bus, s.hl);
}
using InPlaceFn = void (*)(Z80State&, Z80Bus&);
static constexpr InPlaceFn inPlaceOps[256] = {
#define KORVEX_IN_PLACE(n) InPlaceOp<(n)>,
    Z80_X256(KORVEX_IN_PLACE)
#undef KORVEX_IN_PLACE
};

// The rest of an instruction the last call ended in, between two of its
// prefixes, then the NMI that came there; each prefix before another one is
// a step of its own, as in the loop. False when the budget ends at another
// such prefix: the NMI waits on.
[[gnu::noinline]] static bool EndHeldInstruction(Z80State& s, Z80Bus& bus) {
    s.eiHold = 0;
    s.airHold = 0;
    for (;;) {
        uint8_t opcode = FetchOpcode(s, bus);
        uint8_t next = Z80BusRead(bus, s.pc);
        bool indexed = opcode == 0xDD || opcode == 0xFD;
        bool chain = indexed && (next == 0xDD || next == 0xFD || next == 0xED);
        // A HALT runs no halt cycle here: the NMI ends the halt at once.
        int32_t spare = indexed && next == 0x76 ? s.cycleCount - 1 : 0;
        s.cycleCount -= spare;
        s.lastQ = s.q;
        s.q = 0;
        inPlaceOps[opcode](s, bus);
        s.cycleCount += spare;
        if (!chain) break;
        if (s.cycleCount <= 0) {
            s.eiHold |= kHoldNmi;
            return false;
        }
    }
    // Its cost comes out of this call's budget, before the handler runs.
    Z80Interrupt(s, bus, kZ80NmiVector);
    s.cycleCount -= s.ackCycles;
    s.ackCycles = 0;
    return true;
}

// The plain loop: whole instructions while the budget is positive, chunk
// after chunk when there are chunks; each opcode from the table above
// (`inPlace`) or from the switch.
template <bool inPlace>
[[gnu::always_inline]] static inline void RunPlain(Z80State& s, Z80Bus& bus, Z80Chunks* chunks) {
    do {
        while (s.cycleCount > 0) {
            uint8_t opcode = FetchOpcode(s, bus);
            s.lastQ = s.q;
            s.q = 0;
            if constexpr (inPlace) inPlaceOps[opcode](s, bus);
            else ExecBase<true>(s, bus, opcode);
        }
    } while (chunks && NextChunk(s, bus, *chunks));
}

void Z80ExecBase(Z80State& s, Z80Bus& bus, uint8_t opcode) {
    bus.home = &s;
    ExecBase<false>(s, bus, opcode);
}

// The cost of an accepted interrupt stays in ackCycles while the call runs
// (so Z80CyclesRun counts it) and is taken off the result at the end.
static int32_t Finish(Z80State& s) {
    int32_t left = s.cycleCount - s.ackCycles;
    s.ackCycles = 0;
    return left;
}

#if KORVEX_Z80_COPY
// Below this budget (a few instructions, as with a hook or the debugger)
// the loop runs on the caller's record in place; from it, RunCopy runs on a
// copy of the record, which the compiler may keep in host registers:
// nothing outside can reach it, and the callbacks find the caller's record
// as ops.h says.
constexpr int32_t kCopyBudget = 64;

#if KORVEX_Z80_THREADED
// One opcode in the threaded loop below, whose opcode fetches count R in
// its low seven bits with a plain increment that may carry into bit 7; the
// real bit 7 is `rTop`. The ED page, the only one that reads or writes R
// (and hands the record to the trap), finds R whole.
template <int n>
[[gnu::always_inline]] static inline void ThreadedOp(Z80State& s, Z80Bus& bus, uint8_t& rTop) {
    if constexpr (n == 0xED) {
        s.r = static_cast<uint8_t>((s.r & 0x7F) | rTop);
        BaseOp<n, false>(s, bus, s.hl);
        rTop = s.r & 0x80;
    } else {
        BaseOp<n, false>(s, bus, s.hl);
    }
}
#endif

static int32_t RunCopy(Z80State& home, Z80Bus& bus, Z80Chunks* chunks) {
    Z80State s = home;
#if KORVEX_Z80_THREADED
    // Each opcode's code ends with its own test and fetch of the next one,
    // so the host predicts each jump from the opcode before it.
    uint8_t rTop = s.r & 0x80;
#define KORVEX_LABEL(h, l) &&op_##h##l,
#define KORVEX_ROW(h, M) M(h, 0) M(h, 1) M(h, 2) M(h, 3) M(h, 4) M(h, 5) M(h, 6) M(h, 7) \
    M(h, 8) M(h, 9) M(h, A) M(h, B) M(h, C) M(h, D) M(h, E) M(h, F)
#define KORVEX_PAGE(M) KORVEX_ROW(0, M) KORVEX_ROW(1, M) KORVEX_ROW(2, M) KORVEX_ROW(3, M) \
    KORVEX_ROW(4, M) KORVEX_ROW(5, M) KORVEX_ROW(6, M) KORVEX_ROW(7, M) KORVEX_ROW(8, M) KORVEX_ROW(9, M) \
    KORVEX_ROW(A, M) KORVEX_ROW(B, M) KORVEX_ROW(C, M) KORVEX_ROW(D, M) KORVEX_ROW(E, M) KORVEX_ROW(F, M)
    static const void* const labels[256] = {KORVEX_PAGE(KORVEX_LABEL)};
#define KORVEX_NEXT                                   \
    do {                                              \
        if (s.cycleCount <= 0) goto chunkEnd;         \
        uint8_t opcode = Fetch8(s, bus);              \
        ++s.r;                                        \
        s.lastQ = s.q;                                \
        s.q = 0;                                      \
        goto *labels[opcode];                         \
    } while (0)
#define KORVEX_OP(h, l)                               \
    op_##h##l:                                        \
    s.cycleCount -= baseCycles[0x##h##l];             \
    ThreadedOp<(0x##h##l)>(s, bus, rTop);             \
    KORVEX_NEXT;
    KORVEX_NEXT;
    KORVEX_PAGE(KORVEX_OP)
chunkEnd:
    if (chunks && NextChunk(s, bus, *chunks)) KORVEX_NEXT;
    s.r = static_cast<uint8_t>((s.r & 0x7F) | rTop);
#undef KORVEX_OP
#undef KORVEX_NEXT
#undef KORVEX_PAGE
#undef KORVEX_ROW
#undef KORVEX_LABEL
#else
    RunPlain<false>(s, bus, chunks);
#endif
    home = s;
    return Finish(home);
}

#endif

// halted, eiHold, airHold and ackCycles in one load: what the last call
// left for this one to do.
[[gnu::always_inline]] static inline uint32_t WorkLeft(const Z80State& s) {
    uint32_t work;
    std::memcpy(&work, reinterpret_cast<const unsigned char*>(&s) + offsetof(Z80State, halted), sizeof work);
    return work;
}

// An NMI held by the last call's end between prefixes is taken once the
// instruction ends, in the first chunk with budget for it; chunks before it
// run nothing and keep it held. Only the start of a call finds one: it comes
// between calls. False when the call is over first.
[[gnu::noinline]] static bool TakeHeldNmi(Z80State& s, Z80Bus& bus, Z80Chunks* chunks) {
    while (s.cycleCount <= 0 || !EndHeldInstruction(s, bus)) {
        uint8_t held = s.eiHold;
        bool more = chunks && NextChunk(s, bus, *chunks);
        s.eiHold = held;
        if (!more) return false;
    }
    return true;
}

// That work, before the first instruction. False when the call is over (a
// halted CPU spent the budget and there are no chunks after it). An
// interrupt's cost stays for Finish.
[[gnu::always_inline]] static inline bool TakeWork(Z80State& s, Z80Bus& bus, Z80Chunks* chunks) {
    if ((s.eiHold & kHoldNmi) && !TakeHeldNmi(s, bus, chunks)) [[unlikely]] return false;
    return StartRun(s) || (chunks && NextChunk(s, bus, *chunks));
}

// A call with work left by the last one, out of the way of those without.
[[gnu::noinline]] static int32_t ExecuteAfterWork(Z80State& s, Z80Bus& bus, [[maybe_unused]] int32_t budget) {
    if (TakeWork(s, bus, nullptr)) {
#if KORVEX_Z80_COPY
        if (budget >= kCopyBudget) return RunCopy(s, bus, nullptr);
#endif
        RunPlain<true>(s, bus, nullptr);
    }
    return Finish(s);
}

int32_t Z80Execute(Z80State& s, Z80Bus& bus, int32_t budget) {
    s.cycleCount = budget;
    bus.home = &s;
    if (WorkLeft(s) != 0) [[unlikely]] return ExecuteAfterWork(s, bus, budget);
#if KORVEX_Z80_COPY
    if (budget >= kCopyBudget) return RunCopy(s, bus, nullptr);
#endif
    RunPlain<true>(s, bus, nullptr);
    return s.cycleCount;
}

int32_t Z80ExecuteChunks(Z80State& s, Z80Bus& bus, int32_t budget, Z80Chunks& chunks) {
    s.cycleCount = budget;
    bus.home = &s;
    chunks.budget = budget;
    chunks.done = 0;
    if (WorkLeft(s) != 0 && !TakeWork(s, bus, &chunks)) return Finish(s);
#if KORVEX_Z80_COPY
    return RunCopy(s, bus, &chunks);
#else
    RunPlain<true>(s, bus, &chunks);
    return Finish(s);
#endif
}
