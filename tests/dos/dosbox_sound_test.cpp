// What WAVOR.COM and the glide test program play on DOSBox's PC speaker, recorded through
// SDL's disk audio driver and measured from its zero crossings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dosbox_session.h"
#include "tone_segments.h"

namespace {

const double FRAMES_PER_SECOND = 44100;
const double TIMER_HZ = 1193180;
// DOSBox's disk pacing is loose: tones are measured over whole holds and allowed this much.
const double TOLERANCE = 0.005;

std::vector<ToneSegment> record(const std::vector<DosCommand>& commands,
                                std::vector<ProgramResult>* results) {
    std::string file = make_temporary_folder() + "/speaker.raw";
    *results = run_in_dosbox(commands, file);
    return tone_segments(read_left_channel(file), FRAMES_PER_SECOND);
}

// Segments that last at least `seconds`.
std::vector<ToneSegment> longer_than(const std::vector<ToneSegment>& segments, double seconds) {
    std::vector<ToneSegment> kept;
    for (const ToneSegment& s : segments) {
        if (s.seconds >= seconds) kept.push_back(s);
    }
    return kept;
}

std::string describe(const std::vector<ToneSegment>& segments) {
    std::string text;
    for (const ToneSegment& s : segments) {
        text += "  at " + std::to_string(s.start_seconds) + " s for " + std::to_string(s.seconds) +
                " s: " + std::to_string(s.hertz) + " Hz\n";
    }
    return text;
}

TEST(DosSpeaker, SweepHoldsEachToneAtItsDivisorsFrequency) {
    std::vector<ProgramResult> results;
    auto segments = record({{"WAVOR.COM", "35 36 /C:1", "  n "}}, &results);
    ASSERT_TRUE(results.at(0).returned);
    EXPECT_EQ(results.at(0).exit_code, 0);
    auto holds = longer_than(segments, 1.5);
    ASSERT_EQ(holds.size(), 2u) << describe(segments);
    // Divisors 119318000 / 3500 and / 3600, remainders dropped.
    EXPECT_NEAR(holds[0].hertz, TIMER_HZ / 34090, TOLERANCE * TIMER_HZ / 34090) << describe(holds);
    EXPECT_NEAR(holds[1].hertz, TIMER_HZ / 33143, TOLERANCE * TIMER_HZ / 33143) << describe(holds);
}

TEST(DosSpeaker, Plays440HzAtItsDivisorsFrequency) {
    std::vector<ProgramResult> results;
    auto segments = record({{"WAVOR.COM", "440 441 /C:1", "  n "}}, &results);
    ASSERT_TRUE(results.at(0).returned);
    auto holds = longer_than(segments, 1.5);
    ASSERT_GE(holds.size(), 1u) << describe(segments);
    EXPECT_NEAR(holds[0].hertz, TIMER_HZ / 2711, TOLERANCE * TIMER_HZ / 2711) << describe(holds);
}

TEST(DosGlide, RisesAnOctaveTickByTickAndLeavesDosWorking) {
    std::vector<ProgramResult> results;
    auto segments =
        record({{"GLIDE.COM", "", ""}, {"WAVOR.COM", "35 45 /I:20", ""}}, &results);

    ASSERT_TRUE(results.at(0).returned) << "GLIDE.COM did not come back to the DOS prompt";
    EXPECT_EQ(results.at(0).exit_code, 0) << results.at(0).output;
    // DOS still runs programs normally afterwards, with the old tick vector in place.
    ASSERT_TRUE(results.at(1).returned);
    EXPECT_EQ(results.at(1).exit_code, 1);
    EXPECT_EQ(results.at(1).output,
              "\n\nThe increment of 20 Hertz is TOO large for the range of\n"
              "35 Hertz through 45 Hertz. The difference is only 10 Hertz.\n"
              "Try another increment please.\n");

    // A4 (divisor 2711) held, then A5 (divisor 1355) held.
    auto holds = longer_than(segments, 0.5);
    ASSERT_EQ(holds.size(), 2u) << describe(segments);
    EXPECT_NEAR(holds[0].hertz, TIMER_HZ / 2711, TOLERANCE * TIMER_HZ / 2711) << describe(holds);
    EXPECT_NEAR(holds[1].hertz, TIMER_HZ / 1355, TOLERANCE * TIMER_HZ / 1355) << describe(holds);
    double glide_start = holds[0].start_seconds + holds[0].seconds;
    double glide_seconds = holds[1].start_seconds - glide_start;
    // Eleven loads, one per tick of 65536 / 1193180 s: about 0.6 s.
    EXPECT_GT(glide_seconds, 0.45) << describe(segments);
    EXPECT_LT(glide_seconds, 0.8) << describe(segments);
    // Between the two, every step is higher than the one before.
    double previous = holds[0].hertz;
    int steps = 0;
    for (const ToneSegment& s : segments) {
        if (s.start_seconds <= holds[0].start_seconds || s.start_seconds >= holds[1].start_seconds)
            continue;
        EXPECT_GT(s.hertz, previous) << describe(segments);
        previous = s.hertz;
        ++steps;
    }
    EXPECT_GE(steps, 5) << describe(segments);
}

}  // namespace
