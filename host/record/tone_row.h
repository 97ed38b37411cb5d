// One row of the record of a run: a tone that started, the stop, or a note another part of
// the host adds (such as an underrun of the sound device).
#ifndef WAVOR_RECORD_TONE_ROW_H
#define WAVOR_RECORD_TONE_ROW_H

#include <stdint.h>

#include <string>

// What a row records: a tone (its first, a retune by key, a sweep's step or turn), the stop,
// or a note (an underrun of the sound device, the device gone away and back, a suspend of the
// run and its resume, a key that does not retune).
enum class RowEvent {
    Start,
    Retune,
    Step,
    Turn,
    Stop,
    Underrun,
    DeviceLost,
    DeviceBack,
    Suspend,
    Resume,
    Key
};
inline constexpr RowEvent ROW_EVENTS[] = {
    RowEvent::Start,   RowEvent::Retune,   RowEvent::Step,       RowEvent::Turn,
    RowEvent::Stop,    RowEvent::Underrun, RowEvent::DeviceLost, RowEvent::DeviceBack,
    RowEvent::Suspend, RowEvent::Resume,   RowEvent::Key};

struct ToneRow {
    int64_t utc_ns = 0;      // wall time of the change (a render's own clock in a render)
    uint64_t clock = 0;      // timer clocks since the first tone, by the audio clock
    int64_t since_ns = 0;    // the same in nanoseconds (in a render exact, by its frames)
    RowEvent event = RowEvent::Start;
    uint16_t key = 0;        // the key that caused it (as key_name() takes it); 0: none
    std::string why;         // for a stop (or a note): why
    uint16_t requested = 0;  // Centihertz; 0: the row names no tone
    uint16_t divisor = 0;
    int32_t count = -1;  // passes left in a sweep; negative: none
    int64_t frame = -1;  // the recording's frame where it is heard; negative: no recording
};

// The texts of the columns, as the log, the labels and the plot show them.
std::string event_text(RowEvent event);              // start, retune, ..., suspend, resume
std::string utc_text(int64_t utc_ns);                // 2026-12-23T19:05:02.417Z
std::string date_text(int64_t utc_ns);               // 2026-12-23 19:05 UTC, for a person
std::string seconds_text(int64_t ns);                // 12.060000 (to the microsecond)
std::string requested_hz_text(uint16_t centihertz);  // as the report line shows it: 35, 440.12
std::string produced_hz_text(uint16_t divisor);      // TIMER_CLOCK_HZ / divisor, six decimals cut off
// "35.000879 Hz (divisor 34090)"
std::string tone_text(uint16_t divisor);

// Seconds, exactly: clocks / TIMER_CLOCK_HZ.
double clocks_to_seconds(uint64_t clocks);

#endif
