// The host's user timer tick: the real tick thread behind the vector table, with a glide on it.
#include "seam/timer_tick.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "platform.h"
#include "sound/glide.h"

namespace {

TEST(TimerTickSchedule, KeepsExactTimesFromItsStart) {
    EXPECT_EQ(timer_tick_due_ns(0), 0);
    EXPECT_EQ(timer_tick_due_ns(1), 54925493);  // 65536 / 1193180 s
    EXPECT_EQ(timer_tick_due_ns(18), 988658877);
    EXPECT_EQ(timer_tick_due_ns(1193180), INT64_C(65536) * 1000000000);
    // Days on, the schedule is still exact to the nanosecond.
    EXPECT_EQ(timer_tick_due_ns(UINT64_C(1193180) * 100), INT64_C(6553600) * 1000000000);
}

// Another program's 1Ch handler below the glide: it notes at every tick what the glide has
// reached, and passes the tick on to the machine's own handler.
std::vector<int16_t> reached;  // written only by the tick thread while the handler is in
InterruptVector below_chain = 0;

void note_tick() { reached.push_back(__atomic_load_n(&glide_current, __ATOMIC_RELAXED)); }

class HostTimerTick : public testing::Test {
protected:
    void SetUp() override {
        machine_handler = get_interrupt_vector(TIMER_TICK_INTERRUPT);
        ASSERT_FALSE(timer_tick_running());
        reached.clear();
        __atomic_store_n(&below_chain, machine_handler, __ATOMIC_RELAXED);
        below = interrupt_entry(note_tick, &below_chain);
    }
    void TearDown() override { set_interrupt_vector(TIMER_TICK_INTERRUPT, machine_handler); }

    InterruptVector machine_handler = 0;
    InterruptVector below = 0;
};

TEST_F(HostTimerTick, MachineHandlerAloneRaisesNothing) {
    EXPECT_NE(machine_handler, 0u);
    EXPECT_EQ(interrupt_entry(note_tick, &below_chain), below);
    set_interrupt_vector(TIMER_TICK_INTERRUPT, machine_handler);
    EXPECT_FALSE(timer_tick_running());
}

TEST_F(HostTimerTick, GlideRunsOnTheTickThroughTheChainAndTheRestoreStopsIt) {
    set_interrupt_vector(TIMER_TICK_INTERRUPT, below);
    EXPECT_TRUE(timer_tick_running());

    auto begun = std::chrono::steady_clock::now();
    speaker_glide(69, 81, 10);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();

    // Eleven ticks of about 54.9 ms; the first comes anywhere in the tick after the call.
    EXPECT_GT(seconds, 0.45);
    EXPECT_LT(seconds, 1.2);
    EXPECT_EQ(get_interrupt_vector(TIMER_TICK_INTERRUPT), below);
    EXPECT_TRUE(timer_tick_running());

    // Back to the machine's own handler: the thread ends, and with it the ticks.
    set_interrupt_vector(TIMER_TICK_INTERRUPT, machine_handler);
    EXPECT_FALSE(timer_tick_running());
    size_t ticks = reached.size();

    // The handler below saw the glide's every step, one per tick, in order.
    std::vector<int16_t> steps = {2576, 2441, 2306, 2171, 2036, 1901, 1766, 1631, 1496, 1361, 1355};
    auto first = std::find(reached.begin(), reached.end(), steps.front());
    ASSERT_NE(first, reached.end());
    ASSERT_GE(reached.end() - first, (long)steps.size());
    EXPECT_EQ(std::vector<int16_t>(first, first + steps.size()), steps);
    EXPECT_EQ(glide_current, 1355);

    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    EXPECT_EQ(reached.size(), ticks);
    EXPECT_FALSE(timer_tick_running());
}

}  // namespace
