#include "playback/live_output.h"

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include <SDL.h>

#include "base/time_units.h"
#include "pc/mul_div.h"
#include "pc/pc_speaker.h"
#include "playback/audio_driver.h"
#include "playback/device_reopener.h"
#include "playback/paced_clock.h"
#include "playback/pipewire_output.h"
#include "playback/sdl_output.h"
#include "recording/recording_writer.h"

namespace {

// The real-time priority asked for the callback's thread: above every ordinary thread, so a
// busy machine does not make the tone drop out, and below the sound server's own threads
// (PipeWire's run at 88, its clients' at 83), which must run first.
const int CALLBACK_PRIORITY = 20;

// The thread `tid` made real-time (SCHED_RR) where the system grants it: directly, or through
// rtkit; else as high an ordinary priority as is granted. It runs fine where nothing is.
// `keep_real_time`: a thread already real-time is left as it is (PipeWire's data thread,
// which PipeWire runs above this priority).
void raise_priority(int64_t tid, bool keep_real_time) {
    int policy = sched_getscheduler((pid_t)tid);
    if (keep_real_time && (policy == SCHED_FIFO || policy == SCHED_RR)) return;
    sched_param param = {};
    param.sched_priority = CALLBACK_PRIORITY;
    if (sched_setscheduler((pid_t)tid, SCHED_RR | SCHED_RESET_ON_FORK, &param) == 0) return;
    if (SDL_LinuxSetThreadPriorityAndPolicy(tid, SDL_THREAD_PRIORITY_TIME_CRITICAL, SCHED_RR) == 0)
        return;
    SDL_LinuxSetThreadPriorityAndPolicy(tid, SDL_THREAD_PRIORITY_TIME_CRITICAL, SCHED_OTHER);
}

template <class Sink>
std::unique_ptr<AudioSink> make_sink() {
    return std::make_unique<Sink>();
}

struct SinkKind {
    std::unique_ptr<AudioSink> (*make)();
    bool device;  // plays to a device (else only paces by the clock)
};

// In the order tried: PipeWire's own stream where SDL would reach PipeWire (its callback runs
// on PipeWire's data thread), an SDL device, and with no device the wall clock alone.
const SinkKind SINKS[] = {
    {make_sink<PipewireOutput>, true},
    {make_sink<SdlOutput>, true},
    {make_sink<PacedClock>, false},
};

}  // namespace

LiveOutput::LiveOutput(PcSpeaker& speaker, RecordingWriter* recording, uint32_t period_frames,
                       int64_t (*clock)(void))
    : speaker_(speaker),
      recording_(recording),
      clock_(clock),
      timeline_(speaker.sample_rate()),
      period_frames_(period_frames) {}

LiveOutput::~LiveOutput() { close(); }

LiveOutput::Opened LiveOutput::open_device(const std::string& name, std::string& error) {
    device_name_ = name;
    SinkRequest request = {name, speaker_.sample_rate(), period_frames_, &LiveOutput::fill, this};
    bool no_device = false;
    for (const SinkKind& kind : SINKS) {
        if (no_device && kind.device) continue;
        std::unique_ptr<AudioSink> sink = kind.make();
        SinkFigures figures;
        switch (sink->open(request, figures, error)) {
            case AudioSink::Opened::Absent: continue;
            case AudioSink::Opened::NoSuchName: return Opened::NoSuchName;
            case AudioSink::Opened::Failed: no_device = true; continue;
            case AudioSink::Opened::Yes: break;
        }
        sink_ = std::move(sink);
        figures_ = figures;
        counts_dry_.store(figures_.real_time, std::memory_order_relaxed);
        if (!figures_.device) return Opened::NoDevice;
        wait_for_first_callback();
        return Opened::Yes;
    }
    return Opened::NoDevice;
}

