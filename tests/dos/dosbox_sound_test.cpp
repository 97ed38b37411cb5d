// What WAVOR.COM and the glide test program play on DOSBox's PC speaker, recorded through
// SDL's disk audio driver and measured from its zero crossings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "dosbox_session.h"
#include "tone_segments.h"

namespace {

const double FRAMES_PER_SECOND = 44100;
const double TIMER_HZ = 1193180;
// DOSBox's disk pacing is loose, looser on a busy machine: tones are measured over whole holds
// and allowed this much (the next tone of any sweep here lies 2.8 % or more away).
const double TOLERANCE = 0.01;
// The glide program's two notes are only asked to be about right.
const double GLIDE_NOTE_TOLERANCE = 0.02;

std::vector<ToneSegment> record(const std::vector<DosCommand>& commands,
                                std::vector<ProgramResult>* results) {
    std::string file = make_temporary_folder() + "/speaker.raw";
    *results = run_in_dosbox(commands, file);
    return tone_segments(read_left_channel(file), FRAMES_PER_SECOND);
}

// The tone of a hold is the divisor's within the tolerance; the deviation is shown either way.
void expect_divisor_tone(const ToneSegment& hold, uint32_t divisor, double tolerance = TOLERANCE) {
    double expected = TIMER_HZ / divisor;
    double deviation = (hold.hertz - expected) / expected;
    std::printf("divisor %u: %.3f Hz measured over %.2f s, %.3f Hz expected (%+.3f %%)\n",
                (unsigned)divisor, hold.hertz, hold.seconds, expected, 100 * deviation);
    EXPECT_LT(std::fabs(deviation), tolerance) << "divisor " << divisor;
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
    // Divisors 119318000 / 3500 and / 3600, remainders dropped; each held 2 s, 35 Hz first.
    ToneSegment low = tone_near(segments, TIMER_HZ / 34090);
    ToneSegment high = tone_near(segments, TIMER_HZ / 33143);
    ASSERT_GT(low.seconds, 1.5) << describe(segments);
    ASSERT_GT(high.seconds, 1.5) << describe(segments);
    EXPECT_LT(low.start_seconds, high.start_seconds);
    expect_divisor_tone(low, 34090);
    expect_divisor_tone(high, 33143);
}

TEST(DosSpeaker, Plays440HzAtItsDivisorsFrequency) {
    std::vector<ProgramResult> results;
    auto segments = record({{"WAVOR.COM", "440 460 /I:20 /C:1", "  n "}}, &results);
    ASSERT_TRUE(results.at(0).returned);
    ToneSegment a4 = tone_near(segments, TIMER_HZ / 2711);
    ASSERT_GT(a4.seconds, 1.5) << describe(segments);
    expect_divisor_tone(a4, 2711);
}

TEST(DosGlide, RisesAnOctaveTickByTickAndLeavesDosWorking) {
    std::vector<ProgramResult> results;
    auto segments = record({{"GLIDE.COM", "", ""}, {"WAVOR.COM", "35 45 /I:20", ""}}, &results);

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
    ToneSegment a4 = tone_near(segments, TIMER_HZ / 2711);
    ToneSegment a5 = tone_near(segments, TIMER_HZ / 1355);
    ASSERT_GT(a4.seconds, 0.5) << describe(segments);
    ASSERT_GT(a5.seconds, 0.5) << describe(segments);
    expect_divisor_tone(a4, 2711, GLIDE_NOTE_TOLERANCE);
    expect_divisor_tone(a5, 1355, GLIDE_NOTE_TOLERANCE);
    double glide_start = a4.start_seconds + a4.seconds;
    double glide_seconds = a5.start_seconds - glide_start;
    // Eleven loads, one per tick of 65536 / 1193180 s: about 0.6 s. The tenth (divisor 1361)
    // is already within A5's window, nine ticks (0.49 s) after the first.
    std::printf("glide from A4 to A5 in %.3f s\n", glide_seconds);
    EXPECT_GT(glide_seconds, 0.4) << describe(segments);
    EXPECT_LT(glide_seconds, 0.8) << describe(segments);
    // Between the two the pitch only rises, in steps.
    double previous = a4.hertz;
    int rises = 0;
    for (const ToneSegment& s : segments) {
        if (s.start_seconds <= glide_start || s.start_seconds >= a5.start_seconds) continue;
        if (s.periods < 10) continue;  // a mixer glitch, not a step
        EXPECT_GT(s.hertz, previous * 0.99) << describe(segments);
        if (s.hertz > previous * 1.02) ++rises;
        previous = s.hertz;
    }
    EXPECT_GE(rises, 8) << describe(segments);
}

}  // namespace
