// A vector table that keeps what is set in it, and interrupt entries as distinct handles.
// Nothing raises the timer tick here.
#include "platform.h"

namespace {

// What the table holds at start: a distinct non-zero "handler of the machine" for each vector.
const InterruptVector MACHINE_HANDLER_BASE = 0xF000'0000;
const InterruptVector ENTRY_BASE = 0x1'0000;
const int MAX_ENTRIES = 16;

InterruptVector table[256];
bool table_ready = false;
InterruptBody entry_bodies[MAX_ENTRIES];
int entry_count = 0;

void ready_table(void) {
    if (table_ready) return;
    for (int n = 0; n < 256; ++n) table[n] = MACHINE_HANDLER_BASE + (InterruptVector)n;
    table_ready = true;
}

}  // namespace

extern "C" InterruptVector get_interrupt_vector(uint8_t number) {
    ready_table();
    return table[number];
}

extern "C" void set_interrupt_vector(uint8_t number, InterruptVector handler) {
    ready_table();
    table[number] = handler;
}

extern "C" InterruptVector interrupt_entry(InterruptBody body, const InterruptVector*) {
    for (int i = 0; i < entry_count; ++i) {
        if (entry_bodies[i] == body) return ENTRY_BASE + (InterruptVector)i;
    }
    if (entry_count == MAX_ENTRIES) return ENTRY_BASE + MAX_ENTRIES;
    entry_bodies[entry_count] = body;
    return ENTRY_BASE + (InterruptVector)entry_count++;
}