void LiveOutput::wait_for_first_callback() {
    // Once the first callback has said which thread it runs on (it comes within a period or
    // two of a working device; one that does not is not waited for), that thread is raised.
    int64_t give_up = monotonic_ns() + 250'000'000;
    while (callback_thread_.load(std::memory_order_acquire) == 0 && monotonic_ns() < give_up)
        sleep_until_monotonic(monotonic_ns() + 1'000'000);
    raise_callback_thread();
}

void LiveOutput::raise_callback_thread() {
    int64_t tid = callback_thread_.load(std::memory_order_acquire);
    if (tid == 0 || raised_) return;
    raise_priority(tid, figures_.runs_real_time);
    raised_ = true;
}

void LiveOutput::start() {
    raise_callback_thread();
    running_.store(true, std::memory_order_release);
    if (sink_) sink_->start();
}

void LiveOutput::fill(void* self, float* out, uint32_t frames) {
    static_cast<LiveOutput*>(self)->fill_device_buffer(out, frames);
}

void LiveOutput::fill_paced(void* self, float* out, uint32_t frames) {
    auto* live = static_cast<LiveOutput*>(self);
    // One of the two renders at a time: the paced clock until it sees the device calling
    // back, the device from the buffer after the paced clock's last.
    if (!live->returned_renders_.load(std::memory_order_relaxed) && live->reopener_->ready()) {
        live->last_callback_ns_.store(0, std::memory_order_relaxed);
        live->counts_dry_.store(live->reopener_->figures().real_time, std::memory_order_relaxed);
        live->returned_renders_.store(true, std::memory_order_release);
        live->paced_->stop_soon();
    }
    if (live->returned_renders_.load(std::memory_order_relaxed)) {
        std::fill(out, out + frames, 0.0f);
        return;
    }
    live->fill_device_buffer(out, frames);
}

void LiveOutput::fill_returned(void* self, float* out, uint32_t frames) {
    auto* live = static_cast<LiveOutput*>(self);
    if (!live->returned_renders_.load(std::memory_order_acquire)) {
        std::fill(out, out + frames, 0.0f);
        return;
    }
    live->fill_device_buffer(out, frames);
}

// Everything here runs on the device's own thread at its own pace, so nothing here waits:
// no lock another thread can hold, no allocation, no system call (the clock is read through
// the vDSO). The speaker takes port writes through its lock-free queue, the recording takes
// the samples through its writer's ring.
void LiveOutput::fill_device_buffer(float* out, uint32_t frames) {
    // Its thread's id, read once, at the first call: the only system call a callback makes.
    if (callback_thread_.load(std::memory_order_relaxed) == 0)
        callback_thread_.store((int64_t)syscall(SYS_gettid), std::memory_order_release);
    if (!running_.load(std::memory_order_acquire)) {
        std::fill(out, out + frames, 0.0f);
        return;
    }
    int64_t now = clock_();
    // The device asks for a buffer each period; one that comes more than a whole period late
    // finds the device's buffer (two periods) already empty. The sound goes on where it was,
    // at its exact phase: the speaker renders by frames, not by the time that has passed.
    int64_t last = last_callback_ns_.load(std::memory_order_relaxed);
    uint32_t last_frames = last_callback_frames_.load(std::memory_order_relaxed);
    if (counts_dry_.load(std::memory_order_relaxed) && last != 0 &&
        now - last > 2 * (int64_t)((uint64_t)last_frames * NS_PER_SECOND / speaker_.sample_rate()))
        ran_dry_.fetch_add(1, std::memory_order_relaxed);
    last_callback_ns_.store(now, std::memory_order_relaxed);
    last_callback_frames_.store(frames, std::memory_order_relaxed);
    render_buffer(out, frames, now);
}

void LiveOutput::render_buffer(float* out, uint32_t frames, int64_t now_ns) {
    uint64_t first = speaker_.rendered_frames();
    timeline_.buffer_started(first, now_ns, frames);
    speaker_.render(out, frames);
    // The limit is read first: once it is lifted, the start it was lifted with is seen.
    uint64_t until = std::min(record_until_.load(std::memory_order_acquire), first + frames);
    uint64_t from = std::max(record_from_.load(std::memory_order_acquire), first);
    if (recording_ != nullptr && until > from) {
        recording_->push_nonblocking(out + (from - first), (size_t)(until - from));
    }
}

