#include "record/run_record.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "base/report.h"
#include "base/run_end.h"
#include "base/signals.h"
#include "base/time_source.h"
#include "base/time_units.h"
#include "playback/sound.h"
#include "record/key_name.h"
#include "record/label_track.h"
#include "record/last_word.h"
#include "record/log_format.h"
#include "record/record_file.h"
#include "record/record_spool.h"
#include "record/run_plot.h"
#include "record/tone_row.h"
#include "recording/recording_cues.h"
#include "sound/speaker.h"

namespace {

struct Record {
    RecordOptions options;
    std::string title;
    std::string recording;
    LogFormat log_format = LogFormat::Csv;
    RecordFile log, labels;

    bool started = false;
    bool stopped = false;
    bool offline = false;  // a render: wall time follows the audio
    uint64_t first_clock = 0;
    int64_t first_utc_ns = 0;
    // The last tone, and when it ended in the run's time since the first tone (-1: sounding);
    // the tones before are counted, not kept, so the record's memory stays flat.
    ToneRow last_tone;
    bool has_tone = false;
    int64_t last_tone_end_ns = -1;
    size_t tones = 0;
    int64_t sounded_ns = 0;
    RecordSpool plot_steps;  // each tone's PlotStep, once it has ended (with --plot)
    RecordSpool cues;        // each cue point: its frame, its text's length, its text
    uint64_t (*gate_closed_clock)(void) = nullptr;
    bool suspended = false;  // a suspend row written, its resume not yet
    // A render notices a signal at the key test right after a step, and stops there: a tone
    // after the first waits to be written until it has sounded (a later row is written, or
    // the stop comes after its start), so one the file does not hold is not in its record.
    bool tone_row_waits = false;
    ToneRow tone_before;  // the tone it followed, and when that ended
    int64_t tone_before_end_ns = -1;
};

Record record;
std::recursive_mutex record_lock;

// The run's time since the first tone.
int64_t since_first_ns(uint64_t clock) { return sound_run_ns_between(record.first_clock, clock); }

int64_t utc_at(uint64_t clock) {
    return record.offline ? record.first_utc_ns + since_first_ns(clock) : host_time_now_ns();
}

// Seconds in the recording (by its frames) when there is one, else since the first tone.
double label_seconds(uint64_t clock) {
    int64_t frame = sound_recording_frame_at(clock);
    if (frame >= 0) return (double)frame / sound_rate();
    return (double)since_first_ns(clock) / NS_PER_SECOND;
}

ToneRow row_at(uint64_t clock, RowEvent event) {
    ToneRow row;
    row.utc_ns = utc_at(clock);
    row.clock = clock - record.first_clock;
    row.since_ns = since_first_ns(clock);
    row.event = event;
    row.frame = sound_recording_frame_at(clock);
    return row;
}

void begin_files(uint64_t clock) {
    record.started = true;
    record.first_clock = clock;
    record.offline = sound_renders_offline();
    record.first_utc_ns = host_time_now_ns();
    record.log.write(log_header(record.log_format));
    record.labels.create();
}

bool names_a_tone(RowEvent event) {
    return event == RowEvent::Start || event == RowEvent::Retune || event == RowEvent::Step ||
           event == RowEvent::Turn;
}

// Nothing is recorded from here on: the end of the recording that --duration (or the largest
// file its type holds) cut (the hold that it fell in may sound on), else never.
uint64_t record_end_clock(void) { return sound_duration_end_clock(); }

void add_row(const ToneRow& row);

// The tone waiting has sounded: its row is written.
void write_waiting_tone(void) {
    if (!record.tone_row_waits) return;
    record.tone_row_waits = false;
    add_row(record.last_tone);
}

void add_row(const ToneRow& row) {
    write_waiting_tone();
    record.log.write(log_line(record.log_format, row));
    // A cue point for each tone and the stop: what the recording holds from there.
    if (row.frame >= 0 && (names_a_tone(row.event) || row.event == RowEvent::Stop)) {
        std::string text =
            row.event == RowEvent::Stop ? "stop (" + row.why + ")" : tone_text(row.divisor);
        if (!record.recording.empty()) {
            uint64_t frame = (uint64_t)row.frame;
            uint32_t length = (uint32_t)text.size();
            record.cues.append(&frame, sizeof frame);
            record.cues.append(&length, sizeof length);
            record.cues.append(text.data(), text.size());
        }
    }
}

// The tone sounding until now ends at `end_clock`: its label is written.
void end_last_tone(uint64_t end_clock) {
    if (!record.has_tone || record.last_tone_end_ns >= 0) return;
    const ToneRow& tone = record.last_tone;
    int64_t end_ns = since_first_ns(end_clock);
    record.last_tone_end_ns = end_ns;
    if (end_ns > tone.since_ns) record.sounded_ns += end_ns - tone.since_ns;
    uint64_t start_clock = tone.clock + record.first_clock;
    record.labels.write(
        label_line(label_seconds(start_clock), label_seconds(end_clock), tone_text(tone.divisor)));
    if (!record.options.plot.empty()) {
        PlotStep step = {
            (double)tone.since_ns / NS_PER_SECOND, (double)end_ns / NS_PER_SECOND,
            (double)TIMER_CLOCK_HZ / (tone.divisor == 0 ? 65536.0 : (double)tone.divisor),
            tone.event == RowEvent::Turn};
        record.plot_steps.append(&step, sizeof step);
    }
}

RowEvent row_event(ToneEventKind kind) {
    switch (kind) {
        case ToneEventStart: return RowEvent::Start;
        case ToneEventRetune: return RowEvent::Retune;
        case ToneEventStep: return RowEvent::Step;
        case ToneEventTurn: return RowEvent::Turn;
        default: return RowEvent::Stop;
    }
}

void write_stop(uint64_t closed_clock, uint16_t key, StopCause why, int32_t count) {
    if (!record.started || record.stopped) return;
    record.stopped = true;
    if (record.tone_row_waits &&
        since_first_ns(std::min(closed_clock, record_end_clock())) <= record.last_tone.since_ns) {
        // The tone waiting never sounded: the record ends with the one before, as the file does.
        record.tone_row_waits = false;
        record.last_tone = record.tone_before;
        record.last_tone_end_ns = record.tone_before_end_ns;
        --record.tones;
        count = record.last_tone.count;
    }
    const ToneRow last = record.last_tone;
    uint64_t start_clock = last.clock + record.first_clock;
    if (closed_clock > record_end_clock()) {
        // The tone went on past the end --duration gave the recording (to the end of its
        // hold): the record stops where the recording does, for that reason, with the count
        // of the last tone it holds. A turn or the sweep's end after the cut is in neither.
        closed_clock = record_end_clock();
        count = last.count;
        if (why != StopCause::Error && why != StopCause::OutputClosed) why = StopCause::Duration;
    }
    if (closed_clock < start_clock) closed_clock = start_clock;
    end_last_tone(closed_clock);
    ToneRow row = row_at(closed_clock, RowEvent::Stop);
    row.key = key;
    row.why = stop_cause_word(why);
    row.requested = last.requested;
    row.divisor = last.divisor;
    row.count = count;
    add_row(row);
}

std::vector<PlotStep> plot_steps(void) {
    std::string bytes = record.plot_steps.take_all();
    std::vector<PlotStep> steps(bytes.size() / sizeof(PlotStep));
    memcpy(steps.data(), bytes.data(), steps.size() * sizeof(PlotStep));
    return steps;
}

std::vector<CuePoint> cue_points(void) {
    std::string bytes = record.cues.take_all();
    std::vector<CuePoint> cues;
    for (size_t at = 0; at + sizeof(uint64_t) + sizeof(uint32_t) <= bytes.size();) {
        uint64_t frame;
        uint32_t length;
        memcpy(&frame, bytes.data() + at, sizeof frame);
        memcpy(&length, bytes.data() + at + sizeof frame, sizeof length);
        at += sizeof frame + sizeof length;
        cues.push_back({frame, bytes.substr(at, length)});
        at += length;
    }
    return cues;
}

// After the sound has ended: the stop (for a run ended by a signal, the end of the input, an
// error), the files completed, the cue points added to the closed recording, the last word.
void complete_record(void) {
    std::lock_guard<std::recursive_mutex> hold(record_lock);
    if (!record.started) {
        // A run without a tone: a log with its header alone, where none was.
        if (record.log.wanted() && record.log.create_if_absent()) {
            record.log.write(log_header(record.log_format));
        }
        record.log.close();
        return;
    }
    // Every way out notes its cause; one that did not is a fault of the program's.
    StopCause cause = StopCause::Error;
    run_end_cause(cause);
    write_stop(record.gate_closed_clock(), 0, cause, record.last_tone.count);
    record.log.close();
    record.labels.close();
    if (!record.options.plot.empty()) {
        RecordFile plot(record.options.plot);
        plot.write(plot_svg(plot_steps(), record.title, date_text(record.first_utc_ns)));
    }
    // A recording streamed to standard output ("-") has no file to add them to, and one that
    // failed has no end to add them after.
    bool recorded = !record.recording.empty() && !sound_recording_failed();
    std::vector<CuePoint> cues = cue_points();
    if (recorded && record.recording != "-" && !cues.empty()) {
        std::string error;
        if (!add_cue_points(record.recording, cues, error)) note_file_failed();
        if (!error.empty()) report_error("%s", error.c_str());
    }
    if (record.options.last_word && isatty(STDERR_FILENO)) {
        // Only the files that were written whole are named.
        std::string word = last_word(
            record.tones, record.sounded_ns, record.has_tone ? &record.last_tone : nullptr,
            recorded ? record.recording : "", record.log.failed() ? "" : record.options.log);
        fprintf(stderr, "%s\n", wrapped_word(shown_text(word), 80).c_str());
    }
}

// A row for a pause of the run at `clock`, where it paused (the run's clock stands still
// meanwhile): its `utc` is when it happened, `utc_ns`.
void write_pause_row(RowEvent event, uint64_t clock, int64_t utc_ns) {
    if (!record.started || record.stopped) return;
    if (clock < record.first_clock) clock = record.first_clock;
    if (clock >= record_end_clock()) return;
    ToneRow row = row_at(clock, event);
    if (!record.offline) row.utc_ns = utc_ns;
    add_row(row);
}

void note_suspend(void) {
    std::lock_guard<std::recursive_mutex> hold(record_lock);
    write_pause_row(RowEvent::Suspend, sound_clock_now(), host_time_now_ns());
    record.suspended = true;
}

void note_resume(void) {
    std::lock_guard<std::recursive_mutex> hold(record_lock);
    int64_t now = host_time_now_ns();
    uint64_t clock = sound_clock_now();
    // A stop from outside (SIGSTOP) is seen only now: its suspend row goes first, at when it
    // began. The sound went on from where it stopped.
    if (!record.suspended) {
        write_pause_row(RowEvent::Suspend, clock,
                        now - (monotonic_ns() - stop_began_monotonic_ns()));
    }
    write_pause_row(RowEvent::Resume, clock, now);
    record.suspended = false;
}

}  // namespace

