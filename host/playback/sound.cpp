#include "playback/sound.h"

#include <math.h>
#include <signal.h>
#include <stdio.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "base/report.h"
#include "base/run_clock.h"
#include "base/run_end.h"
#include "base/signals.h"
#include "base/time_source.h"
#include "base/time_units.h"
#include "contract.h"
#include "pc/mul_div.h"
#include "pc/pc_speaker.h"
#include "pc/timer_channel2.h"
#include "playback/live_output.h"
#include "playback/offline_render.h"
#include "recording/recording_target.h"
#include "recording/recording_writer.h"
#include "sound/speaker.h"

namespace {

const uint8_t POWER_UP_PORT61 = 0x30;

SoundOptions options;
std::unique_ptr<PcSpeaker> speaker;
std::unique_ptr<RecordingWriter> recording;
std::unique_ptr<LiveOutput> live;
std::unique_ptr<OfflineRender> offline;

std::atomic<int64_t> tone_start_ns{-1};
std::atomic<uint64_t> underruns_noted{0};
std::mutex tone_start_lock;
std::atomic<uint64_t> recording_first_frame{0};
// The frames the recording takes at most: --duration's, or fewer where its file's type holds
// fewer (UINT64_MAX: no end). Kept after the recording closes, for the record's stop.
std::atomic<uint64_t> recording_frames_cap{UINT64_MAX};
std::atomic<uint64_t> gate_closed_at{0};  // the clock of the speaker gate's last closing
bool recording_failed_whole = false;
// Where the tone started on the monotonic clock (moved on by every stop of the process).
int64_t tone_start_wall_ns = 0;

// The stretches of the speaker's clock that a suspend took out of the run (live): the run's
// time and the recording skip them. Read and changed under pause_lock.
struct Pause {
    uint64_t from_clock, to_clock;
};
std::vector<Pause> pauses;
std::mutex pause_lock;
bool suspended = false;
uint64_t suspended_from_clock = 0;

// A device that has stopped asking for sound does not hold a --duration run forever: its tone
// counts as sounding by the wall clock, this much later.
const int64_t STALLED_DEVICE_GRACE_NS = NS_PER_SECOND;

int64_t ns_of_clock(uint64_t clock) {
    return (int64_t)mul_div_floor(clock, NS_PER_SECOND, TIMER_CLOCK_HZ);
}

// The speaker's frame in which a write stamped `clock` is heard: the first at or after it.
uint64_t frame_of_clock(uint64_t clock) { return frame_at_clock(clock, options.rate); }

// How much of the stretch [from, to) lies before `at`.
uint64_t part_before(uint64_t at, uint64_t from, uint64_t to) {
    return std::clamp(at, from, to) - from;
}

// The run's time at the speaker's `clock`, in timer clocks: the clock less every pause
// before it (a clock inside a pause counts as the pause's start).
uint64_t run_clocks_at(uint64_t clock) {
    std::lock_guard<std::mutex> hold(pause_lock);
    uint64_t skipped = 0;
    for (const Pause& pause : pauses)
        skipped += part_before(clock, pause.from_clock, pause.to_clock);
    if (suspended) skipped += part_before(clock, suspended_from_clock, UINT64_MAX);
    return clock - skipped;
}

// The frames of the speaker before `clock` that the recording left out for pauses.
uint64_t frames_paused_before(uint64_t clock) {
    std::lock_guard<std::mutex> hold(pause_lock);
    uint64_t frame = frame_of_clock(clock);
    uint64_t skipped = 0;
    for (const Pause& pause : pauses)
        skipped +=
            part_before(frame, frame_of_clock(pause.from_clock), frame_of_clock(pause.to_clock));
    if (suspended) skipped += part_before(frame, frame_of_clock(suspended_from_clock), UINT64_MAX);
    return skipped;
}

int64_t run_advance_to_ns(int64_t deadline_ns) {
    if (offline) {
        offline->render_until_ns(deadline_ns);
        return 0;
    }
    int64_t left = deadline_ns - sound_now_ns();
    return left > 0 ? left : 0;
}

// Exactly --duration of tone: the frames whose time falls before its end.
uint64_t duration_frames(void) {
    return mul_div_ceil((uint64_t)options.duration_ns, options.rate, NS_PER_SECOND);
}

void recording_failed(void) {
    // A stream's reader that has gone away (`wavor ... | head -c 1000`) ends the run as an
    // ordinary end, as it does for the program's text.
    if (recording->reader_gone()) {
        note_run_end_cause(StopCause::OutputClosed);
        request_run_end(0);
        return;
    }
    // So does a file that holds all its type can (full), whole: said at the end.
    note_run_end_cause(StopCause::Error);
    request_run_end(2);
}

// A device, or the notice that there is none. False when the device asked for by name does
// not exist.
bool open_live_output(std::string& error) {
    live = std::make_unique<LiveOutput>(*speaker, recording.get(), options.period_frames());
    std::string reason;
    switch (live->open_device(options.device, reason)) {
        case LiveOutput::Opened::Yes: return true;
        case LiveOutput::Opened::NoSuchName:
            error = "no sound device named " + options.device + "; --list-devices shows them";
            live.reset();
            return false;
        case LiveOutput::Opened::NoDevice:
            if (options.may_sound)
                report_error("no sound device: %s; the tone is silent", reason.c_str());
            return true;
    }
    return true;
}

}  // namespace

