// The tone events the core tells the platform: one for every tone that sounds (start, key
// retune, sweep step, turn) and one when the run stops, each after the ports were written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_run.h"
#include "sound/speaker.h"
#include "test_platform.h"

namespace {

struct Told {
    ToneEventKind kind;
    uint16_t key;
    uint16_t requested;
    int16_t cnt;
    bool operator==(const Told&) const = default;
};

void PrintTo(const Told& t, std::ostream* out) {
    *out << "{kind " << (int)t.kind << ", key " << t.key << ", " << t.requested << ", cnt " << t.cnt
         << "}";
}

struct TimedKey {
    uint8_t code;
    long after_key_tests;
};

struct EventCase {
    const char* name;
    const char* line;
    std::vector<TimedKey> keys;
    std::vector<Told> told;
};

void PrintTo(const EventCase& c, std::ostream* out) { *out << c.line; }

class ToneEvents : public testing::TestWithParam<EventCase> {};

TEST_P(ToneEvents, OneForEveryToneAndOneForTheStop) {
    const EventCase& c = GetParam();
    test_platform::reset();
    RunSettings settings = parse(c.line);
    test_platform::set_clock_step(settings.hold + 1);
    for (const TimedKey& key : c.keys) test_platform::type_key_after(key.code, key.after_key_tests);
    run_tone_loop(settings);

    std::vector<Told> told;
    for (const auto& recorded : test_platform::tone_events()) {
        const ToneEvent& e = recorded.event;
        told.push_back({e.kind, e.key, e.requested, e.cnt});
        EXPECT_EQ(e.divisor, (uint16_t)freq_to_divisor(e.requested));
        // Told after the gate was set as the event says: open for a tone, closed at the stop.
        ASSERT_GT(recorded.ports_before, 0u);
        const test_platform::PortAccess& last =
            test_platform::port_log()[recorded.ports_before - 1];
        bool stop = e.kind == ToneEventEsc || e.kind == ToneEventSweepEnd;
        EXPECT_EQ(last.port, SYSTEM_CONTROL_PORT);
        EXPECT_EQ(last.value & SPEAKER_BITS, stop ? 0 : SPEAKER_BITS);
    }
    EXPECT_EQ(told, c.told);
}

const uint16_t NO_KEY = 0;

INSTANTIATE_TEST_SUITE_P(
    Table, ToneEvents,
    testing::Values(EventCase{"sweep_ends_at_the_first_end",
                              "35 38 /C:1",
                              {},
                              {{ToneEventStart, NO_KEY, 3500, 1},
                               {ToneEventStep, NO_KEY, 3600, 1},
                               {ToneEventStep, NO_KEY, 3700, 1},
                               {ToneEventStep, NO_KEY, 3800, 1},
                               {ToneEventSweepEnd, NO_KEY, 3800, 0}}},
                    EventCase{"a_turn_with_the_count_left",
                              "35 37 /S:3 /C:2",
                              {},
                              {{ToneEventStart, NO_KEY, 3500, 2},
                               {ToneEventStep, NO_KEY, 3600, 2},
                               {ToneEventStep, NO_KEY, 3700, 2},
                               {ToneEventTurn, NO_KEY, 3600, 1},
                               {ToneEventStep, NO_KEY, 3500, 1},
                               {ToneEventSweepEnd, NO_KEY, 3500, 0}}},
                    EventCase{"keys_retune_and_esc_stops",
                              "440",
                              {{'q', 3}, {' ', 6}, {'Z', 9}, {ESC, 12}},
                              {{ToneEventStart, NO_KEY, 44000, -1},
                               {ToneEventRetune, 'q', 54000, -1},
                               {ToneEventRetune, ' ', 54000, -1},
                               {ToneEventRetune, 'Z', 44000, -1},
                               {ToneEventEsc, ESC, 44000, -1}}},
                    // An extended key acts as its second code (PgDn's 'Q' raises by 100 Hz)
                    // and is told as an extended key.
                    EventCase{"extended_key",
                              "440",
                              {{0, 3}, {'Q', 3}, {ESC, 6}},
                              {{ToneEventStart, NO_KEY, 44000, -1},
                               {ToneEventRetune, EXTENDED_KEY | 'Q', 54000, -1},
                               {ToneEventEsc, ESC, 54000, -1}}},
                    // A key during a hold retunes the tone the step has just started; the stop
                    // names the retuned tone, the one that was sounding.
                    EventCase{"key_in_a_sweep",
                              "35 36 /C:2",
                              {{'t', 2}},
                              {{ToneEventStart, NO_KEY, 3500, 2},
                               {ToneEventStep, NO_KEY, 3600, 2},
                               {ToneEventRetune, 't', 3601, 2},
                               {ToneEventTurn, NO_KEY, 3500, 1},
                               {ToneEventSweepEnd, NO_KEY, 3500, 0}}}),
    [](const testing::TestParamInfo<EventCase>& info) { return std::string(info.param.name); });

}  // namespace
