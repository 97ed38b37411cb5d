// A caller that breaks a precondition of the core stops the run with the contract's reason,
// rather than going on with a clamped or divided-by-zero result.
#include <gtest/gtest.h>

#include <functional>

#include "broken_call.h"
#include "console/console.h"
#include "console/number_text.h"
#include "core_run.h"
#include "pages/page_writer.h"
#include "run/run_summary.h"
#include "run/sweep.h"
#include "run/tone_loop.h"
#include "sound/speaker.h"
#include "test_platform.h"

namespace {

// The body for the page case below, which breaks the rule by its line count and not by its text.
const char* const ONE_PIECE[] = {"text"};

class BrokenContractDeathTest : public testing::TestWithParam<BrokenCall> {
protected:
    // In the "threadsafe" style the child runs the test binary anew up to the death statement, so
    // this set-up happens there too and the call starts from the same fresh platform.
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        test_platform::reset();
    }
};

// The call runs in the child process, so nothing it changes reaches this one. A call that returns
// fails the test, as does a death whose error output does not match.
TEST_P(BrokenContractDeathTest, StopsWithTheReason) {
    EXPECT_DEATH(GetParam().call(), broken_contract_report(GetParam()));
}

// Each case sits just past a limit where there is one: 1820 is 18.20 Hz, a hundredth below the
// lowest tone. The case names become test names, so they must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Core, BrokenContractDeathTest,
    testing::Values(
        BrokenCall{"page_scrolling_past_clear_24",
                   [] {
                       write_page_text(Page{25, ONE_PIECE, 1, nullptr});
                   },
                   "page_writer.cpp", "a page scrolls by at most the 24 newlines"},
        BrokenCall{"sweep_step_larger_than_its_span",
                   [] {
                       // "35 36 /I:2" is refused by check_increment before any tone.
                       RunSettings settings = parse("35 36 /I:2");
                       // parse() does not apply the increment check, so the bad pair gets this
                       // far: a step of 200 hundredths over a span of 100.
                       ToneLoopState state = initial_tone_loop_state(settings);
                       sweep_step(state, settings);
                   },
                   "sweep.cpp", "check_increment lets no sweep start"},
        BrokenCall{"frequency_of_0", [] { freq_to_divisor(0); }, "speaker.cpp",
                   "0 Hz has no divisor"},
        BrokenCall{"divisor_of_0", [] { divisor_to_freq(0); }, "speaker.cpp", "never gives 0"},
        BrokenCall{"tone_below_18_21_hz", [] { speaker_set_frequency(1820); }, "speaker.cpp",
                   "no tone goes below 18.21 Hz"},
        BrokenCall{"unknown_conversion", [] { console_print("%u", 1u); }, "console.cpp",
                   "use only %d, %ld, %s and %%"},
        BrokenCall{"report_value_past_9999_99",
                   [] {
                       char text[16];
                       // 1000000 hundredths is 10000.00, the first value after 9999.99.
                       format_hundredths_g(text, 1000000);
                   },
                   "number_text.cpp", "from 10000.00 on %g rounds"},
        BrokenCall{"sweep_step_of_0", [] { estimated_sweep_seconds(3500, 4500, 0, 200, 10); },
                   "run_summary.cpp", "every step at least 1 Hz"}),
    [](const testing::TestParamInfo<BrokenCall>& info) { return info.param.name; });

}  // namespace
