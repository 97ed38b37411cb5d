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

// Waits for `value` to be `ready`: by looking a while first where `spins` says, then asleep.
template <class Ready>
uint64_t wait_for(const std::atomic<uint64_t>& value, Ready ready, int spins) {
    for (int spin = 0;; ++spin) {
        uint64_t now = value.load(std::memory_order_acquire);
        if (ready(now)) return now;
        if (spin < spins) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
            continue;
        }
        value.wait(now, std::memory_order_acquire);
    }
}
// Set in the count of stretches handed over once the last has been.
const uint64_t NO_MORE = uint64_t(1) << 63;

}  // namespace

OfflineRender::OfflineRender(PcSpeaker& speaker, RecordingWriter& recording)
    : speaker_(speaker), recording_(recording), handed_(HANDED) {
    for (size_t worker = 0; worker < WORKERS; ++worker)
        workers_.emplace_back([this, worker] { work(worker); });
}

OfflineRender::~OfflineRender() {
    hand_over();
    ready_.store(handed_count_ | NO_MORE, std::memory_order_release);
    ready_.notify_all();
    for (std::thread& worker : workers_) worker.join();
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
        speaker_.render_steps(frames, rendering_.steps);
        done += frames;
        rendering_.end = done;
        if (done - rendering_.first == STRETCH_FRAMES) hand_over();
    }
    return !recording_.failed();
}

void OfflineRender::hand_over() {
    if (rendering_.end == rendering_.first) return;
    // The slot is free once the stretch that had it is in the recording.
    if (recorded_.load(std::memory_order_acquire) + HANDED == handed_count_) {
        wait_for(
            recorded_, [this](uint64_t recorded) { return recorded + HANDED / 2 >= handed_count_; },
            0);
    }
    Handed& next = handed_[handed_count_ % HANDED];
    std::swap(next.stretch, rendering_);
    next.end_clock = speaker_.clock_of_frame(next.stretch.end);
    next.record_from = record_from_;
    begin_stretch_after(next.stretch, speaker_.first_clock_reaching(next.stretch.end),
                        rendering_);
    ++handed_count_;
    ready_.store(handed_count_, std::memory_order_release);
    ready_.notify_all();
}

void OfflineRender::work(size_t worker) {
    BandLimitedBuffer buffer = speaker_.stretch_buffer(STRETCH_FRAMES);
    std::vector<float> samples(STRETCH_FRAMES + BandLimitedBuffer::TAPS);
    for (uint64_t n = worker;; n += WORKERS) {
        uint64_t ready = wait_for(
            ready_, [n](uint64_t ready) { return (ready & ~NO_MORE) > n || (ready & NO_MORE); },
            0);
        if ((ready & ~NO_MORE) <= n) return;
        const Handed& handed = handed_[n % HANDED];
        const SoundStretch& stretch = handed.stretch;
        // Only what the recording takes is worked out: the frames from its first on.
        uint64_t from = std::max(stretch.first, handed.record_from);
        const float* sound = nullptr;
        if (from < stretch.end)
            sound = work_out_stretch(stretch, handed.end_clock, buffer, samples.data());
        wait_for(recorded_, [n](uint64_t recorded) { return recorded == n; }, TURN_SPINS);
        if (from < stretch.end)
            recording_.push_waiting(sound + (from - stretch.first), (size_t)(stretch.end - from));
        recorded_.store(n + 1, std::memory_order_release);
        recorded_.notify_all();
    }
}
