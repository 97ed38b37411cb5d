// Ports, the clock and interrupt vectors on a DOS PC.
#include "calendar.h"
#include "dos_calls.h"
#include "platform.h"

namespace {

struct DosDate {
    uint16_t year;
    uint8_t month;
    uint8_t day;
};

TimeOfDay dos_time(void) {
    DosRegisters r = {0x2C00, 0, 0, 0};
    dos_call(r);
    return TimeOfDay{(uint8_t)(r.cx >> 8), (uint8_t)r.cx, (uint8_t)(r.dx >> 8), (uint8_t)r.dx};
}

DosDate dos_date(void) {
    DosRegisters r = {0x2A00, 0, 0, 0};
    dos_call(r);
    return DosDate{r.cx, (uint8_t)(r.dx >> 8), (uint8_t)r.dx};
}

// One consistent reading of time and date: DOS gives them by two calls, so a reading taken
// across an hour's end (and so across midnight) is taken again.
struct ClockReading {
    TimeOfDay time;
    int64_t calendar;
};

ClockReading read_clock(void) {
    for (;;) {
        TimeOfDay before = dos_time();
        DosDate date = dos_date();
        TimeOfDay after = dos_time();
        if (before.hour != after.hour) continue;
        // DOS keeps local time; it is taken as the calendar's own.
        return ClockReading{after, calendar_seconds(date.year, date.month, date.day, after.hour,
                                                    after.minute, after.second)};
    }
}

// The two readings are asked for as a pair, time of day first: the calendar seconds of the
// time of day's own reading are kept for the call that follows it.
int64_t calendar_of_last_time;
bool calendar_pending = false;

}  // namespace

extern "C" {

TimeOfDay read_time_of_day(void) {
    ClockReading reading = read_clock();
    calendar_of_last_time = reading.calendar;
    calendar_pending = true;
    return reading.time;
}

int64_t read_calendar_seconds(void) {
    if (calendar_pending) {
        calendar_pending = false;
        return calendar_of_last_time;
    }
    return read_clock().calendar;
}

uint8_t port_read(uint16_t port) { return port_in(port); }

void port_write(uint16_t port, uint8_t value) { port_out(port, value); }

// DOS keeps no record of the run.
void tone_event(const ToneEvent*) {}

InterruptVector get_interrupt_vector(uint8_t number) {
    uint16_t segment;
    uint16_t offset;
    // Function 35h answers in ES:BX; ES is the program's segment everywhere else.
    __asm__ volatile(
        "pushw %%es\n\t"
        "int $0x21\n\t"
        "movw %%es, %%cx\n\t"
        "popw %%es"
        : "=b"(offset), "=c"(segment)
        : "a"((uint16_t)(0x3500 | number))
        : "memory");
    return ((InterruptVector)segment << 16) | offset;
}

void set_interrupt_vector(uint8_t number, InterruptVector handler) {
    // Function 25h takes the handler in DS:DX.
    __asm__ volatile(
        "pushw %%ds\n\t"
        "movw %%cx, %%ds\n\t"
        "int $0x21\n\t"
        "popw %%ds"
        :
        : "a"((uint16_t)(0x2500 | number)), "c"((uint16_t)(handler >> 16)), "d"((uint16_t)handler)
        : "memory");
}

}  // extern "C"
