// What the page's script provides to the program (the module "page" of the WebAssembly
// imports). The calls marked "waits" are the only ones that give the page its turn: the
// program is unwound there and resumed when their promise settles, so it never freezes it.
#ifndef WAVOR_WEB_PAGE_IMPORTS_H
#define WAVOR_WEB_PAGE_IMPORTS_H

#include <stddef.h>
#include <stdint.h>

#define PAGE_IMPORT(name) __attribute__((import_module("page"), import_name(#name))) name

extern "C" {

// The screen and the transcript take `length` bytes.
void PAGE_IMPORT(page_write)(const char* text, size_t length);

// Keys typed on the page (or supplied ahead by the address), oldest first.
bool PAGE_IMPORT(page_key_waiting)(void);
uint8_t PAGE_IMPORT(page_key_take)(void);
// Waits until a key arrives or `milliseconds` have passed.
void PAGE_IMPORT(page_wait_for_key)(double milliseconds);

// The sound's clock, in hundredths of a second since 1970 (UTC): the latest hundredth whose
// moment in the audio stream has come.
double PAGE_IMPORT(page_hundredths_due)(void);
// Waits until hundredth `hundredth` is due.
void PAGE_IMPORT(page_wait_for_hundredth)(double hundredth);

// A byte written to port 42h, 43h or 61h. `reading` is the hundredth the program last read
// from the clock, so a write right after a reading sounds exactly at that hundredth. `gate`:
// what a write to the system control port does to the speaker (GATE_OPENS, GATE_CLOSES), or
// NOT_THE_GATE for the timer's ports, so the page needs no port numbers of its own.
enum GateWrite : int32_t { NOT_THE_GATE = -1, GATE_CLOSES = 0, GATE_OPENS = 1 };
void PAGE_IMPORT(page_port_write)(uint16_t port, uint8_t value, double reading, int32_t gate);

// What just happened to the tone (platform.h's ToneEvent, field by field).
void PAGE_IMPORT(page_tone_event)(int kind, int key, int requested, int divisor, int count);

// A broken contract, named on the page; the program is stopped after it.
void PAGE_IMPORT(page_contract_broken)(const char* file, int line, const char* condition,
                                       const char* reason);
}

#endif