bool sound_begin(const SoundOptions& chosen, std::string& error) {
    options = chosen;
    // Port 61h as a PC powers up: the refresh and timer-2 status bits set, the speaker bits clear.
    speaker = std::make_unique<PcSpeaker>(options.rate, PcSpeaker::DEFAULT_QUEUE, POWER_UP_PORT61,
                                          (float)pow(10.0, options.volume_db / 20.0));
    if (!options.output.empty()) {
        // A file past the size limit is a write error to report, not a reason to die.
        signal(SIGXFSZ, SIG_IGN);
        // The file is created only when the tone starts (sound_tone_started): a run that
        // ends before it leaves whatever was there as it was.
        recording = std::make_unique<RecordingWriter>();
        recording->set_tags(options.tags);
        recording->set_failure_hook(recording_failed);
        if (options.output == STREAM_TO_STANDARD_OUTPUT)
            recording->stream_to(options.stream_fd, options.stream_type);
        if (options.duration_ns > 0) recording->set_frame_limit(duration_frames());
        recording_frames_cap.store(recording->frame_limit(), std::memory_order_release);
    }
    if (options.render) {
        CONTRACT(recording != nullptr, "the options refuse a render without --output");
        offline = std::make_unique<OfflineRender>(*speaker, *recording);
    } else if (!open_live_output(error)) {
        // The device is opened before the first page, playing silence until the tone starts:
        // a missing one is said once, before anything else, and one named that does not
        // exist is refused before the run begins.
        recording.reset();
        return false;
    }
    // The run's time begins now, on a whole hundredth of the system's time, and from here on
    // follows the audio alone.
    int64_t start_utc = host_time_now_ns() / NS_PER_HUNDREDTH * NS_PER_HUNDREDTH;
    use_run_clock({sound_now_ns, run_advance_to_ns}, start_utc);
    register_run_hooks({sound_end, sound_suspend, sound_resume, nullptr});
    return true;
}

void sound_end(void) {
    sound_stop_recording();
    if (live) {
        // The gate closed just now is to be heard before the device goes.
        live->wait_rendered(sound_clock_now());
        live->close();
        // Told once here, unless the record of the run has a row for each.
        uint64_t ran_dry = live->ran_dry();
        uint64_t untold = options.underruns_noted ? ran_dry - underruns_noted.load() : ran_dry;
        if (untold > 0) {
            report_error("the sound device ran dry %llu time%s", (unsigned long long)untold,
                         untold == 1 ? "" : "s");
        }
        live.reset();
    }
    if (offline) offline.reset();
    if (recording) {
        recording->close();
        if (recording->failed() && !recording->reader_gone()) {
            recording_failed_whole = true;
            note_file_failed();
            report_error("%s", recording->error().c_str());
        } else if (recording->full()) {
            report_error("%s is full: %s; the recording ends there, whole: %s for a longer one",
                         recording->path().c_str(),
                         recording_bound_text(options.output, options.rate, options.bits).c_str(),
                         recording_bound_remedy().c_str());
        } else if (recording->frames_dropped() > 0) {
            // The device never waits for the disk: what did not fit in the queue is missing.
            report_error("%s lacks %llu samples the disk could not take in time",
                         recording->path().c_str(),
                         (unsigned long long)recording->frames_dropped());
        }
        recording.reset();
    }
}

