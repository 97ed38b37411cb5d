// Keys from a pipe or a file are keys typed ahead; where they run out, the run ends as an
// ordinary end, or goes on where it needs no key.
#include <gtest/gtest.h>

#include "wavor_session.h"

namespace e2e {
namespace {

TEST(InputEnd, EmptyInputEndsAtTheFirstPage) {
    auto run = WavorSession::with_input_file({{"440"}}, "/dev/null");
    EXPECT_EQ(run->wait_exit(2s), ExitStatus::code(0));
    EXPECT_NE(run->output().find("Press ANY key"), std::string::npos);
    EXPECT_EQ(report_lines(run->output()).size(), 0u);
}

TEST(InputEnd, KeysFromAPipeDriveTheToneAndAnEscAtTheEndIsEsc) {
    auto run = WavorSession::with_pipe({{"440"}});
    ASSERT_TRUE(pass_start_pages(*run)) << run->output();
    ASSERT_TRUE(run->wait_for("440.12 Hz\n")) << run->output();
    run->send("\x1b[6~");  // PgDn acts as Q
    ASSERT_TRUE(run->wait_for("540.14 Hz\n")) << run->output();
    run->send("\x1b");
    run->close_input();
    EXPECT_EQ(run->wait_exit(), ExitStatus::code(0));
    EXPECT_EQ(report_lines(run->output()).size(), 2u) << run->output();
    // Output is written as the program writes it: no carriage returns added.
    EXPECT_EQ(run->output().find('\r'), std::string::npos);
}

TEST(InputEnd, ASweepRunsToItsEndAfterTheKeysRunOut) {
    auto run = WavorSession::with_pipe({{"35", "36", "/C:1"}});
    run->send("  n ");
    run->close_input();
    EXPECT_EQ(run->wait_exit(10s), ExitStatus::code(0));
    EXPECT_EQ(
        report_lines(run->output()),
        (std::vector<std::string>{"Frequency requested= 35 Hz,  Frequency calculated= 35 Hz",
                                  "Frequency requested= 36 Hz,  Frequency calculated= 36 Hz"}));
}

TEST(InputEnd, AClosedOutputEndsTheRunCleanly) {
    auto run = WavorSession::with_pipe({{"440"}});
    ASSERT_TRUE(run->wait_for("Press ANY key")) << run->output();
    run->close_output();
    run->send(" ");  // the next page writes into the closed pipe
    EXPECT_EQ(run->wait_exit(), ExitStatus::code(0));
    EXPECT_EQ(run->errors(), "");
}

}  // namespace
}  // namespace e2e
