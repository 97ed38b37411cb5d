#include "run/sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core_run.h"
#include "run/command_line.h"
#include "run/tone_loop.h"
#include "test_platform.h"

using test_platform::PortAccess;

namespace {

std::vector<uint32_t> in_hundredths(const std::vector<int>& hertz) {
    std::vector<uint32_t> tones;
    for (int h : hertz) tones.push_back((uint32_t)h * 100);
    return tones;
}

// a, a ± step, ... b in whole hertz.
std::vector<int> from_to(int a, int b, int step) {
    std::vector<int> tones;
    if (a <= b) {
        for (int f = a; f <= b; f += step) tones.push_back(f);
    } else {
        for (int f = a; f >= b; f -= step) tones.push_back(f);
    }
    return tones;
}

// The first pass, then `more` passes taking turns between `one` and `other`.
std::vector<int> passes(std::vector<int> first, const std::vector<int>& one,
                        const std::vector<int>& other, int more) {
    for (int i = 0; i < more; ++i) {
        const std::vector<int>& pass = i % 2 == 0 ? one : other;
        first.insert(first.end(), pass.begin(), pass.end());
    }
    return first;
}

// Runs the tone loop for these words with a clock that moves one hold and a hundredth at each
// reading, so that every hold costs exactly two readings however long it is.
class Sweep : public testing::Test {
protected:
    void SetUp() override { test_platform::reset(); }
    int16_t run(const std::string& line) { return run(parse(line)); }
    int16_t run(const RunSettings& given) {
        settings = given;
        test_platform::set_clock_step(settings.hold + 1);
        return run_tone_loop(settings);
    }
    long holds() const {
        EXPECT_EQ(test_platform::clock_readings() % 2, 0);
        return test_platform::clock_readings() / 2;
    }
    static std::vector<uint16_t> divisors(const std::vector<uint32_t>& tones) {
        std::vector<uint16_t> loads;
        for (uint32_t tone : tones) loads.push_back((uint16_t)freq_to_divisor((uint16_t)tone));
        return loads;
    }
    RunSettings settings;
};

struct SweepCase {
    const char* name;
    const char* line;
    std::vector<int> tones;  // hertz, in the order they sound
    long holds;
};

void PrintTo(const SweepCase& c, std::ostream* out) { *out << c.line; }

class SweepSequence : public Sweep, public testing::WithParamInterface<SweepCase> {};

TEST_P(SweepSequence, TonesSoundedAndHolds) {
    const SweepCase& c = GetParam();
    EXPECT_EQ(run(c.line), 0);
    std::vector<uint32_t> tones = in_hundredths(c.tones);
    EXPECT_EQ(reported_tones(), tones);
    EXPECT_EQ(test_platform::channel2_loads(), divisors(tones));
    EXPECT_EQ(holds(), c.holds);
    // The render's length and the summary count the same holds without running the sweep.
    EXPECT_EQ(sweep_holds(settings), (uint32_t)c.holds);
    // It ended by itself: no key was read, the gate is closed, the screen scrolled clear.
    EXPECT_FALSE(test_platform::keys_ran_out());
    EXPECT_EQ(test_platform::port_61() & 3, 0);
    EXPECT_EQ(test_platform::port_log().back(), (PortAccess{true, 0x61, 0x30}));
    const std::string& out = test_platform::output();
    EXPECT_EQ(out.substr(out.size() - 25), "\n" + CLEAR);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SweepSequence,
    testing::Values(
        SweepCase{"defaults", "35 45",
                  passes(from_to(35, 45, 1), from_to(44, 35, 1), from_to(36, 45, 1), 9), 101},
        SweepCase{"worked", "35 38", passes(from_to(35, 38, 1), {37, 36, 35}, {36, 37, 38}, 9), 31},
        SweepCase{"span_equal_to_step", "35 36", passes({35, 36}, {35}, {36}, 9), 11},
        SweepCase{"downward_start", "45 35",
                  passes(from_to(45, 35, 1), from_to(36, 45, 1), from_to(44, 35, 1), 9), 101},
        SweepCase{"two_ends", "100 80 /I:5 /C:2", {100, 95, 90, 85, 80, 85, 90, 95, 100}, 9},
        // The grid shifts at each turn: 655 never sounds, 35 only at the start.
        SweepCase{"grid_shifts", "35 655 /I:50",
                  passes(from_to(35, 635, 50), from_to(605, 55, 50), from_to(85, 635, 50), 9), 121},
        // 35 - 50 is below zero, and so below the lower end like any other value.
        SweepCase{"below_zero", "35 135 /I:50", passes({35, 85, 135}, {85, 35}, {85, 135}, 9), 21},
        SweepCase{"count_1", "35 38 /C:1", {35, 36, 37, 38}, 4},
        SweepCase{"count_1_downward", "38 35 /C:1", {38, 37, 36, 35}, 4},
        SweepCase{"count_0", "35 38 /C:0", {35}, 1},
        SweepCase{"count_2_span_equal_to_step", "35 36 /C:2", {35, 36, 35}, 3}));

// Sweeps given to the hundredth turn and count as the words' sweeps do, on their own grid.
struct ExactSweepCase {
    const char* name;
    uint16_t from, to;
    uint32_t inc;
    int16_t hold, cnt;
    std::vector<uint32_t> tones;  // hundredths, in the order they sound
};

void PrintTo(const ExactSweepCase& c, std::ostream* out) { *out << c.name; }

std::vector<uint32_t> grid(uint32_t from, uint32_t to, uint32_t step) {
    std::vector<uint32_t> tones;
    for (uint32_t f = from; from <= to ? f <= to : f >= to; f = from <= to ? f + step : f - step)
        tones.push_back(f);
    return tones;
}

class ExactSweep : public Sweep, public testing::WithParamInterface<ExactSweepCase> {};

TEST_P(ExactSweep, TonesAndHolds) {
    const ExactSweepCase& c = GetParam();
    EXPECT_EQ(run(exact_sweep_settings(c.from, c.to, c.inc, c.hold, c.cnt)), 0);
    EXPECT_EQ(reported_tones(), c.tones);
    EXPECT_EQ(holds(), (long)c.tones.size());
    EXPECT_EQ(sweep_holds(settings), c.tones.size());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExactSweep,
    testing::Values(
        ExactSweepCase{"half_hertz_steps", 1850, 3000, 50, 50, 1, grid(1850, 3000, 50)},
        ExactSweepCase{"lowest_tones", 1823, 1821, 1, 1, 2, {1823, 1822, 1821, 1822, 1823}},
        // 12.5 Hz over a span of 30 Hz: the turns land a step inside the end passed.
        ExactSweepCase{"grid_shifts_downward",
                       5000,
                       2000,
                       1250,
                       3,
                       3,
                       {5000, 3750, 2500, 3250, 4500, 3750, 2500}},
        ExactSweepCase{"highest_tones", 65435, 65535, 100, 1, 2, {65435, 65535, 65435}}),
    [](const auto& info) { return std::string(info.param.name); });

// The holds counted without running the sweep agree with the sweep itself, on grids that
// fit the span and grids that shift at every turn, up and down, with counts odd and even.
TEST_F(Sweep, HoldsCountedAheadAreTheHoldsMade) {
    for (uint16_t from : {1821, 2000, 2100})
        for (uint16_t to : {1850, 2010, 2100})
            for (uint32_t inc : {1u, 7u, 29u, 100u})
                for (int16_t cnt : {1, 2, 3, 4, 7, 12}) {
                    if (from == to || inc > (uint32_t)(from > to ? from - to : to - from)) continue;
                    test_platform::reset();
                    run(exact_sweep_settings(from, to, inc, 1, cnt));
                    ASSERT_EQ(sweep_holds(settings), (uint32_t)holds())
                        << from << " to " << to << " by " << inc << ", count " << cnt;
                }
}

TEST_F(Sweep, GridShiftNeverSoundsTheUpperEnd) {
    // The same run as in the table, stated as the property that matters.
    run("35 655 /I:50");
    std::vector<uint32_t> tones = reported_tones();
    EXPECT_EQ(std::count(tones.begin(), tones.end(), 65500u), 0);
    EXPECT_EQ(std::count(tones.begin(), tones.end(), 3500u), 1);
}

TEST_F(Sweep, NegativeCountRunsUntilEsc) {
    // The first key test is the drain's, then one after each step: Esc arriving at the 40th
    // is read after the 39th step.
    test_platform::type_key_after(27, 40);
    EXPECT_EQ(run("35 36 /C:-1"), 0);
    EXPECT_EQ(holds(), 39);
    std::vector<int> expected = {35};
    for (int i = 0; i < 39; ++i) expected.push_back(i % 2 == 0 ? 36 : 35);
    EXPECT_EQ(reported_tones(), in_hundredths(expected));
    EXPECT_EQ(test_platform::keys_left(), 0u);
    EXPECT_EQ(test_platform::port_61() & 3, 0);
    const std::string& out = test_platform::output();
    EXPECT_EQ(out.substr(out.size() - 25), "\n" + CLEAR);
}

TEST_F(Sweep, EscDuringAHoldEndsTheRunAfterTheNextStep) {
    // Typed during the third hold: the step that ends it still moves on to 38 and reports it.
    std::string last = report(3800);
    test_platform::reset();
    test_platform::type_key_after(27, 4);
    EXPECT_EQ(run("35 45"), 0);
    EXPECT_EQ(holds(), 3);
    EXPECT_EQ(reported_tones(), in_hundredths({35, 36, 37, 38}));
    const std::string& out = test_platform::output();
    EXPECT_EQ(out.substr(out.size() - last.size() - 24), last + CLEAR);
    EXPECT_EQ(test_platform::port_61() & 3, 0);
    EXPECT_EQ(test_platform::port_output_positions().back(), out.size() - 24);
}

TEST_F(Sweep, EscDuringTheLastHoldIsLeftUnreadWhenTheCountEndsTheRun) {
    // 35 36 /C:1: the second step is the turn that uses up the count.
    test_platform::type_key_after(27, 3);
    EXPECT_EQ(run("35 36 /C:1"), 0);
    EXPECT_EQ(holds(), 2);
    EXPECT_EQ(reported_tones(), in_hundredths({35, 36}));
    EXPECT_EQ(test_platform::keys_left(), 1u);
    const std::string& out = test_platform::output();
    EXPECT_EQ(out.substr(out.size() - 25), "\n" + CLEAR);
    EXPECT_EQ(test_platform::port_61() & 3, 0);
}

TEST_F(Sweep, KeyDuringAHoldActsOnTheToneTheStepChose) {
    // Q typed during the second hold: the step first moves to 37, then Q makes it 137, which
    // sounds for one full hold; the sweep then goes on from its own position, 37.
    test_platform::type_key_after('Q', 3);
    test_platform::type_key_after(27, 6);
    EXPECT_EQ(run("35 45"), 0);
    std::vector<uint32_t> tones = in_hundredths({35, 36, 37, 137, 38, 39});
    EXPECT_EQ(reported_tones(), tones);
    EXPECT_EQ(test_platform::channel2_loads(), divisors(tones));
    EXPECT_EQ(holds(), 4);
}

TEST_F(Sweep, AKeyOutsideTheTableDuringAHoldRestartsTheStepsTone) {
    test_platform::type_key_after(' ', 3);
    test_platform::type_key_after(27, 6);
    EXPECT_EQ(run("35 45"), 0);
    EXPECT_EQ(reported_tones(), in_hundredths({35, 36, 37, 37, 38, 39}));
    EXPECT_EQ(holds(), 4);
}

TEST_F(Sweep, EachHoldLastsTheSetSeconds) {
    // A clock moving one hundredth per reading: each hold of 3 s takes its start reading and
    // 301 more.
    settings = parse("35 36 /C:1 /S:3");
    EXPECT_EQ(run_tone_loop(settings), 0);
    EXPECT_EQ(test_platform::clock_readings(), 2 * 302);
}

TEST_F(Sweep, AStepReprogramsTheSpeakerBeforeItsReport) {
    std::vector<std::string> lines;
    for (uint16_t tone : {3500, 3600, 3700, 3800}) lines.push_back(report(tone));
    test_platform::reset();
    EXPECT_EQ(run("35 38 /C:1"), 0);
    const std::string& out = test_platform::output();
    ASSERT_EQ(out, CLEAR + lines[0] + lines[1] + lines[2] + lines[3] + CLEAR);

    const std::vector<PortAccess>& log = test_platform::port_log();
    const std::vector<size_t>& at = test_platform::port_output_positions();
    // Where each report line begins in the output.
    std::vector<size_t> line_start = {CLEAR.size()};
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        line_start.push_back(line_start[i] + lines[i].size());

    // The loop's own start: report, then load and gate opened (5 accesses).
    // Each step: gate closed, load, gate opened (7 accesses), all before its report.
    std::vector<PortAccess> step_accesses = {
        {false, 0x61, 0x33}, {true, 0x61, 0x30},  {true, 0x43, 0xB6}, {true, 0x42, 0},
        {true, 0x42, 0},     {false, 0x61, 0x30}, {true, 0x61, 0x33}};
    ASSERT_EQ(log.size(), 5 + 3 * 7 + 2u);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(at[i], line_start[0] + lines[0].size()) << i;
    for (size_t step = 1; step <= 3; ++step) {
        uint16_t divisor = (uint16_t)freq_to_divisor((uint16_t)(3500 + 100 * step));
        step_accesses[3].value = (uint8_t)(divisor & 0xFF);
        step_accesses[4].value = (uint8_t)(divisor >> 8);
        for (size_t k = 0; k < 7; ++k) {
            size_t i = 5 + (step - 1) * 7 + k;
            EXPECT_EQ(log[i], step_accesses[k]) << "step " << step << " access " << k;
            EXPECT_EQ(at[i], line_start[step]) << "step " << step << " access " << k;
        }
    }
    // The last step ends the run: the gate closed, then the newlines; no tone is loaded.
    EXPECT_EQ(log[26], (PortAccess{false, 0x61, 0x33}));
    EXPECT_EQ(log[27], (PortAccess{true, 0x61, 0x30}));
    EXPECT_EQ(at[27], out.size() - 24);
}

TEST_F(Sweep, StepOnItsOwnMovesFromPositionNotCurrent) {
    // A retuned `current` does not shift the sweep.
    settings = parse("35 45");
    ToneLoopState state = initial_tone_loop_state(settings);
    state.current = 13700;
    state.position = 3700;
    test_platform::set_clock_step(settings.hold + 1);
    EXPECT_EQ(sweep_step(state, settings), SweepGoesOn);
    EXPECT_EQ(state.current, 3800);
    EXPECT_EQ(state.position, 3800);
    EXPECT_EQ(state.cnt, 10);
    EXPECT_TRUE(state.up);
}

struct TurnCase {
    const char* line;
    int32_t position;
    bool up;
    int16_t cnt;
    SweepResult result;
    uint16_t current;
    bool up_after;
    int16_t cnt_after;
};

void PrintTo(const TurnCase& c, std::ostream* out) {
    *out << c.line << " from " << c.position << (c.up ? " up" : " down") << " cnt " << c.cnt;
}

class SweepTurn : public testing::TestWithParam<TurnCase> {
protected:
    void SetUp() override { test_platform::reset(); }
};

TEST_P(SweepTurn, OneStep) {
    const TurnCase& c = GetParam();
    RunSettings settings = parse(c.line);
    ToneLoopState state = initial_tone_loop_state(settings);
    state.position = c.position;
    state.up = c.up;
    state.cnt = c.cnt;
    test_platform::set_clock_step(settings.hold + 1);
    EXPECT_EQ(sweep_step(state, settings), c.result);
    if (c.result == SweepGoesOn) {
        EXPECT_EQ(state.current, c.current);
        EXPECT_EQ(state.position, (int32_t)c.current);
        EXPECT_EQ(test_platform::channel2_divisor(), (uint16_t)freq_to_divisor(c.current));
    } else {
        EXPECT_TRUE(test_platform::channel2_loads().empty());
        EXPECT_EQ(test_platform::output(), CLEAR);
    }
    EXPECT_EQ(state.up, c.up_after);
    EXPECT_EQ(state.cnt, c.cnt_after);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SweepTurn,
    testing::Values(
        TurnCase{"35 45", 4400, true, 10, SweepGoesOn, 4500, true, 10},
        TurnCase{"35 45", 4500, true, 10, SweepGoesOn, 4400, false, 9},   // top turn
        TurnCase{"35 45", 3500, false, 9, SweepGoesOn, 3600, true, 8},    // bottom turn
        TurnCase{"35 45", 3600, false, 9, SweepGoesOn, 3500, false, 9},   // lands on the end
        TurnCase{"35 45", 4500, true, 1, SweepEnded, 0, false, 0},        // the count used up
        TurnCase{"35 45", 4000, true, 0, SweepEnded, 0, true, 0},         // /C:0: any move
        TurnCase{"35 45", 4500, true, -1, SweepGoesOn, 4400, false, -1},  // never counted
        TurnCase{"35 45", 3500, false, -7, SweepGoesOn, 3600, true, -7},
        TurnCase{"35 135 /I:50", 3500, false, 5, SweepGoesOn, 8500, true, 4},  // 35 - 50 < 0
        TurnCase{"35 655 /I:100", 65500, true, 5, SweepGoesOn, 55500, false, 4},
        TurnCase{"35 655 /I:100", 3500, false, 5, SweepGoesOn, 13500, true, 4}));

}  // namespace
