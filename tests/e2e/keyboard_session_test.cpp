// A user at a terminal: the pages, a retuned tone, Esc, and the terminal as it was.
#include <gtest/gtest.h>

#include "wavor_session.h"

namespace e2e {
namespace {

TEST(KeyboardSession, RetunesAtEachKeyAndRestoresTheTerminal) {
    auto run = WavorSession::in_terminal({"440"});
    ASSERT_TRUE(pass_start_pages(*run)) << run->output();
    const char* keys[] = {"q", "w", " "};
    for (const char* key : keys) {
        ASSERT_TRUE(run->wait_for("Frequency requested=")) << run->output();
        ASSERT_TRUE(run->wait_for("\n")) << run->output();
        EXPECT_FALSE(run->terminal_as_at_start())
            << "the terminal should be raw while the tone sounds";
        run->send(key);
    }
    ASSERT_TRUE(run->wait_for("Frequency requested=")) << run->output();
    ASSERT_TRUE(run->wait_for("\n")) << run->output();
    run->send("\x1b");
    EXPECT_EQ(run->wait_exit(), ExitStatus::code(0));
    EXPECT_EQ(report_lines(run->output()),
              (std::vector<std::string>{
                  "Frequency requested= 440 Hz,  Frequency calculated= 440.12 Hz",
                  "Frequency requested= 540 Hz,  Frequency calculated= 540.14 Hz",
                  "Frequency requested= 550 Hz,  Frequency calculated= 550.1 Hz",
                  "Frequency requested= 550 Hz,  Frequency calculated= 550.1 Hz",
              }));
    // Esc scrolls the screen clear: 24 newlines after the last report. Then the last word on
    // standard error: how many tones, how long, the last one.
    const std::string& out = run->output();
    size_t cleared = out.find("550.1 Hz\n" + std::string(24, '\n') + "wavor: 4 tones, ");
    ASSERT_NE(cleared, std::string::npos) << out;
    EXPECT_TRUE(out.ends_with(" of tone; the last 550 Hz (produced 550.106039 Hz)\n")) << out;
    EXPECT_EQ(out.find('\n', cleared + 33), out.size() - 1) << out;
    EXPECT_TRUE(run->terminal_as_at_start())
        << describe_settings(run->settings_now())
        << "\nat start: " << describe_settings(run->settings_at_start());
}

// Keys the terminal sends as escape sequences reach the tone loop as extended keys: PgDn
// (0, 81) acts as Q, PgUp (0, 73) and Up (0, 72) as nothing in the table.
struct SequenceCase {
    const char* name;
    const char* bytes;
    const char* report;
};

class TerminalSequences : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(TerminalSequences, ActAsTheirScanCode) {
    auto run = WavorSession::in_terminal({"440"});
    ASSERT_TRUE(pass_start_pages(*run)) << run->output();
    ASSERT_TRUE(run->wait_for("440.12 Hz\n")) << run->output();
    run->send(GetParam().bytes);
    ASSERT_TRUE(run->wait_for(GetParam().report)) << run->output();
    run->send("\x1b");
    EXPECT_EQ(run->wait_exit(), ExitStatus::code(0));
    EXPECT_EQ(report_lines(run->output()).size(), 2u) << run->output();
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TerminalSequences,
    ::testing::Values(SequenceCase{"PageDownCsi", "\x1b[6~", "requested= 540 Hz"},
                      SequenceCase{"InsertCsi", "\x1b[2~", "requested= 440.1 Hz"},
                      SequenceCase{"UpSs3", "\x1bOA", "requested= 440 Hz"},
                      SequenceCase{"F1Ss3", "\x1bOP", "requested= 440 Hz"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyboardSession, KeysTypedAheadAreKeptForTheNextPages) {
    auto run = WavorSession::in_terminal({"440"});
    ASSERT_TRUE(run->wait_for("Press ANY key")) << run->output();
    // "x" for the title; Down is 0 (the disclaimer) then 80 (the question: not "y", so no
    // instructions); "n" for the summary; the space is drained by the tone loop.
    run->send("x\x1b[Bn ");
    ASSERT_TRUE(run->wait_for("440.12 Hz\n")) << run->output();
    EXPECT_EQ(report_lines(run->output()).size(), 1u);
    run->send("\x1b");
    EXPECT_EQ(run->wait_exit(), ExitStatus::code(0));
}

TEST(KeyboardSession, CtrlCAtAPageDoesNothing) {
    auto run = WavorSession::in_terminal({"440"});
    ASSERT_TRUE(run->wait_for("Press ANY key")) << run->output();
    size_t shown = run->output().size();
    run->send("\x03");
    run->pause(300ms);
    EXPECT_TRUE(run->running());
    EXPECT_EQ(run->output().size(), shown)
        << "Ctrl-C showed something: " << run->output().substr(shown);
    // The page still waits for its key, and takes the next one.
    run->send(" ");
    EXPECT_TRUE(run->wait_for("Press ANY key")) << run->output();
    run->send("\x1b");
    EXPECT_EQ(run->wait_exit(), ExitStatus::code(0));
    EXPECT_TRUE(run->terminal_as_at_start());
}

TEST(KeyboardSession, CtrlCWhileTheToneSoundsDoesNothing) {
    auto run = WavorSession::in_terminal({"440"});
    ASSERT_TRUE(pass_start_pages(*run)) << run->output();
    ASSERT_TRUE(run->wait_for("440.12 Hz\n")) << run->output();
    run->send("\x03");
    run->pause(300ms);
    EXPECT_TRUE(run->running());
    EXPECT_EQ(report_lines(run->output()).size(), 1u) << run->output();
    run->send("\x1b");
    EXPECT_EQ(run->wait_exit(), ExitStatus::code(0));
}

}  // namespace
}  // namespace e2e
