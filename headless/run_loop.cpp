#include "headless/run_loop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <thread>
#include <vector>

#include "core/ef9345/ef9345.h"
#include "core/host/frame_buffer.h"
#include "core/ef9345/screen_text.h"
#include "core/host/sound.h"
#include "core/keyboard/key_events.h"
#include "core/keyboard/typing.h"
#include "core/machine/machine.h"
#include "core/machine/run.h"
#include "core/shell/printer.h"
#include "core/shell/session.h"
#include "core/shell/rewind.h"
#include "core/shell/save_state.h"
#include "core/settings/settings.h"
#include "core/storage/sd_card.h"
#include "core/storage/tape_deck.h"
#include "core/z80/z80.h"

volatile std::sig_atomic_t stopSignal = 0;

namespace {

using Clock = std::chrono::steady_clock;

// A key's press or release, due when that many pictures have been presented.
struct KeyChange {
    long long frame;
    int keyIndex;
    bool down;
};

// State the core's hooks reach; one run per process.
struct HeadlessRun {
    const HeadlessOptions* options;
    long long frames;
    bool stopped;
    StopReason reason;
    int untilPc;  // -1 once met or when not asked
    bool tracing;
    std::vector<KeyChange> keyEvents;  // sorted by frame
    size_t nextKeyEvent;
    long long typingEndFrame;  // -1 while text is still to be typed
    bool refreshing;  // a presentation outside the scheduler: not a picture
    Vg5000* machine;  // the record being run
    FrameBuffer* screen;  // the screenshot's presenter, null without one
    Session* session;  // the session being run
    const HostInterface* host;  // the session's, with the run's hooks
};

HeadlessRun run;

// The options of a run into `screen` (null: no dot drawn) with the run's hooks.
RunOptions DrawingInto(FrameBuffer* screen) {
    RunOptions options;
    options.screen = screen;
    options.host = run.host;
    return options;
}

void Stop(StopReason reason) {
    if (run.stopped) return;
    run.stopped = true;
    run.reason = reason;
}

bool BeforeInstruction(void*) {
    // A halted CPU has pc past its HALT but runs nothing there yet.
    if (run.untilPc >= 0 && run.machine->cpu.pc == run.untilPc && !run.machine->cpu.halted) {
        // Met once: a caller that must run an instruction (the typing's wait
        // for the key point) is not held up by it afterwards.
        run.untilPc = -1;
        Stop(kStopUntilPc);
        return true;
    }
    if (run.tracing) TraceInstruction(*run.machine);
    return false;
}

void ApplyKeyEvents() {
    while (run.nextKeyEvent < run.keyEvents.size() && run.keyEvents[run.nextKeyEvent].frame <= run.frames) {
        const KeyChange& e = run.keyEvents[run.nextKeyEvent++];
        KeyEvent((*run.machine), e.keyIndex, e.down ? 0 : 1);
    }
}

void CheckSettle() {
    if (run.options->settle < 0 || run.typingEndFrame < 0) return;
    if (run.frames - run.typingEndFrame >= run.options->settle) Stop(kStopSettle);
}

void OnPresentFrame(void*) {
    if (run.refreshing) return;
    run.frames += 1;
    ApplyKeyEvents();
    const HeadlessOptions& o = *run.options;
    if (o.untilTextGiven && ScreenShowsText(run.machine->ef9345, o.untilText)) Stop(kStopUntilText);
    if (o.frames >= 0 && run.frames >= o.frames) Stop(kStopFrames);
    CheckSettle();
}

// The typing's screen refresh after each batch, as the window's.
// It draws even while the pictures are skipped.
void RefreshAfterTyping(void*, Vg5000& m, const RunOptions&) {
    run.refreshing = true;
    RefreshScreen(m, DrawingInto(run.screen));
    run.refreshing = false;
}

// The wave device of the window: it plays from the moment the first buffer
// is queued and holds at most kSoundBufferCount buffers, so a buffer can be
// filled once the queued sound ends less than that many buffers from now.
struct RealtimeClock {
    Clock::time_point queuedUntil;
    bool started = false;

    void WaitForFreeBuffer() {
        Clock::time_point now = Clock::now();
        if (!started || queuedUntil < now) {
            queuedUntil = now;  // the device ran dry (or has not started)
            started = true;
            return;
        }
        auto ahead = std::chrono::microseconds(1000000LL * kSoundBufferSamples * (kSoundBufferCount - 1) /
                                               kSoundSampleRate);
        if (queuedUntil - now > ahead) std::this_thread::sleep_until(queuedUntil - ahead);
    }
    void Queued(int samples) {
        queuedUntil += std::chrono::microseconds(1000000LL * samples / kSoundSampleRate);
    }
};

}  // namespace

int ExitStatusFor(const HeadlessOptions& o, StopReason reason) {
    if (reason == kStopSignal) return 128 + stopSignal;
    if (reason == kStopUntilText || reason == kStopUntilPc) return kExitOk;
    bool untilAsked = o.untilTextGiven || o.untilPc >= 0;
    return untilAsked ? kExitNotMet : kExitOk;
}

