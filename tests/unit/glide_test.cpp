#include "sound/glide.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ostream>
#include <thread>
#include <vector>

#include "sound/notes.h"
#include "test_platform.h"

using test_platform::PortAccess;

namespace {

// ---- Note pitches ---------------------------------------------------------------------------

struct NoteCase {
    int16_t note;
    uint32_t divisor;
};
void PrintTo(const NoteCase& c, std::ostream* out) { *out << "note " << c.note; }

class NoteToDivisor : public testing::TestWithParam<NoteCase> {};

TEST_P(NoteToDivisor, GivesTheQuotientOfTheShiftedPitch) {
    EXPECT_EQ(note_to_divisor(GetParam().note), GetParam().divisor);
}

INSTANTIATE_TEST_SUITE_P(Examples, NoteToDivisor,
                         testing::Values(NoteCase{60, 4560}, NoteCase{69, 2711}, NoteCase{72, 2280},
                                         NoteCase{81, 1355}, NoteCase{127, 95}, NoteCase{26, 32511},
                                         NoteCase{25, 34445}, NoteCase{14, 65023},
                                         // Below 14 the quotient no longer fits 16 bits.
                                         NoteCase{13, 68890}, NoteCase{0, 146044},
                                         // Only the low 7 bits count.
                                         NoteCase{128, 146044}, NoteCase{-1, 95}, NoteCase{255, 95},
                                         NoteCase{-128, 146044}, NoteCase{INT16_MIN + 69, 2711}));

struct PlayedCase {
    int16_t note;
    uint16_t divisor;  // what channel 2 receives
};
void PrintTo(const PlayedCase& c, std::ostream* out) { *out << "note " << c.note; }

class PlayNote : public testing::TestWithParam<PlayedCase> {
protected:
    void SetUp() override { test_platform::reset(); }
};

TEST_P(PlayNote, LoadsChannelTwoWithTheThreeWritesAndLeavesTheGate) {
    const PlayedCase& c = GetParam();
    speaker_play_note(c.note);
    std::vector<PortAccess> expected = {{true, 0x43, 0xB6},
                                        {true, 0x42, (uint8_t)(c.divisor & 0xFF)},
                                        {true, 0x42, (uint8_t)(c.divisor >> 8)}};
    EXPECT_EQ(test_platform::port_log(), expected);
    EXPECT_EQ(test_platform::port_61(), 0x30);
}

// Notes 0..13 sound one octave up (two for 0 and 1), never as the unrelated high pitch the low
// 16 bits of their quotient would give.
INSTANTIATE_TEST_SUITE_P(Examples, PlayNote,
                         testing::Values(PlayedCase{69, 2711}, PlayedCase{14, 65023},
                                         PlayedCase{127, 95}, PlayedCase{255, 95},
                                         PlayedCase{13, 34445}, PlayedCase{12, 36488},
                                         PlayedCase{2, 65023}, PlayedCase{1, 34445},
                                         PlayedCase{0, 36488}, PlayedCase{128, 36488}));

TEST(PlayableNote, EveryNoteNumberSoundsItsOwnPitchClassWithinChannelTwo) {
    for (int32_t note = INT16_MIN; note <= INT16_MAX; ++note) {
        int16_t played = playable_note((int16_t)note);
        int low_bits = note & 0x7F;
        ASSERT_GE(played, LOWEST_PLAYABLE_NOTE) << note;
        ASSERT_LE(played, 127) << note;
        ASSERT_EQ(played % 12, low_bits % 12) << note;
        if (low_bits >= LOWEST_PLAYABLE_NOTE) {
            ASSERT_EQ(played, low_bits) << note;
        }
        ASSERT_LE(note_to_divisor(played), 65535u) << note;
    }
}

// ---- The glide ------------------------------------------------------------------------------

// A stand-in for the 1Ch tick: a thread that raises the interrupt again and again and notes
// which loads each tick made. It also keeps a glide that never ends from hanging the tests:
// after far more ticks than any glide needs it forces the words equal and says so.
class TickThread {
public:
    static constexpr long RUNAWAY_TICKS = 200000;

