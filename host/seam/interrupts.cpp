// The host's interrupt vectors: the emulated PC's table, guarded, since the tick thread reads
// it while the main line sets vectors. While 1Ch holds anything but the machine's handler,
// the tick thread raises it at every tick.
#include <mutex>

#include "pc/interrupt_vectors.h"
#include "platform.h"
#include "seam/timer_tick.h"

namespace {

struct GuardedTable {
    // Serialises set_interrupt_vector, so that the tick thread is started and stopped in the
    // order the vectors were set.
    std::mutex setting;
    // Guards the table; never held while a handler runs.
    std::mutex lock;
    InterruptVectorTable table;
};

GuardedTable& guarded() {
    static GuardedTable instance;
    return instance;
}

void raise_user_timer_tick(void) {
    raise_interrupt(get_interrupt_vector(USER_TIMER_TICK),
                    [](InterruptVector handler, InterruptEntry* entry) {
                        GuardedTable& t = guarded();
                        std::lock_guard<std::mutex> hold(t.lock);
                        return t.table.find(handler, entry);
                    });
}

}  // namespace

extern "C" InterruptVector get_interrupt_vector(uint8_t number) {
    GuardedTable& t = guarded();
    std::lock_guard<std::mutex> hold(t.lock);
    return t.table.get(number);
}

extern "C" void set_interrupt_vector(uint8_t number, InterruptVector handler) {
    GuardedTable& t = guarded();
    std::lock_guard<std::mutex> setting(t.setting);
    {
        std::lock_guard<std::mutex> hold(t.lock);
        t.table.set(number, handler);
    }
    // Outside the table's lock: stopping waits for a tick under way, which reads the table.
    if (number == USER_TIMER_TICK) {
        if (handler != InterruptVectorTable::machine_handler(USER_TIMER_TICK)) {
            timer_tick_start(raise_user_timer_tick);
        } else {
            timer_tick_stop();
        }
    }
}

extern "C" InterruptVector interrupt_entry(InterruptBody body, const InterruptVector* chain) {
    GuardedTable& t = guarded();
    std::lock_guard<std::mutex> hold(t.lock);
    return t.table.entry(body, chain);
}