PcSpeaker& sound_speaker(void) {
    if (!speaker)
        speaker = std::make_unique<PcSpeaker>(SoundOptions::DEFAULT_RATE, PcSpeaker::DEFAULT_QUEUE,
                                              POWER_UP_PORT61);
    return *speaker;
}

uint64_t sound_clock_now(void) {
    if (live && live->running()) return live->clock_now();
    // Offline, or nothing rendering: at the clock rendered so far, which is "now".
    return sound_speaker().rendered_clock();
}

// Creates (or replaces) the recording's file, now that there is sound to put in it. False,
// with the reason given and the run's end asked for, when it cannot be.
static bool open_recording(void) {
    std::string error;
    // Four seconds of queue live: room for the disk to stall a while at any rate.
    size_t queue = options.render ? RecordingWriter::RENDER_QUEUE_FRAMES : (size_t)options.rate * 4;
    if (recording->open(options.output, options.rate, error, queue, options.bits)) {
        recording_frames_cap.store(recording->frame_limit(), std::memory_order_release);
        return true;
    }
    recording_failed_whole = true;
    note_file_failed();
    note_run_end_cause(StopCause::Error);
    report_error("%s", error.c_str());
    request_run_end(2);
    return false;
}

uint64_t sound_tone_started(void) {
    if (tone_start_ns.load(std::memory_order_acquire) >= 0) return sound_clock_now();
    std::lock_guard<std::mutex> hold(tone_start_lock);
    if (tone_start_ns.load(std::memory_order_relaxed) >= 0) return sound_clock_now();
    bool recording_ready = !recording || open_recording();
    if (live && live->has_sink() && recording_ready) live->start();
    uint64_t clock = sound_clock_now();
    tone_start_wall_ns = monotonic_ns();
    // The recording begins where the tone does, not with the device's first buffer: at the
    // first frame at or after the opening edge, where its band-limited kernel starts (its
    // middle comes half a kernel later, as every later edge's does).
    uint64_t first_frame = frame_of_clock(clock);
    recording_first_frame.store(first_frame, std::memory_order_release);
    if (live) live->record_from_frame(first_frame);
    if (offline) offline->record_from_frame(first_frame);
    tone_start_ns.store(sound_now_ns(), std::memory_order_release);
    return clock;
}

void sound_gate_closed(uint64_t clock) { gate_closed_at.store(clock, std::memory_order_release); }

void sound_stop_recording(void) {
    // Offline nothing is rendered past the stop; live the device plays on a while, so the
    // closing is heard, and the recording ends where the gate closed, as a --duration or a
    // suspend ends it.
    if (!live || !recording || tone_start_ns.load(std::memory_order_acquire) < 0) return;
    int64_t frames = sound_recording_frame_at(gate_closed_at.load(std::memory_order_acquire));
    recording->end_after((uint64_t)frames);
}

void sound_suspend(void) {
    if (!live) return;
    if (tone_start_ns.load(std::memory_order_acquire) >= 0) {
        // The run pauses where the gate has just closed: the recording leaves out the
        // closing and the silence after it, and goes on with the tone after the resume.
        uint64_t clock = sound_clock_now();
        {
            std::lock_guard<std::mutex> hold(pause_lock);
            suspended = true;
            suspended_from_clock = clock;
        }
        live->record_until_frame(frame_of_clock(clock));
    }
    live->wait_rendered(sound_clock_now());
    live->pause();
}

void sound_resume(void) {
    if (!live) return;
    live->resume();
    if (tone_start_ns.load(std::memory_order_acquire) < 0) return;
    // The speaker goes on from here (the gate given back now is stamped here too).
    uint64_t clock = sound_clock_now();
    bool was_suspended;
    {
        std::lock_guard<std::mutex> hold(pause_lock);
        was_suspended = suspended;
        if (suspended && clock > suspended_from_clock) {
            pauses.push_back({suspended_from_clock, clock});
        }
        suspended = false;
    }
    if (was_suspended) {
        live->record_from_frame(frame_of_clock(clock));
        live->record_to_the_end();
    }
    // A stop (Ctrl-Z, or SIGSTOP from outside) is no stall of the device: the wall clock
    // that overtakes a stalled one starts again from here.
    tone_start_wall_ns = monotonic_ns() - (sound_now_ns() - tone_start_ns.load());
}

