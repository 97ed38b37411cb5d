// The start-up sequence as run_program walks it: which page follows which key, where Esc ends
// the run, the help path, and that nothing sounds before the tone.
#include <gtest/gtest.h>

#include "console/console.h"
#include "core_run.h"
#include "run/run_program.h"
#include "test_platform.h"

namespace {

const std::string PAGE_PROMPT = "\n\nPress ANY key to continue...";
const std::string USAGE_PROMPT = "\n\nPress ANY key to continue.";
const std::string QUESTION = "\nDo you want INSTRUCTIONS for this program (N,y)?";
const std::string CONTINUE_PROMPT = "\n\nPress ANY key continue.";
const std::string SUMMARY_PROMPT = "\n\nPress ANY key to begin program.";
const std::string EXIT_PROMPT = "\n\nPress ANY key to Exit program.";
const std::string USAGE_END = "\nGOOD LUCK, and happy wavor.\n";
const std::string ESC = "\x1b";

// What each stop of the sequence shows, to tell which pages were reached.
const std::string TITLE = "\tProgram:\tWAVOR";
const std::string DISCLAIMER = "Disclaimer and Limitation of Liability:";
const std::string DESCRIPTION = "Thank you, and ENJOY!";
const std::string USAGE = "There are four ways to start wavor. ";
const std::string RESEARCH = "Brain frequency research findings (page ";
const std::string SUMMARY = "Press ANY key to begin program.";
const std::string REPORT = "Frequency requested= ";
const std::string KEYBOARD_LAYOUT = "This is the KEYBOARD layout.";

// Keys that walk the sequence: one per stop, none of them Esc.
const std::string TO_QUESTION = "  ";  // title, disclaimer
const std::string TO_INSTRUCTIONS = "  y";
const std::string THROUGH_USAGE = "   ";  // its three prompts
// Title, disclaimer, "y", description, usage help, continue prompt, research pages.
const std::string TO_SUMMARY = std::string("  ") + "y" + " " + "   " + " " + "    ";

bool contains(const std::string& text) { return test_platform::count_in_output(text) > 0; }

// No write to port 61h set the speaker bits: the gate stayed closed.
bool speaker_stayed_silent() {
    for (const test_platform::PortAccess& access : test_platform::port_log()) {
        if (access.write && access.port == 0x61 && (access.value & 0x03) != 0) return false;
    }
    return true;
}

int16_t run(const std::vector<const char*>& words, const std::string& typed) {
    test_platform::reset();
    test_platform::type_keys(typed);
    return run_program((int)words.size(), words.data());
}

// ---- Where Esc is pressed in the page sequence ---------------------------------------------

struct EscapeCase {
    const char* name;
    std::string typed;
    std::string output_ends_with;
    std::vector<std::string> shown;
    std::vector<std::string> not_shown;
};

std::string research_page(int page) { return RESEARCH + std::to_string(page) + ")"; }

// Keys after the question's "y": description, usage help, continue prompt.
const std::string TO_RESEARCH = TO_INSTRUCTIONS + " " + THROUGH_USAGE + " ";

// clang-format off
const EscapeCase ESCAPE_CASES[] = {
    {"title", ESC, PAGE_PROMPT, {TITLE}, {DISCLAIMER, QUESTION}},
    {"disclaimer", " " + ESC, PAGE_PROMPT, {TITLE, DISCLAIMER}, {QUESTION}},
    // At the question Esc means no: the summary follows, and Esc there ends the run.
    {"question", TO_QUESTION + ESC + ESC, SUMMARY_PROMPT, {QUESTION, KEYBOARD_LAYOUT},
     {DESCRIPTION, USAGE, RESEARCH}},
    {"question_no", TO_QUESTION + "N" + ESC, SUMMARY_PROMPT, {QUESTION}, {DESCRIPTION}},
    {"question_other_key", TO_QUESTION + "x" + ESC, SUMMARY_PROMPT, {QUESTION}, {DESCRIPTION}},
    {"question_yes_upper", TO_QUESTION + "Y" + ESC, PAGE_PROMPT, {DESCRIPTION}, {USAGE}},
    {"description", TO_INSTRUCTIONS + ESC, PAGE_PROMPT, {DESCRIPTION}, {USAGE, SUMMARY}},
    // The usage help scrolls the screen clear when it is left early.
    {"usage_1", TO_INSTRUCTIONS + " " + ESC, USAGE_PROMPT + CLEAR_24, {USAGE},
     {"PAGE 1", RESEARCH, SUMMARY}},
    {"usage_2", TO_INSTRUCTIONS + "  " + ESC, USAGE_PROMPT + CLEAR_24, {"PAGE 1"},
     {"PAGE 2", RESEARCH, SUMMARY}},
    {"usage_3", TO_INSTRUCTIONS + "   " + ESC, USAGE_PROMPT + CLEAR_24, {"PAGE 2"},
     {"PAGE 3", RESEARCH, SUMMARY}},
    {"continue", TO_INSTRUCTIONS + " " + THROUGH_USAGE + ESC, USAGE_END + CONTINUE_PROMPT,
     {"PAGE 3"}, {RESEARCH, SUMMARY}},
    {"research_1", TO_RESEARCH + ESC, PAGE_PROMPT, {research_page(1)},
     {research_page(2), SUMMARY}},
    {"research_2", TO_RESEARCH + " " + ESC, PAGE_PROMPT, {research_page(2)},
     {research_page(3), SUMMARY}},
    {"research_3", TO_RESEARCH + "  " + ESC, PAGE_PROMPT, {research_page(3)},
     {research_page(4), SUMMARY}},
    {"research_4", TO_RESEARCH + "   " + ESC, PAGE_PROMPT, {research_page(4)}, {SUMMARY}},
    {"summary", TO_SUMMARY + ESC, SUMMARY_PROMPT, {research_page(4), KEYBOARD_LAYOUT},
     {REPORT}},
};
// clang-format on

void PrintTo(const EscapeCase& c, std::ostream* out) { *out << c.name; }

class EscapeInPageSequence : public testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeInPageSequence, EndsTheRunThereSilentlyWithExitCodeZero) {
    const EscapeCase& c = GetParam();
    EXPECT_EQ(run({}, c.typed), 0);
    EXPECT_FALSE(test_platform::keys_ran_out()) << "the run asked for more keys";
    // Nothing follows the stop where Esc was pressed (but the usage help's CLEAR_24).
    const std::string& out = test_platform::output();
    EXPECT_TRUE(out.ends_with(c.output_ends_with))
        << testing::PrintToString(out.substr(out.size() - std::min<size_t>(120, out.size())));
    size_t writes_after_last_key = c.output_ends_with.ends_with(CLEAR_24) ? 1 : 0;
    EXPECT_EQ(test_platform::writes_before_key_reads().back(),
              test_platform::console_writes().size() - writes_after_last_key);
    for (const std::string& text : c.shown) EXPECT_TRUE(contains(text)) << text;
    for (const std::string& text : c.not_shown) EXPECT_FALSE(contains(text)) << text;
    EXPECT_TRUE(speaker_stayed_silent());
}