    // `count_loads`: note the loads of each tick. Only while the main line writes no port:
    // the log is read unlocked.
    explicit TickThread(bool count_loads = true)
        : count_loads_(count_loads), thread_([this] { run(); }) {}
    ~TickThread() { stop(); }

    void stop() {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
    }
    long ticks() const { return ticks_; }
    bool ran_away() const { return ran_away_; }
    // How many loads each tick made, tick by tick.
    const std::vector<size_t>& loads_per_tick() const { return loads_per_tick_; }

private:
    void run() {
        while (!stopping_) {
            size_t before = count_loads_ ? test_platform::channel2_loads().size() : 0;
            test_platform::raise_interrupt(TIMER_TICK_INTERRUPT);
            if (count_loads_) {
                loads_per_tick_.push_back(test_platform::channel2_loads().size() - before);
            }
            if (++ticks_ == RUNAWAY_TICKS) {
                ran_away_ = true;
                __atomic_store_n(&glide_current, __atomic_load_n(&glide_target, __ATOMIC_RELAXED),
                                 __ATOMIC_RELAXED);
            }
            std::this_thread::yield();
        }
    }

    const bool count_loads_;
    std::atomic<bool> stopping_{false};
    long ticks_ = 0;
    bool ran_away_ = false;
    std::vector<size_t> loads_per_tick_;
    std::thread thread_;
};

// Before every glide, 1Ch holds a handler of some other program (an entry that counts its
// ticks and chains on to the machine's own), so chaining and restoring are both visible.
std::atomic<long> other_handler_ticks{0};
InterruptVector other_handler_chain = 0;
void count_other_handler_tick() { ++other_handler_ticks; }

class Glide : public testing::Test {
protected:
    void SetUp() override {
        test_platform::reset();
        other_handler_ticks = 0;
        __atomic_store_n(&other_handler_chain, test_platform::default_vector(TIMER_TICK_INTERRUPT),
                         __ATOMIC_RELAXED);
        other_handler = interrupt_entry(count_other_handler_tick, &other_handler_chain);
        set_interrupt_vector(TIMER_TICK_INTERRUPT, other_handler);
    }

    // Runs the glide with the tick thread going, then stops the thread.
    void glide(int16_t from, int16_t to, int16_t steps) {
        TickThread ticker;
        speaker_glide(from, to, steps);
        ticker.stop();
        ticks = ticker.ticks();
        loads_per_tick = ticker.loads_per_tick();
        ASSERT_FALSE(ticker.ran_away()) << "the glide did not end";
    }