namespace {

// Where the runner's own loop stands, beside the machine's state: enough to
// go on from a state of the rewind ring as the run went on from it.
struct Progress {
    long long frames;
    long long samples;
    long long typingEndFrame;
    size_t nextKeyEvent;
    int untilPc;
};

Progress ProgressNow(long long samples) {
    return Progress{run.frames, samples, run.typingEndFrame, run.nextKeyEvent, run.untilPc};
}

void ProgressSet(const Progress& p) {
    run.frames = p.frames;
    run.typingEndFrame = p.typingEndFrame;
    run.nextKeyEvent = p.nextKeyEvent;
    run.untilPc = p.untilPc;
}

// The limit of the run, in samples; -1 for none.
struct Limit {
    long long samples;
    StopReason reason;
};

// The machine and the media at the end of a run, and where the loop stood.
struct EndState {
    std::vector<uint8_t> machine;
    std::vector<uint8_t> tape;
    std::vector<uint8_t> sd;
    long long frames;
    long long samples;
};

EndState EndStateNow(long long samples) {
    EndState e;
    e.machine = SaveStateCapture((*run.machine), kStateWhole);
    if (run.machine->tapeDeck.data) e.tape.assign(run.machine->tapeDeck.data, run.machine->tapeDeck.data + run.machine->tapeDeck.length);
    if (run.machine->sdCard.sdImage) e.sd.assign(run.machine->sdCard.sdImage, run.machine->sdCard.sdImage + run.machine->sdCard.sdSize);
    e.frames = run.frames;
    e.samples = samples;
    return e;
}

// With a --screenshot, the picture is the frame buffer at the stop; each row
// slot of it was drawn within the last picture. So pictures are drawn only
// once the run may stop within the coming buffer and a picture after it
// (always when it may stop at any moment: --until-text, --until-pc, a
// rewind check), which leaves the same frame buffer as drawing them all.
bool MayStopSoon(const HeadlessOptions& o, const Limit& limit, long long samples) {
    if (o.untilTextGiven || o.untilPc >= 0 || o.rewindCheck > 0) return true;
    const long long cyclesPerSample = std::max(run.machine->config.cpuKHz / 20, 1);
    const long long pictureSamples = run.machine->framePeriod / cyclesPerSample + 1;
    const long long pictures = kSoundBufferSamples / pictureSamples + 2;  // the buffer and one more
    if (limit.samples >= 0 && limit.samples - samples <= kSoundBufferSamples + 2 * pictureSamples) return true;
    if (o.frames >= 0 && o.frames - run.frames <= pictures) return true;
    if (o.settle >= 0) {
        if (run.typingEndFrame < 0) return o.settle <= pictures;  // the typing may end in this buffer
        if (run.typingEndFrame + o.settle - run.frames <= pictures) return true;
    }
    return false;
}

// The loop of the window's timer until a stop condition holds; samples
// counts those the sound fill ran. With a ring, a state is taken each
// emulated second at the top of the loop, with the loop's progress.
// A replay runs to its end whatever the signals, so that the machine is not
// left in the middle of it; otherwise a signal stops the loop at the next
// tick.
void RunLoop(const HeadlessOptions& o, const Limit& limit, WavWriter* wav, long long& samples, RewindRing* ring,
             std::map<int64_t, Progress>* progress, bool replay = false) {
    RealtimeClock clock;
    const RunSink noSound{nullptr, nullptr, 0};
    const RunSink toWav{wav, [](void* w, const uint8_t* s, int n) { WavAppend(*static_cast<WavWriter*>(w), s, n); }, run.session->settings.volume};
    while (!run.stopped) {
        if (stopSignal && !replay) {
            Stop(kStopSignal);
            break;
        }
        if (ring) {
            int depth = RewindDepth(*ring);
            int64_t newest = depth > 0 ? ring->entries.back().cycle : -1;
            RewindTick((*run.machine), *ring);
            if (RewindDepth(*ring) != depth || ring->entries.back().cycle != newest)
                (*progress)[ring->entries.back().cycle] = ProgressNow(samples);
        }
        // One tick of the window's timer: a typing batch opens when text is
        // due, and a sound buffer runs, the characters going in meanwhile.
        // Pictures nobody will look at are not drawn; everything else the
        // drawing does (busy time, row state) still happens.
        // The runs end early once a hook stops the loop.
        RunOptions drawn = DrawingInto(run.screen && MayStopSoon(o, limit, samples) ? run.screen : nullptr);
        drawn.stop = &run.stopped;
        long long count = kSoundBufferSamples;
        if (limit.samples >= 0) count = std::min(count, limit.samples - samples);
        if (count <= 0) {
            Stop(limit.reason);
            break;
        }
        if (o.realtime) clock.WaitForFreeBuffer();
        int written = RunFor((*run.machine), static_cast<int>(count), wav ? toWav : noSound, drawn).samples;
        if (o.realtime) clock.Queued(written);
        samples += written;
        if (o.typing && run.machine->typing.state <= 0 && run.typingEndFrame < 0) {
            run.typingEndFrame = run.frames;
            CheckSettle();
        }
    }
}

// Goes back `seconds` through the ring and runs again from there with the
// same input to the same stop; true when the machine, the media and the
// loop end exactly as they did. Nothing of the replay reaches the outputs.
bool ReplayMatches(const HeadlessOptions& o, const Limit& limit, RewindRing& ring,
                   const std::map<int64_t, Progress>& progress, long long& samples) {
    const EndState first = EndStateNow(samples);
    const int64_t target = run.machine->elapsedCycles - static_cast<int64_t>(o.rewindCheck * run.machine->config.cpuKHz * 1000.0);
    run.refreshing = true;  // the picture shown on landing is not one of the run's
    bool moved = false;
    while (RewindBack((*run.machine), ring, DrawingInto(run.screen))) {
        moved = true;
        if (run.machine->elapsedCycles <= target || RewindDepth(ring) <= 1) break;
    }
    // No second's state half a second old: the history is shorter than the
    // check, which then goes back to the run's start.
    if (!moved && !RewindTo((*run.machine), ring, 0, DrawingInto(run.screen))) return false;
    run.refreshing = false;
    auto at = progress.find(run.machine->elapsedCycles);
    if (at == progress.end()) return false;
    ProgressSet(at->second);
    samples = at->second.samples;
    run.stopped = false;
    const bool tracing = run.tracing;
    run.tracing = false;
    PrinterMute(*run.session, true);  // printed once already
    RunLoop(o, limit, nullptr, samples, nullptr, nullptr, true);
    PrinterMute(*run.session, false);
    run.tracing = tracing;
    const EndState again = EndStateNow(samples);
    return again.machine == first.machine && again.tape == first.tape && again.sd == first.sd &&
           again.frames == first.frames && again.samples == first.samples;
}

}  // namespace

