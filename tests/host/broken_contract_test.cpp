// A host piece whose precondition is broken stops the run with the contract's reason, where
// it would otherwise read an empty queue or divide by zero.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "playback/audio_timeline.h"
#include "recording/recording_writer.h"
#include "broken_call.h"
#include "seam/key_decoder.h"
#include "seam/timer_tick.h"

namespace {

// GoogleTest runs suites whose names end in DeathTest ahead of the rest, so keep that ending if
// the class is renamed.
class HostBrokenContractDeathTest : public testing::TestWithParam<BrokenCall> {
protected:
    // The threadsafe style runs the test binary afresh for the dying child instead of only
    // forking, so threads already running here cannot upset it. It has to be set before
    // EXPECT_DEATH.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_P(HostBrokenContractDeathTest, StopsWithTheReason) {
    // The call runs in a child process, so its end does not stop the other cases. Dying is not
    // enough: the child's error output must also match the report built from the case.
    EXPECT_DEATH(GetParam().call(), broken_contract_report(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(
    Host, HostBrokenContractDeathTest,
    testing::Values(BrokenCall{"key_taken_when_none_is_there", [] { KeyDecoder().take_key(); },
                               "key_decoder.cpp", "a key is taken only once has_key"},
                    BrokenCall{"key_looked_at_when_none_is_there", [] { KeyDecoder().peek_key(); },
                               "key_decoder.cpp", "a key is looked at only once has_key"},
                    BrokenCall{"timeline_at_rate_0", [] { AudioTimeline timeline(0); },
                               "audio_timeline.cpp", "division by the rate"},
                    BrokenCall{"recording_queue_of_0",
                               [] {
                                   std::string error;
                                   // The last argument, 0, is the broken precondition. Returning
                                   // with a message in error would leave the child alive and fail
                                   // the case.
                                   RecordingWriter().open("never.wav", 48000, error, 0);
                               },
                               "recording_writer.cpp", "wrap around its size"},
                    BrokenCall{"tick_without_a_handler", [] { timer_tick_start(nullptr); },
                               "timer_tick.cpp", "calls on_tick at every tick"}),
    [](const testing::TestParamInfo<BrokenCall>& info) { return info.param.name; });

}  // namespace