void run_record_begin(const RecordOptions& options, const std::string& title,
                      const std::string& recording, uint64_t (*gate_closed_clock)(void)) {
    std::lock_guard<std::recursive_mutex> hold(record_lock);
    record.gate_closed_clock = gate_closed_clock;
    record.options = options;
    record.title = title;
    record.recording = recording;
    record.log_format = log_format_for(options.log);
    record.log = RecordFile(options.log);
    record.labels = RecordFile(options.labels);
    register_run_hooks({complete_record, note_suspend, note_resume, nullptr});
}

void run_record_tone(const ToneEvent& event, uint64_t opened_clock, uint64_t closed_clock) {
    std::lock_guard<std::recursive_mutex> hold(record_lock);
    if (record.stopped) return;
    if (!record.started) begin_files(opened_clock);
    // The tone before ended when the gate closed for this one (a key's short break), or now,
    // or where the recording ended before either.
    uint64_t end = record_end_clock();
    if (record.has_tone) {
        uint64_t last_start = record.last_tone.clock + record.first_clock;
        uint64_t ended = closed_clock >= last_start && closed_clock <= opened_clock ? closed_clock
                                                                                    : opened_clock;
        end_last_tone(ended < end ? ended : end);
    }
    // A tone that starts after the recording's end is not in it, and not in its record.
    if (opened_clock >= end) return;
    ToneRow row = row_at(opened_clock, row_event(event.kind));
    row.key = event.kind == ToneEventRetune ? event.key : 0;
    row.requested = event.requested;
    row.divisor = event.divisor;
    row.count = event.cnt;
    write_waiting_tone();
    record.tone_row_waits = record.offline && record.has_tone;
    if (record.tone_row_waits) {
        record.tone_before = record.last_tone;
        record.tone_before_end_ns = record.last_tone_end_ns;
    } else {
        add_row(row);
    }
    record.last_tone = row;
    record.has_tone = true;
    record.last_tone_end_ns = -1;
    ++record.tones;
}

void run_record_stop(const ToneEvent& event, uint64_t closed_clock, StopCause why) {
    std::lock_guard<std::recursive_mutex> hold(record_lock);
    bool by_key = event.kind == ToneEventEsc && why == StopCause::Esc;
    write_stop(closed_clock, by_key ? event.key : 0, why, event.cnt);
}

void run_record_key(uint16_t key) {
    std::lock_guard<std::recursive_mutex> hold(record_lock);
    if (!record.started || record.stopped) return;
    uint64_t clock = sound_clock_now();
    if (clock < record.first_clock) clock = record.first_clock;
    if (clock >= record_end_clock()) return;
    ToneRow row = row_at(clock, RowEvent::Key);
    row.key = key;
    add_row(row);
    double at = label_seconds(clock);
    record.labels.write(label_line(at, at, "key " + key_name(key)));
}

void run_record_note(RowEvent event, const char* why) {
    std::lock_guard<std::recursive_mutex> hold(record_lock);
    if (!record.started || record.stopped) return;
    uint64_t clock = sound_clock_now();
    if (clock < record.first_clock) clock = record.first_clock;
    if (clock >= record_end_clock()) return;
    ToneRow row = row_at(clock, event);
    row.why = why != nullptr ? why : "";
    add_row(row);
}