uint64_t LiveOutput::clock_now() const {
    // A buffer shorter than the one before (a device handed over, whose buffers differ from
    // the paced clock's) would set "now" back by the difference: it waits there instead.
    uint64_t clock = timeline_.clock_at(clock_());
    uint64_t floor = clock_floor_.load(std::memory_order_relaxed);
    while (clock > floor &&
           !clock_floor_.compare_exchange_weak(floor, clock, std::memory_order_relaxed)) {
    }
    return clock > floor ? clock : floor;
}

void LiveOutput::wait_rendered(uint64_t clock) const {
    if (!running() || paused_) return;
    // Past `clock` by three buffers more: the band-limited step is fully out, a whole quiet
    // buffer follows it, and the device has been handed that buffer (it asks for the next
    // only once it has taken the last).
    uint32_t buffer = std::max(figures_.buffer_frames, period_frames_);
    uint64_t until = clock + speaker_.clock_of_frame(3 * buffer);
    // That takes a few milliseconds; a stalled device is not waited for long.
    int64_t give_up = monotonic_ns() + 100'000'000;
    while (speaker_.rendered_clock() < until && monotonic_ns() < give_up) {
        sleep_until_monotonic(monotonic_ns() + 1'000'000);
    }
}

void LiveOutput::pause() {
    take_back_returned_device();
    paused_ = true;
    if (sink_) sink_->pause();
}

void LiveOutput::resume() {
    // The callbacks stopped while paused: the gap is not the device's.
    last_callback_ns_.store(0, std::memory_order_relaxed);
    take_back_returned_device();
    if (sink_) sink_->resume();
    paused_ = false;
}

bool LiveOutput::hand_over_if_lost() {
    if (!sink_ || !figures_.device || !sink_->lost()) return false;
    sink_->close();  // no callback runs once it returns
    std::unique_ptr<AudioSink> lost = std::move(sink_);
    reopener_.reset();  // the one that had opened it, if it came back once already
    int64_t last = last_callback_ns_.load(std::memory_order_relaxed);
    uint32_t last_frames = last_callback_frames_.load(std::memory_order_relaxed);
    auto paced = std::make_unique<PacedClock>();
    SinkRequest request = {"", speaker_.sample_rate(), period_frames_, &LiveOutput::fill_paced,
                           this};
    SinkFigures figures;
    std::string error;
    paced->open(request, figures, error);
    if (last != 0)
        paced->first_due_at(
            last + (int64_t)mul_div_floor(last_frames, NS_PER_SECOND, speaker_.sample_rate()));
    returned_renders_.store(false, std::memory_order_relaxed);
    counts_dry_.store(false, std::memory_order_relaxed);
    SinkRequest again = {device_name_, speaker_.sample_rate(), period_frames_,
                         &LiveOutput::fill_returned, this};
    reopener_ = std::make_unique<DeviceReopener>(std::move(lost), again, raise_priority);
    paced_ = paced.get();
    sink_ = std::move(paced);
    figures_ = figures;
    if (running()) sink_->start();
    if (paused_) sink_->pause();
    return true;
}

void LiveOutput::take_back_returned_device() {
    if (paced_ == nullptr || !returned_renders_.load(std::memory_order_acquire)) return;
    sink_->close();  // at once: the paced clock's thread has stopped asking
    paced_ = nullptr;
    sink_ = reopener_->take();
    figures_ = reopener_->figures();
    back_untold_ = true;
}

bool LiveOutput::hand_back_if_returned() {
    take_back_returned_device();
    return std::exchange(back_untold_, false);
}

void LiveOutput::close() {
    running_.store(false, std::memory_order_release);
    if (reopener_) reopener_->stop();  // a device back and not yet taken is closed
    if (sink_) {
        sink_->close();  // no callback runs once it returns
        sink_.reset();
    }
    paced_ = nullptr;
    reopener_.reset();
}
