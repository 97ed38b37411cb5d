// A scriptable platform for the core's unit tests: scripted keys, captured console output,
// a log of port accesses over an emulated port 61h and timer channel 2, a scripted clock and
// an interrupt vector table.
#ifndef WAVOR_TEST_PLATFORM_H
#define WAVOR_TEST_PLATFORM_H

#include <stdint.h>

#include <string>
#include <vector>

#include "platform.h"

namespace test_platform {

struct PortAccess {
    bool write;
    uint16_t port;
    uint8_t value;
    bool operator==(const PortAccess&) const = default;
};

// Back to a fresh machine: no keys, empty output and port log, port 61h reading 30h,
// the clock at 2026-12-22 10:00:00.00 UTC advancing one hundredth per reading.
void reset();

// Keys typed ahead, there at once.
void type_keys(const std::string& keys);
// A key that arrives only once `key_tests` calls of key_waiting have been made in all
// (counted from reset), as a key typed during a hold.
void type_key_after(uint8_t code, long key_tests);
// True when the core asked for a key after the script ran out (it was then given Esc).
bool keys_ran_out();
long key_tests();
// How many idle key tests (with no key scripted) pass before the test is given Esc.
void set_idle_key_tests_before_esc(long tests);
// Scripted keys not read yet.
size_t keys_left();

// Everything written to the console so far.
const std::string& output();
// The number of occurrences of `text` in the output.
size_t count_in_output(const std::string& text);
// The output as the core wrote it, one entry per console_write call.
const std::vector<std::string>& console_writes();
// For each key read so far, how many console writes had been made when it was asked for.
const std::vector<size_t>& writes_before_key_reads();

// Every port access, in order.
const std::vector<PortAccess>& port_log();
// The length of the output at each port access, in the order of port_log(): shows which text
// an access came before or after.
const std::vector<size_t>& port_output_positions();
void clear_port_log();
void set_port_61(uint8_t value);
uint8_t port_61();
// The divisor channel 2 was last loaded with (0 before any load).
uint16_t channel2_divisor();
// Every divisor loaded into channel 2 since reset, in order.
const std::vector<uint16_t>& channel2_loads();

// A tone event the core told, with how many port accesses and how much output came before it.
struct RecordedToneEvent {
    ToneEvent event;
    size_t ports_before;
    size_t output_before;
};
const std::vector<RecordedToneEvent>& tone_events();

// The clock, as hundredths of a second since 1970 (UTC; the time of day is UTC too).
void set_clock(int64_t hundredths_since_1970);
// The time of day is shown this many minutes ahead of UTC (0 after reset), as a local clock.
void set_time_of_day_offset(int minutes);
// How far the clock moves after each full reading (a time-of-day read then a calendar read).
void set_clock_step(int64_t hundredths);
int64_t clock_now();
long clock_readings();

// Makes ignore_break report failure.
void refuse_break(bool refused);

// Raises interrupt `number`: runs the installed handler, which may be an entry made by
// interrupt_entry (body, then whatever its chain holds) or the default that does nothing.
void raise_interrupt(uint8_t number);
// The vector the table held at reset (the "BIOS" handler, which does nothing).
InterruptVector default_vector(uint8_t number);
// How many times the default handler of `number` ran (a chain reached it).
long default_handler_runs(uint8_t number);

}  // namespace test_platform

#endif
