// The command line as a user meets it: the increment error, the host's own options.
#include <gtest/gtest.h>

#include "wavor_session.h"

namespace e2e {
namespace {

// One refused sweep: its arguments and the whole of standard output, blank lines at the start
// included.
struct IncrementErrorCase {
    std::vector<std::string> args;
    const char* message;
};

class IncrementError : public ::testing::TestWithParam<IncrementErrorCase> {};

TEST_P(IncrementError, PrintsTheMessageExactlyAndExitsWithOne) {
    // With /dev/null as standard input no key can ever arrive, so the message has to come without
    // one.
    auto run = WavorSession::with_input_file({GetParam().args}, "/dev/null");
    EXPECT_EQ(run->wait_exit(), ExitStatus::code(1));
    EXPECT_EQ(run->output(), GetParam().message);
    EXPECT_EQ(run->errors(), "");
}

// The second case gives its limits downwards. The message names them in rising order, 35 through
// 40, and the difference is 5, so an increment of 10 is too large.
INSTANTIATE_TEST_SUITE_P(
    Cases, IncrementError,
    ::testing::Values(
        IncrementErrorCase{{"35", "45", "/I:20"},
                           "\n\nThe increment of 20 Hertz is TOO large for the range of\n"
                           "35 Hertz through 45 Hertz. The difference is only 10 Hertz.\n"
                           "Try another increment please.\n"},
        IncrementErrorCase{{"40", "35", "/I:10"},
                           "\n\nThe increment of 10 Hertz is TOO large for the range of\n"
                           "35 Hertz through 40 Hertz. The difference is only 5 Hertz.\n"
                           "Try another increment please.\n"}));

// The terminal is looked at only after wait_exit, so what is compared is the state the program
// left behind.
TEST(IncrementErrorInTerminal, ShowsTheMessageAndLeavesTheTerminalAsItWas) {
    auto run = WavorSession::in_terminal({"35", "45", "/I:20"});
    EXPECT_EQ(run->wait_exit(), ExitStatus::code(1));
    EXPECT_NE(run->output().find("Try another increment please.\n"), std::string::npos)
        << run->output();
    EXPECT_TRUE(run->terminal_as_at_start());
}

// Only the beginnings of the two streams are given, so the text after them can change without
// touching these cases.
struct HostOptionCase {
    std::vector<std::string> args;
    ExitStatus status;
    const char* output_begins;
    const char* errors_begin;
};

// Each case has to finish with /dev/null as its input, so an option that went on to the question
// pages would show in the output or the exit code.
class HostOptions : public ::testing::TestWithParam<HostOptionCase> {};

TEST_P(HostOptions, AnswerWithoutRunningTheProgram) {
    auto run = WavorSession::with_input_file({GetParam().args}, "/dev/null");
    EXPECT_EQ(run->wait_exit(), GetParam().status);
    EXPECT_TRUE(run->output().starts_with(GetParam().output_begins)) << run->output();
    EXPECT_TRUE(run->errors().starts_with(GetParam().errors_begin)) << run->errors();
    // For exit code 2 a matching beginning is not enough: standard output must be empty, which
    // leaves the complaint on standard error alone.
    if (GetParam().status == ExitStatus::code(2)) {
        EXPECT_EQ(run->output(), "");
    }
}

// The cases with 440 in front show that an option is still acted on after a frequency. A known
// option given a value it does not take is refused with 2, just as an unknown one is.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostOptions,
    ::testing::Values(HostOptionCase{{"--version"}, ExitStatus::code(0), "wavor 0.1.0\n", ""},
                      HostOptionCase{{"--help"}, ExitStatus::code(0), "Usage: wavor", ""},
                      HostOptionCase{{"440", "-h"}, ExitStatus::code(0), "Usage: wavor", ""},
                      HostOptionCase{{"440", "--frobnicate"},
                                     ExitStatus::code(2),
                                     "",
                                     "wavor: unknown option '--frobnicate'"},
                      HostOptionCase{{"--version=3"},
                                     ExitStatus::code(2),
                                     "",
                                     "wavor: option '--version' takes no value"}));

}  // namespace
}  // namespace e2e