    InterruptVector other_handler = 0;
    long ticks = 0;
    std::vector<size_t> loads_per_tick;
};

struct GlideCase {
    int16_t from, to, steps;
    int16_t step;                 // glide_step of the glide
    std::vector<uint16_t> loads;  // every load, tick by tick
};
void PrintTo(const GlideCase& c, std::ostream* out) {
    *out << "glide(" << c.from << ", " << c.to << ", " << c.steps << ")";
}

class GlideLoads : public Glide, public testing::WithParamInterface<GlideCase> {};

std::vector<uint16_t> counting(uint16_t first, uint16_t last) {
    std::vector<uint16_t> loads;
    for (int d = first; d != last; d += first < last ? 1 : -1) loads.push_back((uint16_t)d);
    loads.push_back(last);
    return loads;
}

TEST_P(GlideLoads, LoadsOneStepPerTickAndEndsOnTheTarget) {
    const GlideCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(glide(c.from, c.to, c.steps));

    EXPECT_EQ(test_platform::channel2_loads(), c.loads);
    EXPECT_EQ(glide_step, c.step);
    EXPECT_EQ((uint16_t)glide_current, note_channel2_divisor(c.to));

    // The loads came at successive ticks, one each.
    auto first = std::find(loads_per_tick.begin(), loads_per_tick.end(), 1u);
    size_t loading_ticks = 0;
    for (auto it = first; it != loads_per_tick.end() && *it == 1; ++it) ++loading_ticks;
    EXPECT_EQ(loading_ticks, c.loads.size());
    EXPECT_EQ(std::count(loads_per_tick.begin(), loads_per_tick.end(), 1u), (long)c.loads.size());
    EXPECT_EQ(
        std::count_if(loads_per_tick.begin(), loads_per_tick.end(), [](size_t n) { return n > 1; }),
        0);

    // Every tick was passed on, and the other program's handler is back.
    EXPECT_EQ(other_handler_ticks, ticks);
    EXPECT_EQ(test_platform::default_handler_runs(TIMER_TICK_INTERRUPT), ticks);
    EXPECT_EQ(get_interrupt_vector(TIMER_TICK_INTERRUPT), other_handler);
    // Only channel 2 was written: the gate is as it was.
    for (const PortAccess& access : test_platform::port_log()) EXPECT_NE(access.port, 0x61);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, GlideLoads,
    testing::Values(
        GlideCase{
            69, 81, 10, -135, {2576, 2441, 2306, 2171, 2036, 1901, 1766, 1631, 1496, 1361, 1355}},
        GlideCase{60, 72, 4, -570, {3990, 3420, 2850, 2280}},
        GlideCase{72, 60, 4, 570, {2850, 3420, 3990, 4560}},
        GlideCase{60, 61, 1000, -1, counting(4559, 4304)},
        GlideCase{126, 26, 3, 10803, {10903, 21706, 32509, 32511}}, GlideCase{60, 60, 5, 1, {}},
        // Among notes 14..25 the divisors are 32768 and above.
        GlideCase{14, 25, 3, -10192, {54831, 44639, 34447, 34445}},
        // Across the 25/26 boundary, both ways.
        GlideCase{25, 26, 3, -644, {33801, 33157, 32513, 32511}},
        GlideCase{26, 25, 3, 644, {33155, 33799, 34443, 34445}},
        GlideCase{20, 30, 7, -2882, {43097, 40215, 37333, 34451, 31569, 28687, 25805, 25804}},
        GlideCase{30, 20, 7, 2882, {28686, 31568, 34450, 37332, 40214, 43096, 45978, 45979}},
        // A single step over more than half the divisor range takes two ticks.
        GlideCase{14, 127, 1, -32767, {32256, 95}}, GlideCase{127, 14, 1, 32767, {32862, 65023}},
        // Notes below 14 glide from their octave above.
        GlideCase{0, 12, 2, 1, {}},  // both sound as note 24
        GlideCase{1, 14, 2, 15289, {49734, 65023}}));

// Across the boundary, however long or short: monotonic, between the two divisors, and last on
// the target.
struct CrossingCase {
    int16_t from, to, steps;
};
void PrintTo(const CrossingCase& c, std::ostream* out) {
    *out << "glide(" << c.from << ", " << c.to << ", " << c.steps << ")";
}

class GlideAcrossTheBoundary : public Glide, public testing::WithParamInterface<CrossingCase> {};

TEST_P(GlideAcrossTheBoundary, MovesMonotonicallyOntoItsTarget) {
    const CrossingCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(glide(c.from, c.to, c.steps));
    const std::vector<uint16_t>& loads = test_platform::channel2_loads();
    int32_t start = note_channel2_divisor(c.from);
    int32_t target = note_channel2_divisor(c.to);
    ASSERT_FALSE(loads.empty());
    EXPECT_EQ(loads.back(), target);
    int32_t previous = start;
    for (uint16_t load : loads) {
        EXPECT_LT(std::abs(target - load), std::abs(target - previous)) << load;
        previous = load;
    }
    int32_t step = std::max(std::abs(target - start) / c.steps, 1);
    size_t expected_loads = (size_t)((std::abs(target - start) + step - 1) / step);
    if (step > INT16_MAX) expected_loads = 2;
    EXPECT_EQ(loads.size(), expected_loads);
}

INSTANTIATE_TEST_SUITE_P(Examples, GlideAcrossTheBoundary,
                         testing::Values(CrossingCase{14, 127, 100}, CrossingCase{127, 14, 100},
                                         CrossingCase{25, 26, 1}, CrossingCase{26, 25, 1},
                                         CrossingCase{25, 26, 5000}, CrossingCase{24, 40, 9},
                                         CrossingCase{40, 24, 9}, CrossingCase{18, 100, 1}));

TEST_F(Glide, StepsOfZeroOrLessLoadTheTargetAtOnceWithNoHook) {
    for (int16_t steps : {0, -1, INT16_MIN}) {
        test_platform::clear_port_log();
        __atomic_store_n(&glide_current, (int16_t)111, __ATOMIC_RELAXED);
        __atomic_store_n(&glide_target, (int16_t)222, __ATOMIC_RELAXED);
        __atomic_store_n(&glide_step, (int16_t)333, __ATOMIC_RELAXED);

        {
            TickThread ticker(false);  // were a hook installed, its loads would show
            speaker_glide(60, 72, steps);
        }

        std::vector<PortAccess> expected = {
            {true, 0x43, 0xB6}, {true, 0x42, 0xE8}, {true, 0x42, 0x08}};
        EXPECT_EQ(test_platform::port_log(), expected) << steps;
        EXPECT_EQ(glide_current, 111);
        EXPECT_EQ(glide_target, 222);
        EXPECT_EQ(glide_step, 333);
        EXPECT_EQ(get_interrupt_vector(TIMER_TICK_INTERRUPT), other_handler);
    }
}

// The hook itself, at a tick that comes once the target is reached but before the glide has
// put the old vector back.
struct LateTickCase {
    InterruptBody hook;
    int16_t target, step;
};
void PrintTo(const LateTickCase& c, std::ostream* out) {
    *out << (c.hook == tick_glide_handler_rising ? "rising" : "falling") << " at " << c.target;
}

class LateTick : public Glide, public testing::WithParamInterface<LateTickCase> {};

TEST_P(LateTick, ChangesNothingAndIsPassedOn) {
    const LateTickCase& c = GetParam();
    __atomic_store_n(&glide_current, c.target, __ATOMIC_RELAXED);
    __atomic_store_n(&glide_target, c.target, __ATOMIC_RELAXED);
    __atomic_store_n(&glide_step, c.step, __ATOMIC_RELAXED);
    __atomic_store_n(&saved_tick_vector, other_handler, __ATOMIC_RELAXED);
    set_interrupt_vector(TIMER_TICK_INTERRUPT, interrupt_entry(c.hook, &saved_tick_vector));
    test_platform::clear_port_log();

    test_platform::raise_interrupt(TIMER_TICK_INTERRUPT);
    test_platform::raise_interrupt(TIMER_TICK_INTERRUPT);

    EXPECT_TRUE(test_platform::port_log().empty());
    EXPECT_EQ(glide_current, c.target);
    EXPECT_EQ(other_handler_ticks, 2);
    EXPECT_EQ(test_platform::default_handler_runs(TIMER_TICK_INTERRUPT), 2);
}

INSTANTIATE_TEST_SUITE_P(BothVariants, LateTick,
                         testing::Values(LateTickCase{tick_glide_handler_falling, 2280, -570},
                                         LateTickCase{tick_glide_handler_rising, 4560, 570},
                                         // a divisor above 32767 as its word holds it
                                         LateTickCase{tick_glide_handler_rising, (int16_t)65023,
                                                      1}));

TEST_F(Glide, ChainsToWhatTheSavedVectorHoldsWhenTheTickArrives) {
    __atomic_store_n(&glide_current, (int16_t)4560, __ATOMIC_RELAXED);
    __atomic_store_n(&glide_target, (int16_t)2280, __ATOMIC_RELAXED);
    __atomic_store_n(&glide_step, (int16_t)-570, __ATOMIC_RELAXED);
    __atomic_store_n(&saved_tick_vector, other_handler, __ATOMIC_RELAXED);
    set_interrupt_vector(TIMER_TICK_INTERRUPT,
                         interrupt_entry(tick_glide_handler_falling, &saved_tick_vector));

    test_platform::raise_interrupt(TIMER_TICK_INTERRUPT);
    __atomic_store_n(&saved_tick_vector, test_platform::default_vector(TIMER_TICK_INTERRUPT),
                     __ATOMIC_RELAXED);
    test_platform::raise_interrupt(TIMER_TICK_INTERRUPT);

    EXPECT_EQ(test_platform::channel2_loads(), (std::vector<uint16_t>{3990, 3420}));
    EXPECT_EQ(other_handler_ticks, 1);
    EXPECT_EQ(test_platform::default_handler_runs(TIMER_TICK_INTERRUPT), 2);
}

}  // namespace
