// The page's interrupt vectors: the emulated PC's table, as on the host. The page has one
// thread, so the user timer tick is raised where the program waits: every tick period that has
// passed by then (1,193,180 / 65,536 a second, on the sound's clock) raises it once.
#include "page_imports.h"
#include "pc/interrupt_vectors.h"
#include "platform.h"
#include "seam/pacing.h"
#include "sound/speaker.h"

namespace {

const int64_t TICK_CLOCKS = 65536;
const int64_t HUNDREDTHS_PER_SECOND = 100;

InterruptVectorTable table;
bool ticking = false;
int64_t ticks_raised = 0;
int64_t tick_start_hundredth = 0;

void raise_user_timer_tick(void) {
    raise_interrupt(table.get(USER_TIMER_TICK), [](InterruptVector handler, InterruptEntry* entry) {
        return table.find(handler, entry);
    });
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

extern "C" InterruptVector get_interrupt_vector(uint8_t number) { return table.get(number); }

extern "C" void set_interrupt_vector(uint8_t number, InterruptVector handler) {
    table.set(number, handler);
    if (number != USER_TIMER_TICK) return;
    bool hooked = handler != InterruptVectorTable::machine_handler(USER_TIMER_TICK);
    if (hooked && !ticking) {
        tick_start_hundredth = (int64_t)page_hundredths_due();
        ticks_raised = 0;
    }
    ticking = hooked;
}

extern "C" InterruptVector interrupt_entry(InterruptBody body, const InterruptVector* chain) {
    return table.entry(body, chain);
}
