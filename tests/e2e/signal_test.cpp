// Signals from outside: the run ends by the signal with the terminal as it was; Ctrl-Z
// stops it with the terminal restored and it goes on raw after it is continued.
#include <gtest/gtest.h>
#include <signal.h>

#include "wavor_session.h"

namespace e2e {
namespace {

enum Where { AtAPage, WhileTheToneSounds, DuringAHold };

struct SignalCase {
    const char* name;
    int signal_number;
    Where where;
};

class EndingSignals : public ::testing::TestWithParam<SignalCase> {};

TEST_P(EndingSignals, EndTheRunAndRestoreTheTerminal) {
    const SignalCase& c = GetParam();
    auto run =
        WavorSession::in_terminal(c.where == DuringAHold ? std::vector<std::string>{"35", "45"}
                                                         : std::vector<std::string>{"440"});
    if (c.where == AtAPage) {
        ASSERT_TRUE(run->wait_for("Press ANY key")) << run->output();
    } else {
        ASSERT_TRUE(pass_start_pages(*run)) << run->output();
        ASSERT_TRUE(run->wait_for("Frequency calculated=")) << run->output();
        run->pause(100ms);
    }
    EXPECT_FALSE(run->terminal_as_at_start());
    run->signal(c.signal_number);
    EXPECT_EQ(run->wait_exit(), ExitStatus::signal(c.signal_number));
    EXPECT_TRUE(run->terminal_as_at_start()) << describe_settings(run->settings_now());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EndingSignals,
    ::testing::Values(SignalCase{"TermAtAPage", SIGTERM, AtAPage},
                      SignalCase{"HangUpAtAPage", SIGHUP, AtAPage},
                      SignalCase{"TermWhileTheToneSounds", SIGTERM, WhileTheToneSounds},
                      SignalCase{"HangUpWhileTheToneSounds", SIGHUP, WhileTheToneSounds},
                      SignalCase{"TermDuringAHold", SIGTERM, DuringAHold}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Suspend, CtrlZStopsWithTheTerminalRestoredAndContinuesRaw) {
    auto run = WavorSession::in_terminal(Launch{{"440"}, {}, /*as_job=*/true});
    ASSERT_TRUE(pass_start_pages(*run)) << run->output();
    ASSERT_TRUE(run->wait_for("440.12 Hz\n")) << run->output();

    run->send("\x1a");  // Ctrl-Z
    for (int i = 0; i < 100 && run->process_state() != 'T'; ++i) run->pause(20ms);
    ASSERT_EQ(run->process_state(), 'T');
    EXPECT_TRUE(run->terminal_as_at_start()) << describe_settings(run->settings_now());

    run->signal(SIGCONT);
    for (int i = 0; i < 100 && run->terminal_as_at_start(); ++i) run->pause(20ms);
    EXPECT_FALSE(run->terminal_as_at_start()) << "raw again after the job is continued";

    // Still the same tone loop: a key retunes, Esc ends.
    run->send("q");
    ASSERT_TRUE(run->wait_for("540.14 Hz\n")) << run->output();
    run->send("\x1b");
    EXPECT_EQ(run->wait_exit(), ExitStatus::code(0));
    EXPECT_TRUE(run->terminal_as_at_start());
}

// "wavor 440 &" then "fg": the job stops when it first asks for raw input and, once in the
// foreground, gets it and runs as if started there.
TEST(Suspend, StartedInTheBackgroundRunsOnceBroughtToTheForeground) {
    Launch launch{{"440"}, {}, /*as_job=*/true};
    launch.from_background = true;
    auto run = WavorSession::in_terminal(launch);
    ASSERT_TRUE(pass_start_pages(*run)) << run->output();
    ASSERT_TRUE(run->wait_for("440.12 Hz\n")) << run->output();
    run->send("\x1b");
    EXPECT_EQ(run->wait_exit(), ExitStatus::code(0)) << run->output();
    EXPECT_TRUE(run->terminal_as_at_start());
}

TEST(HangUp, ClosingTheTerminalEndsTheRun) {
    auto run = WavorSession::in_terminal({"440"});
    ASSERT_TRUE(pass_start_pages(*run)) << run->output();
    ASSERT_TRUE(run->wait_for("440.12 Hz\n")) << run->output();
    run->hang_up();
    ExitStatus status = run->wait_exit();
    EXPECT_TRUE(status == ExitStatus::signal(SIGHUP) || status == ExitStatus::code(0)) << status;
}

}  // namespace
}  // namespace e2e
