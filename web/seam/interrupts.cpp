// The interrupt vector table of the page's PC and the entries hooks are reached by, as on the
// host: a vector is a handle, the machine's own handlers (which do nothing, as the BIOS's user
// timer tick does) are MACHINE_HANDLER_BASE + number, entries ENTRY_BASE + their index. The
// page has one thread, so the user timer tick is raised where the program waits: every tick
// period that has passed by then (1,193,180 / 65,536 a second, on the sound's clock) raises it
// once.
#include "contract.h"
#include "page_imports.h"
#include "platform.h"
#include "seam/pacing.h"

namespace {

const uint8_t USER_TIMER_TICK = 0x1C;
const InterruptVector MACHINE_HANDLER_BASE = 0xF000'0000;
const InterruptVector ENTRY_BASE = 0x1'0000;
const int MAX_ENTRIES = 16;
// An entry whose chain leads back to itself would tick for ever; no sane chain is this long.
const int MAX_CHAIN = 256;
const int64_t TICK_CLOCKS = 65536;
const int64_t TIMER_CLOCK_HZ = 1193180;
const int64_t HUNDREDTHS_PER_SECOND = 100;

struct Entry {
    InterruptBody body;
    const InterruptVector* chain;
};

bool table_ready = false;
InterruptVector vectors[256];
Entry entries[MAX_ENTRIES];
int entry_count = 0;
bool ticking = false;
int64_t ticks_raised = 0;
int64_t tick_start_hundredth = 0;

InterruptVector machine_handler(uint8_t number) { return MACHINE_HANDLER_BASE + number; }

void make_ready(void) {
    if (table_ready) return;
    for (int n = 0; n < 256; ++n) vectors[n] = machine_handler((uint8_t)n);
    table_ready = true;
}

bool find_entry(InterruptVector handler, Entry* entry) {
    if (handler < ENTRY_BASE || handler >= ENTRY_BASE + (InterruptVector)entry_count) return false;
    *entry = entries[handler - ENTRY_BASE];
    return true;
}

// One tick: the installed handler runs, and each entry passes on to what its chain holds at
// that moment. The machine's own handler ends the tick.
void raise_user_timer_tick(void) {
    InterruptVector handler = get_interrupt_vector(USER_TIMER_TICK);
    Entry entry;
    for (int hop = 0; hop < MAX_CHAIN && find_entry(handler, &entry); ++hop) {
        entry.body();
        handler = entry.chain[0];
    }
}

int64_t ticks_due(void) {
    int64_t hundredths = (int64_t)page_hundredths_due() - tick_start_hundredth;
    return hundredths * TIMER_CLOCK_HZ / (HUNDREDTHS_PER_SECOND * TICK_CLOCKS);
}

}  // namespace

void raise_due_ticks(void) {
    if (!ticking) return;
    for (int64_t due = ticks_due(); ticking && ticks_raised < due; ++ticks_raised) {
        raise_user_timer_tick();
    }
}

extern "C" InterruptVector get_interrupt_vector(uint8_t number) {
    make_ready();
    return vectors[number];
}

extern "C" void set_interrupt_vector(uint8_t number, InterruptVector handler) {
    make_ready();
    vectors[number] = handler;
    if (number != USER_TIMER_TICK) return;
    bool hooked = handler != machine_handler(USER_TIMER_TICK);
    if (hooked && !ticking) {
        tick_start_hundredth = (int64_t)page_hundredths_due();
        ticks_raised = 0;
    }
    ticking = hooked;
}

extern "C" InterruptVector interrupt_entry(InterruptBody body, const InterruptVector* chain) {
    for (int i = 0; i < entry_count; ++i) {
        if (entries[i].body == body && entries[i].chain == chain) return ENTRY_BASE + i;
    }
    CONTRACT(entry_count < MAX_ENTRIES, "the program makes one entry per hook it has");
    entries[entry_count] = Entry{body, chain};
    return ENTRY_BASE + entry_count++;
}
