// An automatic sweep in a terminal: it runs by itself and ends by itself.
#include <gtest/gtest.h>

#include "wavor_session.h"

namespace e2e {
namespace {

TEST(SweepSession, TwoTonesAHoldApartThenTheRunEndsByItself) {
    auto run = WavorSession::in_terminal({"35", "36", "/C:1"});
    ASSERT_TRUE(pass_start_pages(*run)) << run->output();
    ASSERT_TRUE(run->wait_for("Frequency requested= 35 Hz,  Frequency calculated= 35 Hz\n"))
        << run->output();
    auto first = std::chrono::steady_clock::now();
    ASSERT_TRUE(run->wait_for("Frequency requested= 36 Hz,  Frequency calculated= 36 Hz\n", 10s))
        << run->output();
    auto second = std::chrono::steady_clock::now();
    EXPECT_EQ(run->wait_exit(10s), ExitStatus::code(0));
    // A hold of 2 seconds lies between them (the bound is loose: the machine may be busy).
    EXPECT_GE(second - first, 1800ms);
    EXPECT_EQ(report_lines(run->output()).size(), 2u) << run->output();
    EXPECT_TRUE(run->terminal_as_at_start());
}

// Esc typed during a hold is seen right after that hold's step, although the terminal's bytes
// are read only then: the key test waits out the short escape-sequence wait instead of
// answering "no key" and sending the sweep into another whole hold.
TEST(SweepSession, EscDuringAHoldEndsTheRunAfterThatHoldsStep) {
    auto run = WavorSession::in_terminal({"35", "45"});
    ASSERT_TRUE(pass_start_pages(*run)) << run->output();
    ASSERT_TRUE(run->wait_for("Frequency requested= 35 Hz,  Frequency calculated= 35 Hz\n"))
        << run->output();
    run->pause(300ms);
    run->send("\x1b");
    EXPECT_EQ(run->wait_exit(10s), ExitStatus::code(0));
    auto lines = report_lines(run->output());
    ASSERT_EQ(lines.size(), 2u) << run->output();
    EXPECT_EQ(lines[1], "Frequency requested= 36 Hz,  Frequency calculated= 36 Hz");
    EXPECT_TRUE(run->terminal_as_at_start());
}

}  // namespace
}  // namespace e2e
