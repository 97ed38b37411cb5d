// The speaker heard live: a PipeWire stream (when SDL would choose its PipeWire driver and a
// server answers) or else an SDL audio device, whose callback renders the speaker, or, when
// there is no device, a thread that renders by the wall clock so the run's clock goes on and
// a recording still fills in real time. Either way the samples rendered go to the
// recording as they are played (the recording is exactly what the speaker plays), and the
// timeline tells port writes where "now" is in the audio.
//
// The device is opened before the program's first page, so whether there is one is known at
// once; it plays digital silence until start(), when the tone begins.
#ifndef WAVOR_HOST_LIVE_OUTPUT_H
#define WAVOR_HOST_LIVE_OUTPUT_H

#include <stdint.h>

#include <atomic>
#include <memory>
#include <string>

#include "base/time_units.h"
#include "playback/audio_sink.h"
#include "playback/audio_timeline.h"

class DeviceReopener;
class PacedClock;
class PcSpeaker;
class RecordingWriter;

class LiveOutput {
public:
    enum class Opened { Yes, NoDevice, NoSuchName };

    // `period_frames`: the frames the device is asked for at a time. `clock`: the monotonic
    // time in nanoseconds (a test's own clock for the callback's times).
    LiveOutput(PcSpeaker& speaker, RecordingWriter* recording, uint32_t period_frames,
               int64_t (*clock)(void) = monotonic_ns);
    ~LiveOutput();
    LiveOutput(const LiveOutput&) = delete;
    LiveOutput& operator=(const LiveOutput&) = delete;

    // Opens the audio device called `name` (empty: the default one), playing silence.
    // NoDevice (with the driver's reason in `error`) when there is none to be had, and then
    // the wall clock paces the rendering; NoSuchName when `name` is not one of the driver's
    // output devices.
    Opened open_device(const std::string& name, std::string& error);
    // Something renders the speaker: a device, or the paced clock.
    bool has_sink() const { return sink_ != nullptr; }
    // The tone begins: the speaker is rendered from now on.
    void start();
    // What the device's callback does with each buffer it asks for (public for the tests,
    // which call it as a device would).
    void fill_device_buffer(float* out, uint32_t frames);
    // How many times the device asked for a buffer after its own buffer had run out (the
    // machine too busy for the callback to come in time). Safe from any thread.
    uint64_t ran_dry() const { return ran_dry_.load(std::memory_order_relaxed); }
    // Counts underruns for a device opened by a test (the drivers that play in real time do).
    void count_underruns() { counts_dry_.store(true, std::memory_order_relaxed); }

    // The speaker is being rendered (device or pacing thread). Safe from any thread.
    bool running() const { return running_.load(std::memory_order_acquire); }

    // The timer clock of "now" in the audio being played.
    uint64_t clock_now() const;
    // The recording starts at this frame of the speaker's (the tone's first): what is played
    // before it is not recorded. Until it is set, nothing is.
    void record_from_frame(uint64_t frame) { record_from_.store(frame, std::memory_order_release); }
    // Nothing from this frame on is recorded (a suspend), until record_from_frame and
    // record_to_the_end lift it: the recording then runs on without the pause.
    void record_until_frame(uint64_t frame) {
        record_until_.store(frame, std::memory_order_release);
    }
    void record_to_the_end() { record_until_.store(UINT64_MAX, std::memory_order_release); }

    // Waits (a little, never long) until everything up to `clock` has been rendered, so a
    // closing gate is heard before the sound stops.
    void wait_rendered(uint64_t clock) const;
    // Silent while stopped (Ctrl-Z), then playing again.
    void pause();
    void resume();
    // Main line: when the device has gone away, it is closed and the paced clock renders on
    // from where the device stopped, its next buffer due when the device's would have been,
    // so the run's clock and a recording go on without a gap; meanwhile the device is tried
    // again off the main line. True once, at the handover.
    bool hand_over_if_lost();
    // Main line: when the device lost has opened again, the paced clock has handed it the
    // rendering at the end of a buffer, so the run's clock and a recording go on without a
    // gap or a frame twice; it plays from now on. True once, at the handover.
    bool hand_back_if_returned();
    // Stops rendering and closes the device. Repeatable.
    void close();

    // The driver's own figures for the device opened (for the benchmarks).
    uint32_t device_rate() const { return figures_.rate; }
    uint32_t device_buffer_frames() const { return figures_.buffer_frames; }

private:
    static void fill(void* self, float* out, uint32_t frames);
    // The paced clock standing in for a lost device: it hands the rendering to the device
    // once it is back, and then gives silence until it is closed.
    static void fill_paced(void* self, float* out, uint32_t frames);
    // A device back: silence until the paced clock has handed it the rendering.
    static void fill_returned(void* self, float* out, uint32_t frames);
    // Main line: the device back made the sink, once it renders.
    void take_back_returned_device();
    void wait_for_first_callback();
    void render_buffer(float* out, uint32_t frames, int64_t now_ns);
    // Main thread: the callback's thread made real-time, once its id is known.
    void raise_callback_thread();

    PcSpeaker& speaker_;
    RecordingWriter* recording_;
    int64_t (*clock_)(void);
    AudioTimeline timeline_;
    uint32_t period_frames_;
    std::string device_name_;          // as asked for: the one tried again once lost
    std::unique_ptr<AudioSink> sink_;  // what plays, when anything does
    SinkFigures figures_;
    // The device lost, tried again while the paced clock (`paced_`, the sink meanwhile)
    // renders; it outlives the device it opens, whose callbacks it relays.
    std::unique_ptr<DeviceReopener> reopener_;
    PacedClock* paced_ = nullptr;
    std::atomic<bool> returned_renders_{false};  // the device back renders, not the paced clock
    bool back_untold_ = false;
    std::atomic<bool> counts_dry_{false};           // a late callback is an underrun
    mutable std::atomic<uint64_t> clock_floor_{0};  // the latest clock_now(): it never falls
    std::atomic<bool> paused_{false};
    std::atomic<bool> running_{false};
    std::atomic<int64_t> callback_thread_{0};  // the kernel's id of the callback's thread
    bool raised_ = false;
    std::atomic<int64_t> last_callback_ns_{0};  // 0: none since the start or a resume
    std::atomic<uint32_t> last_callback_frames_{0};
    std::atomic<uint64_t> ran_dry_{0};
    std::atomic<uint64_t> record_from_{UINT64_MAX};
    std::atomic<uint64_t> record_until_{UINT64_MAX};
};

#endif