RunResult RunMachine(Session& session, const HeadlessOptions& o, const int* keyIndexes, WavWriter* wav,
                     FrameBuffer* screen) {
    Vg5000& m = *session.machine;
    HostInterface& host = session.host;
    run = HeadlessRun{};
    run.machine = &m;
    run.session = &session;
    run.host = &host;
    run.screen = screen;
    run.options = &o;
    run.untilPc = o.untilPc;
    run.tracing = !o.trace.empty();
    run.typingEndFrame = o.typing ? -1 : 0;
    for (size_t k = 0; k < o.keys.size(); ++k) {
        run.keyEvents.push_back({o.keys[k].frame, keyIndexes[k], true});
        run.keyEvents.push_back({o.keys[k].frame + kKeyHoldFrames, keyIndexes[k], false});
    }
    std::stable_sort(run.keyEvents.begin(), run.keyEvents.end(),
                     [](const KeyChange& a, const KeyChange& b) { return a.frame < b.frame; });

    host.presentFrame = OnPresentFrame;
    if (run.tracing || run.untilPc >= 0) host.beforeInstruction = BeforeInstruction;

    Limit limit{-1, kStopSeconds};  // samples; -1: none
    if (o.seconds >= 0) {
        limit.samples = std::llround(o.seconds * kSoundSampleRate);
    } else if (o.frames < 0) {
        limit.samples = std::llround(kDefaultSeconds * kSoundSampleRate);
        limit.reason = kStopDefaultLimit;
    }

    ApplyKeyEvents();
    CheckSettle();
    if (run.untilPc >= 0 && run.machine->cpu.pc == run.untilPc && !run.machine->cpu.halted) Stop(kStopUntilPc);

    if (o.typing) {
        // Zero bytes become spaces, as in a typed file.
        std::string text = o.typedText;
        std::replace(text.begin(), text.end(), '\0', ' ');
        LoadTypingText((*run.machine), text.c_str());
        run.machine->typing.batch = 256;
        host.typingRefreshScreen = RefreshAfterTyping;
        run.machine->typing.state = 1;
    }

    long long samples = 0;
    RunResult result{};
    if (o.rewindCheck > 0) {
        RewindRing ring;
        ring.media = &session.media;
        std::map<int64_t, Progress> progress;
        RunLoop(o, limit, wav, samples, &ring, &progress);
        result.reason = run.reason;
        // Stopped by a signal: the run ends there, unchecked.
        if (result.reason != kStopSignal) result.rewindDiffers = !ReplayMatches(o, limit, ring, progress, samples);
    } else {
        RunLoop(o, limit, wav, samples, nullptr, nullptr);
        result.reason = run.reason;
    }
    result.frames = run.frames;
    result.samples = samples;
    TypingRelease((*run.machine));
    run.machine->typing.state = 0;

    host.presentFrame = nullptr;
    host.beforeInstruction = nullptr;
    return result;
}