INSTANTIATE_TEST_SUITE_P(StartUp, EscapeInPageSequence, testing::ValuesIn(ESCAPE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PageSequence, EveryPageInOrderThenTheToneWithEachKeyReadRightAfterAPrompt) {
    test_platform::reset();
    test_platform::type_keys(TO_SUMMARY + " ");
    test_platform::type_key_after(27, 1000);
    EXPECT_EQ(run_program(0, nullptr), 0);
    EXPECT_FALSE(test_platform::keys_ran_out());
    const std::string& out = test_platform::output();
    // clang-format off
    std::vector<std::string> in_order = {
        TITLE, DISCLAIMER, QUESTION, DESCRIPTION, USAGE, "PAGE 1", "PAGE 2", "PAGE 3",
        CONTINUE_PROMPT, research_page(1), research_page(2), research_page(3), research_page(4),
        KEYBOARD_LAYOUT, SUMMARY_PROMPT,
        "Frequency requested= 35 Hz,  Frequency calculated= 35 Hz\n"};
    // clang-format on
    size_t at = 0;
    for (const std::string& text : in_order) {
        size_t found = out.find(text, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << text;
        at = found + text.size();
    }
    // Keys typed ahead answer each prompt as soon as it is written.
    const std::vector<std::string>& writes = test_platform::console_writes();
    const std::vector<size_t>& reads = test_platform::writes_before_key_reads();
    std::vector<std::string> prompts = {PAGE_PROMPT,   PAGE_PROMPT,  QUESTION,     PAGE_PROMPT,
                                        USAGE_PROMPT,  USAGE_PROMPT, USAGE_PROMPT, CONTINUE_PROMPT,
                                        PAGE_PROMPT,   PAGE_PROMPT,  PAGE_PROMPT,  PAGE_PROMPT,
                                        SUMMARY_PROMPT};
    ASSERT_GE(reads.size(), prompts.size());
    for (size_t i = 0; i < prompts.size(); ++i) EXPECT_EQ(writes[reads[i] - 1], prompts[i]) << i;
    EXPECT_FALSE(speaker_stayed_silent()) << "the tone never sounded";
}

// ---- Extended keys: two codes at one prompt ------------------------------------------------

struct ExtendedKeyCase {
    const char* name;
    std::string typed;
    std::string output_ends_with;
    std::vector<std::string> shown;
    std::vector<std::string> not_shown;
};

// clang-format off
const ExtendedKeyCase EXTENDED_KEY_CASES[] = {
    // The 0 closes the title; the code 27 is Esc at the disclaimer.
    {"title_then_esc", keys({0, 27}), PAGE_PROMPT, {DISCLAIMER}, {QUESTION}},
    // The 0 closes the disclaimer; the code answers the question.
    {"disclaimer_then_yes", keys({' ', 0, 'y', 27}), PAGE_PROMPT, {DESCRIPTION}, {USAGE}},
    {"disclaimer_then_esc_is_no", keys({' ', 0, 27, 27}), SUMMARY_PROMPT, {QUESTION},
     {DESCRIPTION}},
    // The 0 closes the usage help's last prompt; the code answers the caller's prompt.
    {"usage_then_esc_at_continue", TO_INSTRUCTIONS + "   " + keys({0, 27}),
     USAGE_END + CONTINUE_PROMPT, {"PAGE 3"}, {RESEARCH}},
    {"research_then_esc", TO_RESEARCH + keys({0, 27}), PAGE_PROMPT, {research_page(2)},
     {research_page(3)}},
};
// clang-format on

void PrintTo(const ExtendedKeyCase& c, std::ostream* out) { *out << c.name; }

class ExtendedKeyAtPrompt : public testing::TestWithParam<ExtendedKeyCase> {};

TEST_P(ExtendedKeyAtPrompt, ItsCodeAnswersTheNextPrompt) {
    const ExtendedKeyCase& c = GetParam();
    EXPECT_EQ(run({}, c.typed), 0);
    EXPECT_FALSE(test_platform::keys_ran_out());
    EXPECT_TRUE(test_platform::output().ends_with(c.output_ends_with));
    for (const std::string& text : c.shown) EXPECT_TRUE(contains(text)) << text;
    for (const std::string& text : c.not_shown) EXPECT_FALSE(contains(text)) << text;
    EXPECT_TRUE(speaker_stayed_silent());
}

INSTANTIATE_TEST_SUITE_P(StartUp, ExtendedKeyAtPrompt, testing::ValuesIn(EXTENDED_KEY_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PageSequence, ExtendedKeyAtTheSummaryStartsTheToneAndItsCodeIsDropped) {
    test_platform::reset();
    // "q" would raise the tone by 100 Hz if the loop took it.
    test_platform::type_keys(TO_QUESTION + "n" + keys({0, 'q'}));
    test_platform::type_key_after(27, 1000);
    EXPECT_EQ(run_program(0, nullptr), 0);
    EXPECT_EQ(test_platform::count_in_output(REPORT), 1u);
    EXPECT_TRUE(contains("Frequency requested= 35 Hz,"));
}

// ---- The help path ---------------------------------------------------------------------------

class HelpPath : public testing::TestWithParam<std::vector<const char*>> {};

TEST_P(HelpPath, EscAtTheFirstPromptScrollsClearAndEnds) {
    EXPECT_EQ(run(GetParam(), ESC + "z"), 0);
    EXPECT_TRUE(test_platform::output().ends_with(USAGE_PROMPT + CLEAR_24));
    EXPECT_EQ(test_platform::writes_before_key_reads().size(), 1u);
    EXPECT_TRUE(contains(USAGE));
    EXPECT_FALSE(contains(TITLE));
    EXPECT_TRUE(key_waiting());
    EXPECT_TRUE(speaker_stayed_silent());
}

TEST_P(HelpPath, ReadToTheEndAsksForOneMoreKey) {
    EXPECT_EQ(run(GetParam(), THROUGH_USAGE + "x" + "z"), 0);
    EXPECT_TRUE(test_platform::output().ends_with(USAGE_END + EXIT_PROMPT));
    EXPECT_EQ(test_platform::writes_before_key_reads().size(), 4u);
    EXPECT_EQ(test_platform::writes_before_key_reads().back(),
              test_platform::console_writes().size());
    EXPECT_FALSE(contains(TITLE));
    EXPECT_FALSE(contains(SUMMARY));
    EXPECT_EQ(key_read(), 'z');
    EXPECT_TRUE(speaker_stayed_silent());
}

TEST_P(HelpPath, EscAtTheExitPromptAlsoEndsWithExitCodeZero) {
    EXPECT_EQ(run(GetParam(), THROUGH_USAGE + ESC), 0);
    EXPECT_FALSE(test_platform::keys_ran_out());
    EXPECT_TRUE(test_platform::output().ends_with(EXIT_PROMPT));
}

INSTANTIATE_TEST_SUITE_P(
    StartUp, HelpPath,
    testing::Values(std::vector<const char*>{"/H"}, std::vector<const char*>{"/h"},
                    std::vector<const char*>{"/Hello"}, std::vector<const char*>{"35", "45", "/h"},
                    // The switch is looked for before any number is read: no increment error.
                    std::vector<const char*>{"35", "45", "/I:20", "/H"}));

// ---- Options before the frequencies --------------------------------------------------------

TEST(CommandLineOrder, OptionBeforeTheFrequencyIsNotAnOption) {
    EXPECT_EQ(run({"/S:5", "35"}, TO_QUESTION + "n" + ESC), 0);
    EXPECT_TRUE(contains("This program will start at a 35 Hz tone. By pressing "));
    EXPECT_TRUE(contains(KEYBOARD_LAYOUT));
    EXPECT_FALSE(contains("hold each tone"));
}

TEST(CommandLineOrder, OptionInTheSecondPlaceIsTheEndingFrequency) {
    EXPECT_EQ(run({"100", "/C:5"}, TO_QUESTION + "n" + ESC), 0);
    EXPECT_TRUE(contains("DOWN from 100 Hz to 35 Hz in 1 Hz increments."));
    EXPECT_TRUE(contains("direction 9 times."));
}

}  // namespace
