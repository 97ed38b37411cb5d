// The operations the core needs from the machine. Each target (the Linux host, DOS, the unit
// tests' scripted platform) defines every one of them; the core reaches the console, break
// control, clock, I/O ports and interrupt vectors through nothing else.
#ifndef WAVOR_PLATFORM_H
#define WAVOR_PLATFORM_H

#include <stddef.h>
#include <stdint.h>

// Plain C names, so that each target can provide them from C++ or assembly alike.
extern "C" {

// ---- Console ---------------------------------------------------------------------------
// Writes to standard output; the text is on the screen when the call returns.
void console_write(const char* text, size_t length);
// Is a key waiting? Does not take it.
bool key_waiting(void);
// Waits for one key and returns its code (0..255), without echo. Keys typed ahead are kept;
// an extended key reads as 0 and then its scan code.
uint8_t key_read(void);

// ---- Break control -----------------------------------------------------------------------
// Has Ctrl-C / Ctrl-Break ignored for the rest of the run; false when that cannot be done.
bool ignore_break(void);

// ---- Clock -------------------------------------------------------------------------------
struct TimeOfDay {
    uint8_t hour;        // 0..23
    uint8_t minute;      // 0..59
    uint8_t second;      // 0..59
    uint8_t hundredths;  // 0..99
};
TimeOfDay read_time_of_day(void);
// Whole seconds since 1970-01-01 00:00:00 UTC.
int64_t read_calendar_seconds(void);

// ---- PC timer and speaker ports (42h, 43h, 61h) -----------------------------------------------
uint8_t port_read(uint16_t port);
void port_write(uint16_t port, uint8_t value);

// ---- Interrupt vectors -------------------------------------------------------------------
// A handler address as the vector table holds it: a far address (segment:offset) on DOS, an
// opaque handle of the emulated table on the host. 0 is never a valid handler.
typedef uintptr_t InterruptVector;
// The body of an interrupt hook, an ordinary function.
typedef void (*InterruptBody)(void);

InterruptVector get_interrupt_vector(uint8_t number);
void set_interrupt_vector(uint8_t number, InterruptVector handler);
// An interrupt entry for `body`: when the interrupt arrives it saves the interrupted program's
// state, runs `body`, restores the state and passes the interrupt on to the handler that
// `*chain` holds at that moment (by a jump, as if that handler had been entered directly).
// The same body always yields the same entry.
InterruptVector interrupt_entry(InterruptBody body, const InterruptVector* chain);

// ---- The record of a run ---------------------------------------------------------------
// What just happened to the tone, told right after the ports were written, so a target that
// keeps a record of the run can note which tone sounded, why and when. Writes nothing to the
// console; a target without a record does nothing.
enum ToneEventKind : uint8_t {
    ToneEventStart,     // the loop's first tone
    ToneEventRetune,    // a key restarted the tone (changed or not)
    ToneEventStep,      // the sweep moved on to its next tone
    ToneEventTurn,      // the sweep turned at an end and started the tone inside it
    ToneEventEsc,       // Esc: the gate is closed and the run ends
    ToneEventSweepEnd,  // the count is used up: the gate is closed and the run ends
};

// Marks ToneEvent's key as an extended key (read as 0, then its code).
const uint16_t EXTENDED_KEY = 0x100;

struct ToneEvent {
    ToneEventKind kind;
    uint16_t key;        // the key that caused it (ToneEventRetune, ToneEventEsc); else 0
                         // an extended key: EXTENDED_KEY | its second code
    uint16_t requested;  // Centihertz: the tone now sounding (for a stop: as it was)
    uint16_t divisor;    // what channel 2 was loaded with
    int16_t cnt;         // the sweep's pass count left; -1 for a tone no sweep counts
};

void tone_event(const ToneEvent* event);

// ---- Contracts ---------------------------------------------------------------------------
// A contract of the program is broken (see contract.h): a fault in the program itself, never
// in what it was given. Reports the source file, line, the condition and the reason it had to
// hold, and ends the run at once.
[[noreturn]] void contract_broken(const char* file, int line, const char* condition,
                                  const char* reason);

}  // extern "C"

#endif