uint64_t sound_new_underruns(void) {
    if (!live) return 0;
    uint64_t ran_dry = live->ran_dry();
    uint64_t noted = underruns_noted.load();
    while (ran_dry > noted && !underruns_noted.compare_exchange_weak(noted, ran_dry)) {
    }
    return ran_dry > noted ? ran_dry - noted : 0;
}

bool sound_device_lost(void) { return live && live->hand_over_if_lost(); }

bool sound_device_back(void) { return live && live->hand_back_if_returned(); }

int64_t sound_now_ns(void) {
    if (offline) return offline->now_ns();
    return ns_of_clock(run_clocks_at(sound_clock_now()));
}

// The speaker's frames before the one in which a write stamped `clock` is heard, less those
// a pause left out.
static uint64_t run_frames_at(uint64_t clock) {
    return frame_of_clock(clock) - frames_paused_before(clock);
}

int64_t sound_run_ns_between(uint64_t from_clock, uint64_t to_clock) {
    uint64_t from = run_frames_at(from_clock), to = run_frames_at(to_clock);
    if (to < from) return -(int64_t)mul_div_floor(from - to, NS_PER_SECOND, options.rate);
    return (int64_t)mul_div_floor(to - from, NS_PER_SECOND, options.rate);
}

int64_t sound_tone_start_ns(void) { return tone_start_ns.load(std::memory_order_acquire); }

int64_t sound_tone_sounded_ns(void) {
    int64_t start = tone_start_ns.load(std::memory_order_acquire);
    if (start < 0) return -1;
    if (offline) return offline->now_ns() - start;
    int64_t by_wall = monotonic_ns() - tone_start_wall_ns;
    if (!live || !live->running()) return by_wall;
    int64_t by_audio = sound_now_ns() - start;
    by_wall -= STALLED_DEVICE_GRACE_NS;
    return by_audio > by_wall ? by_audio : by_wall;
}

uint64_t sound_duration_end_clock(void) {
    int64_t start = tone_start_ns.load(std::memory_order_acquire);
    if (start < 0) return UINT64_MAX;
    uint64_t cap = recording_frames_cap.load(std::memory_order_acquire);
    if (options.output.empty() ? options.duration_ns <= 0 : cap == UINT64_MAX) return UINT64_MAX;
    std::lock_guard<std::mutex> hold(pause_lock);
    if (!options.output.empty()) {
        // The recording's last frame, and every frame a pause left out before it.
        uint64_t frame = recording_first_frame.load(std::memory_order_acquire) + cap;
        for (const Pause& pause : pauses) {
            uint64_t from = frame_of_clock(pause.from_clock), to = frame_of_clock(pause.to_clock);
            if (from >= frame) break;
            frame += to - from;
        }
        return sound_speaker().clock_of_frame(frame);
    }
    uint64_t clock =
        mul_div_ceil((uint64_t)(start + options.duration_ns), TIMER_CLOCK_HZ, NS_PER_SECOND);
    for (const Pause& pause : pauses) {
        if (pause.from_clock >= clock) break;
        clock += pause.to_clock - pause.from_clock;
    }
    return clock;
}

int64_t sound_recording_frame_at(uint64_t clock) {
    if (options.output.empty()) return -1;
    // The recording begins with the tone's first frame.
    const uint64_t first_recorded_frame = recording_first_frame.load(std::memory_order_acquire);
    uint64_t frame = frame_of_clock(clock) - frames_paused_before(clock);
    return frame < first_recorded_frame ? 0 : (int64_t)(frame - first_recorded_frame);
}

bool sound_recording_failed(void) { return recording_failed_whole; }

uint32_t sound_rate(void) { return options.rate; }

bool sound_renders_offline(void) { return offline != nullptr; }

void sound_render_until_ns(int64_t deadline_ns) { offline->render_until_ns(deadline_ns); }
