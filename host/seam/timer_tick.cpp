#include "seam/timer_tick.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/time_units.h"
#include "contract.h"
#include "pc/mul_div.h"

namespace {

using Clock = std::chrono::steady_clock;

// How late a tick may come and still be delivered.
const std::chrono::seconds MAX_LATENESS{1};

struct TickThread {
    // Serialises starting and stopping from threads other than the tick thread, so that a
    // stop that is waiting for the thread to end is never undone halfway by a start.
    std::mutex control;
    // Guards everything below; the tick thread holds it except while it waits or ticks.
    std::mutex lock;
    std::condition_variable wake;
    std::thread thread;
    bool running = false;   // the thread is delivering ticks
    bool stopping = false;  // asked to end
    void (*on_tick)(void) = nullptr;
    bool started_once = false;
    Clock::time_point epoch;

    // At exit no tick may still run into whatever is being torn down.
    ~TickThread() {
        timer_tick_stop();
        if (thread.joinable()) thread.detach();  // exit called from a tick: it ends with us
    }
};

TickThread& tick_thread() {
    static TickThread instance;
    return instance;
}

thread_local bool on_tick_thread = false;

// The first tick due strictly after `elapsed` since the epoch.
uint64_t next_tick_after(Clock::duration elapsed) {
    int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
    CONTRACT(ns >= 0, "the steady clock never runs back past the schedule's start");
    return mul_div_floor((uint64_t)ns, TIMER_CLOCK_HZ, TIMER_TICK_CLOCKS * (uint64_t)NS_PER_SECOND) + 1;
}

void deliver_ticks(TickThread& t) {
    on_tick_thread = true;
    std::unique_lock<std::mutex> hold(t.lock);
    uint64_t count = next_tick_after(Clock::now() - t.epoch);
    while (!t.stopping) {
        Clock::time_point due = t.epoch + std::chrono::nanoseconds(timer_tick_due_ns(count));
        // After a long stall (the process stopped with Ctrl-Z, say) the ticks missed are
        // dropped, as a PC drops those it cannot take, rather than sent in one burst; the
        // ones that follow keep their phase.
        Clock::time_point now = Clock::now();
        if (now - due > MAX_LATENESS) {
            count = next_tick_after(now - t.epoch);
            continue;
        }
        if (t.wake.wait_until(hold, due, [&t] { return t.stopping; })) break;
        void (*on_tick)(void) = t.on_tick;
        // Unlocked while the handler runs: it goes through the machine (ports, vectors).
        hold.unlock();
        on_tick();
        hold.lock();
        // A tick that came a little late is still delivered, so the later ones keep their times.
        ++count;
    }
    // Set under the same hold as the last look at `stopping`: whoever sees `running` still
    // true may count on the thread looking at `stopping` again.
    t.running = false;
}

}  // namespace

int64_t timer_tick_due_ns(uint64_t count) {
    return (int64_t)mul_div_floor(count, TIMER_TICK_CLOCKS * (uint64_t)NS_PER_SECOND, TIMER_CLOCK_HZ);
}

void timer_tick_start(void (*on_tick)(void)) {
    CONTRACT(on_tick != nullptr, "the tick thread calls on_tick at every tick");
    TickThread& t = tick_thread();
    std::unique_lock<std::mutex> control;
    if (!on_tick_thread) control = std::unique_lock<std::mutex>(t.control);
    std::lock_guard<std::mutex> hold(t.lock);
    t.on_tick = on_tick;
    t.stopping = false;
    if (t.running) return;
    // A thread that ended by itself has released the lock for good: joining it is quick.
    if (t.thread.joinable()) t.thread.join();
    if (!t.started_once) {
        t.epoch = Clock::now();
        t.started_once = true;
    }
    t.running = true;
    t.thread = std::thread(deliver_ticks, std::ref(t));
}

void timer_tick_stop(void) {
    TickThread& t = tick_thread();
    if (on_tick_thread) {
        // From a handler: the thread ends once the tick returns (or goes on if the handler
        // starts it again before that).
        std::lock_guard<std::mutex> hold(t.lock);
        t.stopping = true;
        return;
    }
    std::lock_guard<std::mutex> control(t.control);
    std::thread ending;
    {
        std::lock_guard<std::mutex> hold(t.lock);
        t.stopping = true;
        t.wake.notify_all();
        ending = std::move(t.thread);
    }
    if (ending.joinable()) ending.join();
}

bool timer_tick_running(void) {
    TickThread& t = tick_thread();
    std::lock_guard<std::mutex> hold(t.lock);
    return t.running;
}
