// The tone's shape and level in the real binary's renders: a flat square symmetric about zero
// from its first half-cycle, with the peak --volume asks for and never beyond full scale.
#include <math.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio_measure.h"
#include "sound_run.h"

namespace sound_e2e {
namespace {

const double TIMER_HZ = 1193180.0;
const int RATE = 48000;

std::vector<float> render(const std::string& frequency, const std::string& seconds,
                          std::vector<std::string> more = {}) {
    ScratchFolder folder;
    std::string file = folder.path("tone.wav");
    std::vector<std::string> args = {"--render", "--output=" + file, "--duration=" + seconds};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back(frequency);
    SoundResult run = run_wavor({args});
    EXPECT_EQ(run.exit_code, 0) << run.errors;
    Recording recording = read_recording(file);
    EXPECT_TRUE(recording.opened);
    EXPECT_EQ(recording.sample_rate, RATE);
    return recording.samples;
}

float peak(const std::vector<float>& x, size_t from, size_t to) {
    float p = 0;
    for (size_t n = from; n < to && n < x.size(); ++n) p = std::max(p, std::fabs(x[n]));
    return p;
}

double db(double ratio) { return 20 * log10(ratio); }

struct ToneCase {
    const char* frequency;
    unsigned divisor;
};

class RenderedSquare : public testing::TestWithParam<ToneCase> {};

TEST_P(RenderedSquare, IsFlatSymmetricAndAtFullLevelFromItsFirstHalfCycle) {
    const ToneCase c = GetParam();
    std::vector<float> x = render(c.frequency, "3");
    ASSERT_EQ(x.size(), size_t(3 * RATE));
    const double period = c.divisor * RATE / TIMER_HZ;  // in samples

    // The recording starts where the tone does: before its first edge, digital zero.
    EXPECT_EQ(x[0], 0.0f);
    float steady = peak(x, RATE, x.size());
    EXPECT_NEAR(db(peak(x, 0, RATE / 5) / steady), 0.0, 0.1);
    EXPECT_NEAR(db(steady), -6.0, 0.05);

    // Edges are band-limited about their centres, which the zero crossings find.
    std::vector<float> negated(x.size());
    for (size_t n = 0; n < x.size(); ++n) negated[n] = -x[n];
    std::vector<double> rises = rising_crossings(x.data(), x.size(), 0.1);
    std::vector<double> falls = rising_crossings(negated.data(), x.size(), 0.1);
    ASSERT_GT(rises.size(), 10u);
    ASSERT_GT(falls.size(), 10u);

    // The level, from the middle of a high half; the low halves sit at exactly minus it.
    const double level = x[size_t(rises[1] + period / 4)];
    if (period / 2 * 0.2 > 24) {  // the middle 60 % lies clear of the edges' ripple
        for (size_t k = 0; k + 1 < rises.size(); ++k) {
            auto fall = std::upper_bound(falls.begin(), falls.end(), rises[k]);
            ASSERT_TRUE(fall != falls.end() && *fall < rises[k + 1]);
            auto check = [&](double from, double to, double want) {
                double margin = 0.2 * (to - from);
                for (size_t n = size_t(from + margin) + 1; n < to - margin; ++n)
                    ASSERT_NEAR(x[n], want, 1e-3 * level) << "sample " << n;
            };
            check(rises[k], *fall, level);
            check(*fall, rises[k + 1], -level);
        }
    }

    // The mean over whole periods, from the middle of a low half to the middle of one as many
    // periods later as come nearest a whole number of samples: 0 for an even divisor, level / N
    // for an odd one (its high half is a clock longer).
    size_t from = size_t(llround(rises[1] - period / 4));
    int best = 1;
    for (int m = 1; from + (m + 1) * period < x.size() - period; ++m) {
        double frac = fabs(m * period - llround(m * period));
        if (frac < fabs(best * period - llround(best * period))) best = m;
    }
    size_t length = size_t(llround(best * period));
    double sum = 0;
    for (size_t n = from; n < from + length; ++n) sum += x[n];
    double want = c.divisor % 2 ? level / c.divisor : 0.0;
    EXPECT_NEAR(sum / double(length), want, 1e-5) << best << " periods";
}

INSTANTIATE_TEST_SUITE_P(Tones, RenderedSquare,
                         testing::Values(ToneCase{"35", 34090}, ToneCase{"440", 2711},
                                         ToneCase{"500", 2386}),
                         [](const testing::TestParamInfo<ToneCase>& info) {
                             std::string name = info.param.frequency;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return "Hz" + name;
                         });

class RenderedVolume : public testing::TestWithParam<const char*> {};

TEST_P(RenderedVolume, PeaksAtTheLevelAskedAndNeverBeyondFullScale) {
    // In float, so that what is measured is the level and not 16-bit rounding at -60 dB.
    std::vector<float> x = render("440", "2", {std::string("--volume=") + GetParam(), "--bits=32"});
    ASSERT_EQ(x.size(), size_t(2 * RATE));
    EXPECT_NEAR(db(peak(x, 0, x.size())), atof(GetParam()), 0.05);
    EXPECT_LE(peak(x, 0, x.size()), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Levels, RenderedVolume,
                         testing::Values("-20", "-6", "-4.21", "-60", "-0.5e1"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& ch : name)
                                 if (!isalnum((unsigned char)ch)) ch = '_';
                             return "dB" + name;
                         });

}  // namespace
}  // namespace sound_e2e
