// The interrupt vector table of the emulated PC and the entries that hooks are reached by.
// A vector is a handle: the machine's own handlers (which do nothing, as the BIOS's user
// timer tick does) are MACHINE_HANDLER_BASE + number, entries ENTRY_BASE + their index.
// While 1Ch holds anything but the machine's handler, the tick thread raises it at every tick.
#include <mutex>
#include <vector>

#include "contract.h"
#include "platform.h"
#include "seam/timer_tick.h"

namespace {

const uint8_t USER_TIMER_TICK = 0x1C;
const InterruptVector MACHINE_HANDLER_BASE = 0xF000'0000;
const InterruptVector ENTRY_BASE = 0x1'0000;
// Longer than any chain the program makes: each hook passes on to the handler from before it.
const int MAX_CHAIN = 256;

struct Entry {
    InterruptBody body;
    const InterruptVector* chain;
};

struct VectorTable {
    // Serialises set_interrupt_vector, so that the tick thread is started and stopped in the
    // order the vectors were set.
    std::mutex setting;
    // Guards the table and the entries; never held while a handler runs.
    std::mutex lock;
    bool ready = false;
    InterruptVector vectors[256];
    std::vector<Entry> entries;
};

VectorTable& table() {
    static VectorTable instance;
    return instance;
}

InterruptVector machine_handler(uint8_t number) { return MACHINE_HANDLER_BASE + number; }

// With the lock held.
void make_ready(VectorTable& t) {
    if (t.ready) return;
    for (int n = 0; n < 256; ++n) t.vectors[n] = machine_handler((uint8_t)n);
    t.ready = true;
}

bool find_entry(InterruptVector handler, Entry* entry) {
    VectorTable& t = table();
    std::lock_guard<std::mutex> hold(t.lock);
    if (handler < ENTRY_BASE || handler >= ENTRY_BASE + t.entries.size()) return false;
    *entry = t.entries[handler - ENTRY_BASE];
    return true;
}

// One tick: the installed handler runs, and each entry passes on to what its chain holds at
// that moment. The machine's own handler ends the tick.
void raise_user_timer_tick(void) {
    InterruptVector handler = get_interrupt_vector(USER_TIMER_TICK);
    Entry entry;
    for (int hop = 0; find_entry(handler, &entry); ++hop) {
        CONTRACT(hop < MAX_CHAIN, "a chain of entries never leads back to itself");
        entry.body();
        handler = __atomic_load_n(entry.chain, __ATOMIC_RELAXED);
    }
}

}  // namespace

extern "C" InterruptVector get_interrupt_vector(uint8_t number) {
    VectorTable& t = table();
    std::lock_guard<std::mutex> hold(t.lock);
    make_ready(t);
    return t.vectors[number];
}

extern "C" void set_interrupt_vector(uint8_t number, InterruptVector handler) {
    VectorTable& t = table();
    std::lock_guard<std::mutex> setting(t.setting);
    {
        std::lock_guard<std::mutex> hold(t.lock);
        make_ready(t);
        t.vectors[number] = handler;
    }
    // Outside the table's lock: stopping waits for a tick under way, which reads the table.
    if (number == USER_TIMER_TICK) {
        if (handler != machine_handler(USER_TIMER_TICK)) {
            timer_tick_start(raise_user_timer_tick);
        } else {
            timer_tick_stop();
        }
    }
}

extern "C" InterruptVector interrupt_entry(InterruptBody body, const InterruptVector* chain) {
    VectorTable& t = table();
    std::lock_guard<std::mutex> hold(t.lock);
    for (size_t i = 0; i < t.entries.size(); ++i) {
        if (t.entries[i].body == body && t.entries[i].chain == chain) return ENTRY_BASE + i;
    }
    t.entries.push_back({body, chain});
    return ENTRY_BASE + (t.entries.size() - 1);
}
