#include "playback/offline_render.h"

#include <algorithm>

#include "base/time_units.h"
#include "pc/mul_div.h"
#include "pc/pc_speaker.h"
#include "recording/recording_writer.h"

namespace {

// Frames in a stretch, a few seconds of sound: long enough that the threads seldom wait for
// one another, short enough that a worker's buffers stay near its processor's own cache.
const size_t STRETCH_FRAMES = 1 << 17;
const size_t WORKERS = 2;
// Stretches handed over and not yet recorded, at most. A full queue is waited on until half
// of it is free, so that the program's thread wakes once for several.
const size_t HANDED = 4 * WORKERS;
// How long a worker looks for its turn before it sleeps: the other's recording of a stretch
// takes some microseconds, less than a sleep and a wake.
const int TURN_SPINS = 1000;
// Set in the count of stretches handed over once the last has been.
const uint64_t NO_MORE = uint64_t(1) << 63;

inline void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

OfflineRender::OfflineRender(PcSpeaker& speaker, RecordingWriter& recording)
    : speaker_(speaker),
      recording_(recording),
      handed_(HANDED),
      workers_asleep_(WORKERS),
      turns_asleep_(WORKERS) {
    // Every step from now on, a port write's at a full queue too, goes to the stretch being
    // rendered (the same vector whatever stretch it holds: a hand-over swaps its contents).
    speaker_.send_steps_to(&rendering_.steps);
    for (size_t worker = 0; worker < WORKERS; ++worker)
        workers_.emplace_back([this, worker] { work(worker); });
}

OfflineRender::~OfflineRender() {
    hand_over();
    ready_.store(handed_count_ | NO_MORE);
    for (Sleeper& sleeper : workers_asleep_) wake(sleeper);
    for (std::thread& worker : workers_) worker.join();
    speaker_.send_steps_to(nullptr);
}

int64_t OfflineRender::now_ns() const {
    uint64_t frames = speaker_.rendered_frames();
    return (int64_t)mul_div_floor(frames, NS_PER_SECOND, speaker_.sample_rate());
}

bool OfflineRender::render_until_ns(int64_t deadline_ns) {
    if (deadline_ns <= 0) return !recording_.failed();
    // The first frame whose time is at or past the deadline.
    uint64_t span = (uint64_t)deadline_ns;
    uint64_t target = mul_div_ceil(span, speaker_.sample_rate(), NS_PER_SECOND);
    for (uint64_t done = speaker_.rendered_frames(); done < target;) {
        size_t room = STRETCH_FRAMES - (size_t)(done - rendering_.first);
        size_t frames = target - done < room ? (size_t)(target - done) : room;
        speaker_.render_steps(frames);
        done += frames;
        rendering_.end = done;
        if (done - rendering_.first == STRETCH_FRAMES) hand_over();
    }
    return !recording_.failed();
}

template <class Done>
void OfflineRender::sleep_until(Sleeper& sleeper, Done done) {
    if (done()) return;
    std::unique_lock<std::mutex> hold(lock_);
    // Either the waker sees the flag after its change, or this sees the change.
    sleeper.asleep.store(true);
    sleeper.wake.wait(hold, done);
    sleeper.asleep.store(false);
}

void OfflineRender::hand_over() {
    if (rendering_.end == rendering_.first) return;
    // The slot is free once the stretch that had it is in the recording. A full queue is
    // waited on until half of it is free.
    if (recorded_.load() + HANDED == handed_count_) {
        uint64_t wanted = handed_count_ - HANDED / 2;
        sleep_until(renderer_, [&] { return recorded_.load() >= wanted; });
    }
    Handed& next = handed_[handed_count_ % HANDED];
    std::swap(next.stretch, rendering_);
    next.end_clock = speaker_.clock_of_frame(next.stretch.end);
    next.record_from = record_from_;
    begin_stretch_after(next.stretch, speaker_.first_clock_reaching(next.stretch.end), rendering_);
    ++handed_count_;
    ready_.store(handed_count_);
    wake(workers_asleep_[(handed_count_ - 1) % WORKERS]);
}

void OfflineRender::wake(Sleeper& sleeper) {
    if (!sleeper.asleep.load()) return;
    std::lock_guard<std::mutex> hold(lock_);
    sleeper.wake.notify_one();
}

void OfflineRender::work(size_t worker) {
    BandLimitedBuffer buffer = speaker_.stretch_buffer(STRETCH_FRAMES);
    std::vector<float> samples(STRETCH_FRAMES + BandLimitedBuffer::TAPS);
    for (uint64_t n = worker;; n += WORKERS) {
        sleep_until(workers_asleep_[worker], [&] {
            uint64_t ready = ready_.load();
            return (ready & ~NO_MORE) > n || (ready & NO_MORE) != 0;
        });
        if ((ready_.load() & ~NO_MORE) <= n) return;
        const Handed& handed = handed_[n % HANDED];
        const SoundStretch& stretch = handed.stretch;
        // Only what the recording takes is worked out: the frames from its first on.
        uint64_t from = std::max(stretch.first, handed.record_from);
        const float* sound = nullptr;
        if (from < stretch.end)
            sound = work_out_stretch(stretch, handed.end_clock, buffer, samples.data());
        for (int spin = 0; spin < TURN_SPINS && recorded_.load() != n; ++spin) spin_pause();
        sleep_until(turns_asleep_[worker], [&] { return recorded_.load() == n; });
        if (from < stretch.end)
            recording_.push_waiting(sound + (from - stretch.first), (size_t)(stretch.end - from));
        recorded_.store(n + 1);
        wake(turns_asleep_[(worker + 1) % WORKERS]);
        // The program's thread sleeps until half the queue is free (see hand_over()).
        if (n + 1 + HANDED / 2 >= (ready_.load() & ~NO_MORE)) wake(renderer_);
    }
}
