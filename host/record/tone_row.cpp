/*
 * Turns a run's times, frequencies and events into text. Each function works from its argument
 * alone and keeps no state, so they can be called in any order. Times and produced frequencies go
 * through whole-number division, which settles their last digit, and tone_text() builds on
 * produced_hz_text().
 */
#include "record/tone_row.h"

#include <stdio.h>
#include <time.h>

#include "base/time_units.h"
#include "sound/speaker.h"

std::string event_text(RowEvent event) {
    switch (event) {
        case RowEvent::Start: return "start";
        case RowEvent::Retune: return "retune";
        case RowEvent::Step: return "step";
        case RowEvent::Turn: return "turn";
        case RowEvent::Stop: return "stop";
        case RowEvent::Underrun: return "underrun";
        case RowEvent::DeviceLost: return "device_lost";
        case RowEvent::DeviceBack: return "device_back";
        case RowEvent::Suspend: return "suspend";
        case RowEvent::Resume: return "resume";
        case RowEvent::Key: return "key";
    }
    // Reached only by a value that is none of the enumerators.
    return "";
}

std::string utc_text(int64_t utc_ns) {
    int64_t seconds = utc_ns / NS_PER_SECOND;
    // Cut off, not rounded: 417.9 ms shows as 417, so the seconds never need a carry.
    int64_t millis = utc_ns % NS_PER_SECOND / NS_PER_MILLISECOND;
    time_t whole = (time_t)seconds;
    tm parts;
    gmtime_r(&whole, &parts);
    char text[64];
    snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900,
             parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
             (int)millis);
    return text;
}

std::string date_text(int64_t utc_ns) {
    time_t whole = (time_t)(utc_ns / NS_PER_SECOND);
    tm parts;
    gmtime_r(&whole, &parts);
    char text[64];
    strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &parts);
    return text;
}

std::string seconds_text(int64_t ns) {
    // Half a microsecond is added before the cut, so 1499 ns gives 0.000001 and 1500 ns gives
    // 0.000002.
    int64_t micros = (ns + 500) / 1000;
    char text[40];
    snprintf(text, sizeof text, "%llu.%06llu", (unsigned long long)(micros / 1000000),
             (unsigned long long)(micros % 1000000));
    return text;
}

std::string requested_hz_text(uint16_t centihertz) {
    char text[32];
    // Six significant digits suffice, as the largest value is 655.35; %g drops trailing zeros, so
    // 3500 gives "35".
    snprintf(text, sizeof text, "%g", centihertz / 100.0);
    return text;
}

// Multiplying in 64 bits before dividing keeps six decimals without floating point.
std::string produced_hz_text(uint16_t divisor) {
    // A divisor of 0 counts 65536, as the timer does.
    uint64_t count = divisor == 0 ? 65536 : divisor;
    // Cut off, not rounded, as the program's own calculated frequency is.
    uint64_t micro_hz = (uint64_t)TIMER_CLOCK_HZ * 1000000 / count;
    char text[32];
    snprintf(text, sizeof text, "%llu.%06llu", (unsigned long long)(micro_hz / 1000000),
             (unsigned long long)(micro_hz % 1000000));
    return text;
}

std::string tone_text(uint16_t divisor) {
    // A divisor of 0 is printed as 0, beside the frequency of 65536.
    return produced_hz_text(divisor) + " Hz (divisor " + std::to_string(divisor) + ")";
}

double clocks_to_seconds(uint64_t clocks) { return (double)clocks / (double)TIMER_CLOCK_HZ; }
