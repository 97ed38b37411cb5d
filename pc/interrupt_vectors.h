// The interrupt vector table of an emulated PC and the entries its hooks are reached by. A
// vector is a handle: the machine's own handlers (which do nothing, as the BIOS's user timer
// tick does) are MACHINE_HANDLER_BASE + number, entries ENTRY_BASE + their index. The table is
// plain data, ready as it is zero-initialised; the target that keeps it says who touches it
// when (a lock on the host, whose tick has a thread of its own; nothing on the page, which has
// one thread).
#ifndef WAVOR_PC_INTERRUPT_VECTORS_H
#define WAVOR_PC_INTERRUPT_VECTORS_H

#include <stdint.h>

#include "contract.h"
#include "platform.h"

const uint8_t USER_TIMER_TICK = 0x1C;

struct InterruptEntry {
    InterruptBody body;
    const InterruptVector* chain;  // the handler it passes the interrupt on to
};

class InterruptVectorTable {
public:
    static constexpr InterruptVector MACHINE_HANDLER_BASE = 0xF000'0000;
    static constexpr InterruptVector ENTRY_BASE = 0x1'0000;
    static constexpr int MAX_ENTRIES = 16;  // the program makes one entry per hook it has
    // Longer than any chain the program makes: each hook passes on to the handler from before
    // it, so a longer one leads back to itself.
    static constexpr int MAX_CHAIN = 256;

    static InterruptVector machine_handler(uint8_t number) { return MACHINE_HANDLER_BASE + number; }

    InterruptVector get(uint8_t number) const {
        return vectors_[number] != 0 ? vectors_[number] : machine_handler(number);
    }
    void set(uint8_t number, InterruptVector handler) { vectors_[number] = handler; }

    // The entry that runs `body` and passes on to what `chain` holds, made the first time.
    InterruptVector entry(InterruptBody body, const InterruptVector* chain) {
        for (int i = 0; i < entry_count_; ++i) {
            if (entries_[i].body == body && entries_[i].chain == chain) return ENTRY_BASE + i;
        }
        CONTRACT(entry_count_ < MAX_ENTRIES, "the program makes one entry per hook it has");
        entries_[entry_count_] = InterruptEntry{body, chain};
        return ENTRY_BASE + entry_count_++;
    }

    // The entry `handler` names; false for a machine's handler.
    bool find(InterruptVector handler, InterruptEntry* entry) const {
        if (handler < ENTRY_BASE || handler >= ENTRY_BASE + (InterruptVector)entry_count_)
            return false;
        *entry = entries_[handler - ENTRY_BASE];
        return true;
    }

private:
    InterruptVector vectors_[256] = {};  // 0: the machine's own handler
    InterruptEntry entries_[MAX_ENTRIES] = {};
    int entry_count_ = 0;
};

// One interrupt reaching `handler`: each entry's body runs and passes the interrupt on to what
// its chain holds at that moment, until a machine's own handler ends it. `find` is the table's
// find(), through whatever guard the target puts around the table; no guard is held while a
// body runs, as a body may set vectors.
template <class Find>
void raise_interrupt(InterruptVector handler, Find&& find) {
    InterruptEntry entry;
    for (int hop = 0; find(handler, &entry); ++hop) {
        CONTRACT(hop < InterruptVectorTable::MAX_CHAIN,
                 "a chain of entries never leads back to itself");
        entry.body();
        handler = __atomic_load_n(entry.chain, __ATOMIC_RELAXED);
    }
}

#endif
