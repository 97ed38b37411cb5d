// A user at a terminal reading the pages: every page of the instructions on the way to the
// tone, and the usage help alone with /H.
#include <gtest/gtest.h>

#include "wavor_session.h"

namespace e2e {
namespace {

const char PAGE_PROMPT[] = "\n\nPress ANY key to continue...";
const char USAGE_PROMPT[] = "\n\nPress ANY key to continue.";

// Reads one screen as a user does: waits for its text and then its prompt, then presses a key.
void read_screen(WavorSession& run, const char* text, const char* prompt, const char* key) {
    ASSERT_TRUE(run.wait_for(text)) << "no " << text << " in:\n" << run.output();
    ASSERT_TRUE(run.wait_for(prompt)) << "no prompt after " << text << " in:\n" << run.output();
    run.send(key);
}

// The terminal shows no line wider than 79 columns (tab stops every 8).
void expect_no_wide_line(const std::string& output) {
    size_t column = 0;
    for (char c : output) {
        if (c == '\n') {
            column = 0;
        } else {
            column = c == '\t' ? (column / 8 + 1) * 8 : column + 1;
            ASSERT_LE(column, 79u) << output;
        }
    }
}

void read_usage_help(WavorSession& run) {
    ASSERT_NO_FATAL_FAILURE(read_screen(
        run, "There are four ways to start wavor. They are described bellow.", USAGE_PROMPT, " "));
    ASSERT_NO_FATAL_FAILURE(read_screen(run, "\tPAGE 1\n", USAGE_PROMPT, "\r"));
    ASSERT_NO_FATAL_FAILURE(read_screen(run, "\tPAGE 2\n", USAGE_PROMPT, "x"));
    ASSERT_TRUE(run.wait_for("\tPAGE 3\n")) << run.output();
    ASSERT_TRUE(run.wait_for("\t11)\twavor 100 200 /I:5 /C:2 /S:10\n")) << run.output();
    ASSERT_TRUE(run.wait_for("\nGOOD LUCK, and happy wavor.\n")) << run.output();
}

TEST(PagesSession, EveryInstructionPageThenTheKeyboardTone) {
    auto run = WavorSession::in_terminal(std::vector<std::string>{});
    ASSERT_NO_FATAL_FAILURE(read_screen(*run, "\tProgram:\tWAVOR", PAGE_PROMPT, " "));
    ASSERT_NO_FATAL_FAILURE(
        read_screen(*run, "Disclaimer and Limitation of Liability:", PAGE_PROMPT, " "));
    ASSERT_TRUE(run->wait_for("\nDo you want INSTRUCTIONS for this program (N,y)?"))
        << run->output();
    run->send("y");
    ASSERT_NO_FATAL_FAILURE(read_screen(*run, "\t\t\tThank you, and ENJOY!", PAGE_PROMPT, " "));
    ASSERT_NO_FATAL_FAILURE(read_usage_help(*run));
    ASSERT_TRUE(run->wait_for("\n\nPress ANY key continue.")) << run->output();
    run->send(" ");
    for (int page = 1; page <= 4; ++page) {
        std::string title =
            "\t\tBrain frequency research findings (page " + std::to_string(page) + ")";
        ASSERT_NO_FATAL_FAILURE(read_screen(*run, title.c_str(), PAGE_PROMPT, " "));
    }
    ASSERT_NO_FATAL_FAILURE(read_screen(*run, "This is the KEYBOARD layout.",
                                        "\n\nPress ANY key to begin program.", " "));
    ASSERT_TRUE(run->wait_for("Frequency requested= 35 Hz,  Frequency calculated= 35 Hz\n"))
        << run->output();
    run->send("\x1b");
    EXPECT_EQ(run->wait_exit(), ExitStatus::code(0));
    EXPECT_EQ(report_lines(run->output()).size(), 1u);
    expect_no_wide_line(run->output());
    EXPECT_TRUE(run->terminal_as_at_start()) << describe_settings(run->settings_now());
}

TEST(PagesSession, UsageHelpAloneReadToTheEndWaitsForOneMoreKey) {
    auto run = WavorSession::in_terminal({"/H"});
    ASSERT_NO_FATAL_FAILURE(read_usage_help(*run));
    ASSERT_TRUE(run->wait_for("\n\nPress ANY key to Exit program.")) << run->output();
    run->pause(300ms);
    EXPECT_TRUE(run->running()) << "the exit prompt did not wait for a key";
    run->send("q");
    EXPECT_EQ(run->wait_exit(), ExitStatus::code(0));
    // Nothing follows the prompt but the new line a terminal is given at the end of a run,
    // so the shell's prompt stands on a line of its own.
    std::string tail = run->output().substr(run->output().rfind("Press ANY key"));
    EXPECT_TRUE(tail == "Press ANY key to Exit program.\n" ||
                tail == "Press ANY key to Exit program.\r\n")
        << run->output();
    EXPECT_EQ(run->output().find("Program:"), std::string::npos);
    EXPECT_EQ(report_lines(run->output()).size(), 0u);
    expect_no_wide_line(run->output());
    EXPECT_TRUE(run->terminal_as_at_start()) << describe_settings(run->settings_now());
}

}  // namespace
}  // namespace e2e
