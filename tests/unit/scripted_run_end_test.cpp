// Whole runs on the scripted platform that end by the keyboard going idle: the Esc given then
// ends the run once, even where the tone loop reads every key typed ahead before acting.
#include <gtest/gtest.h>

#include <vector>

#include "run/run_program.h"
#include "sound/speaker.h"
#include "test_platform.h"

namespace {

struct IdleEndCase {
    const char* name;
    std::vector<const char*> words;
    long idle_tests;
};

class RunEndsWhenTheKeysRunOut : public testing::TestWithParam<IdleEndCase> {};

TEST_P(RunEndsWhenTheKeysRunOut, WithTheSpeakerSilent) {
    const IdleEndCase& c = GetParam();
    test_platform::reset();
    test_platform::type_keys("\r\rn\r");
    test_platform::set_idle_key_tests_before_esc(c.idle_tests);
    test_platform::set_clock_step(1000);
    EXPECT_EQ(run_program((int)c.words.size(), c.words.data()), 0);
    EXPECT_TRUE(test_platform::keys_ran_out());
    EXPECT_FALSE(test_platform::channel2_loads().empty()) << "the tone loop was reached";
    EXPECT_EQ(test_platform::port_61() & SPEAKER_BITS, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, RunEndsWhenTheKeysRunOut,
                         testing::Values(IdleEndCase{"KeyboardLoop", {"440"}, 3},
                                         IdleEndCase{"Sweep", {"35", "45"}, 3},
                                         IdleEndCase{"KeyboardLoopLongIdle", {"440"}, 1000}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
