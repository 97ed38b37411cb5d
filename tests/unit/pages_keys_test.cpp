// What the pages do with the keys read at their prompts.
#include <gtest/gtest.h>

#include "core_run.h"
#include "pages/pages.h"
#include "pages_screen.h"
#include "test_platform.h"

namespace {

typedef uint16_t (*PageCall)(void);

// The usage prompt is the start of this one, with one dot instead of three, so whole writes must
// be compared to tell them apart.
const std::string CONTINUE_PROMPT = "\n\nPress ANY key to continue...";
const std::string USAGE_PROMPT = "\n\nPress ANY key to continue.";
// Queued behind the keys a page should take. Reading it back afterwards shows that the page took
// no key too many.
const char LEFT_WAITING = 'z';

// Every key was asked for right after a prompt had been written, and nothing was written
// after the last key read.
void expect_prompt_before_every_key_read(const std::string& prompt, bool written_after_last) {
    const std::vector<std::string>& writes = test_platform::console_writes();
    // Each entry is the number of writes made before that key read, so entry - 1 is the index of
    // the last one: an entry of 3 checks writes[2]. The prompt must therefore go out as a single
    // write.
    for (size_t before : test_platform::writes_before_key_reads()) {
        // With no write before the key, before - 1 would wrap round to a huge index.
        ASSERT_GT(before, 0u);
        EXPECT_EQ(writes[before - 1], prompt);
    }
    if (!written_after_last) {
        // Equal counts mean the last key read came after the last write. back() needs at least one
        // key read.
        EXPECT_EQ(test_platform::writes_before_key_reads().back(), writes.size());
    }
}

// ---- Title, disclaimer and description return the key as read ------------------------------

struct SinglePage {
    const char* name;
    PageCall call;
};

const SinglePage SINGLE_PAGES[] = {
    {"title", show_title_page}, {"disclaimer", show_disclaimer_page}, {"about", show_about_page}};
// 255 would come back as 65535 if the key were widened as a signed char, and 0 is what an extended
// key gives first.
const uint8_t KEYS[] = {27, 0, 13, ' ', 'y', 'N', 255};

class SinglePageKey : public testing::TestWithParam<std::tuple<SinglePage, uint8_t>> {};

TEST_P(SinglePageKey, ReturnsTheKeyUnchangedAndWritesNothingAfterIt) {
    auto [page, key] = GetParam();
    test_platform::reset();
    test_platform::type_keys(keys({key, (uint8_t)LEFT_WAITING}));
    EXPECT_EQ(page.call(), key);
    EXPECT_EQ(test_platform::writes_before_key_reads().size(), 1u);
    expect_prompt_before_every_key_read(CONTINUE_PROMPT, false);
    EXPECT_EQ(key_read(), LEFT_WAITING);
}

INSTANTIATE_TEST_SUITE_P(Pages, SinglePageKey,
                         testing::Combine(testing::ValuesIn(SINGLE_PAGES), testing::ValuesIn(KEYS)),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // key appears as its number, as in title_key_27.
                             return std::string(std::get<0>(info.param).name) + "_key_" +
                                    std::to_string(std::get<1>(info.param));
                         });

// ---- Research pages --------------------------------------------------------------------------

std::string research_title(int page) {
    return "Brain frequency research findings (page " + std::to_string(page) + ")";
}

class ResearchEscape : public testing::TestWithParam<int> {};

TEST_P(ResearchEscape, EndsAtOnceAtThatPage) {
    int page = GetParam();
    test_platform::reset();
    // Spaces close the pages before the chosen one: page 3 gets two spaces, then Esc. The
    // std::string comes first so that each + appends; a literal plus a char would be pointer
    // arithmetic.
    test_platform::type_keys(std::string(page - 1, ' ') + "\x1b" + LEFT_WAITING);
    EXPECT_EQ(show_research_pages(), 27);
    EXPECT_EQ(test_platform::writes_before_key_reads().size(), (size_t)page);
    expect_prompt_before_every_key_read(CONTINUE_PROMPT, false);
    EXPECT_EQ(test_platform::count_in_output(research_title(page)), 1u);
    // Page 4 is the last, so there is no later title to look for.
    if (page < 4) {
        EXPECT_EQ(test_platform::count_in_output(research_title(page + 1)), 0u);
    }
    EXPECT_TRUE(test_platform::output().ends_with(CONTINUE_PROMPT));
    EXPECT_EQ(key_read(), LEFT_WAITING);
}

INSTANTIATE_TEST_SUITE_P(Pages, ResearchEscape, testing::Values(1, 2, 3, 4));

TEST(ResearchPages, AnyOtherKeyMovesOnAndTheFourthKeyIsReturned) {
    test_platform::reset();
    // Carriage return, 0 and space close pages 1 to 3, and the q typed at page 4 is the result.
    test_platform::type_keys(keys({13, 0, ' ', 'q', (uint8_t)LEFT_WAITING}));
    EXPECT_EQ(show_research_pages(), 'q');
    EXPECT_EQ(test_platform::writes_before_key_reads().size(), 4u);
    expect_prompt_before_every_key_read(CONTINUE_PROMPT, false);
    for (int page = 1; page <= 4; ++page) {
        EXPECT_EQ(test_platform::count_in_output(research_title(page)), 1u) << page;
    }
    EXPECT_EQ(key_read(), LEFT_WAITING);
}

TEST(ResearchPages, ExtendedKeyClosesOnePageAndItsCodeAnswersTheNext) {
    test_platform::reset();
    // An extended key whose code is 27: the 0 closes page 1, the 27 is Esc at page 2.
    test_platform::type_keys(keys({0, 27, (uint8_t)LEFT_WAITING}));
    EXPECT_EQ(show_research_pages(), 27);
    EXPECT_EQ(test_platform::count_in_output(research_title(2)), 1u);
    EXPECT_EQ(test_platform::count_in_output(research_title(3)), 0u);
    EXPECT_EQ(key_read(), LEFT_WAITING);
}

TEST(ResearchPages, EveryCallStartsAgainAtPageOne) {
    test_platform::reset();
    // Esc ends the first call at page 1 and the four spaces take the second through all pages, so
    // title 1 is written twice and title 4 once.
    test_platform::type_keys("\x1b    ");
    EXPECT_EQ(show_research_pages(), 27);
    EXPECT_EQ(show_research_pages(), ' ');
    EXPECT_EQ(test_platform::count_in_output(research_title(1)), 2u);
    EXPECT_EQ(test_platform::count_in_output(research_title(4)), 1u);
}

// ---- Usage help ----------------------------------------------------------------------------

class UsageEscape : public testing::TestWithParam<int> {};

TEST_P(UsageEscape, ReturnsEscAtOnceAndWritesNoFurtherScreen) {
    int prompt = GetParam();
    test_platform::reset();
    test_platform::type_keys(std::string(prompt - 1, ' ') + "\x1b" + LEFT_WAITING);
    EXPECT_EQ(show_usage_help(), 27);
    EXPECT_EQ(test_platform::writes_before_key_reads().size(), (size_t)prompt);
    expect_prompt_before_every_key_read(USAGE_PROMPT, false);
    EXPECT_TRUE(test_platform::output().ends_with(USAGE_PROMPT));
    // The screens of the timed form are marked PAGE 1 to 3 and come second to fourth.
    if (prompt > 1) {
        EXPECT_EQ(test_platform::count_in_output("PAGE " + std::to_string(prompt - 1)), 1u);
    }
    // At prompt 3, for example, PAGE 2 has been written once and PAGE 3 not at all.
    EXPECT_EQ(test_platform::count_in_output("PAGE " + std::to_string(prompt)), 0u);
    EXPECT_EQ(key_read(), LEFT_WAITING);
}

// Four screens but three prompts: the last screen returns without waiting for a key.
INSTANTIATE_TEST_SUITE_P(Pages, UsageEscape, testing::Values(1, 2, 3));

TEST(UsageHelp, ReadToTheEndReturnsZeroWithoutAFourthKey) {
    test_platform::reset();
    test_platform::type_keys(keys({13, 0, ' ', (uint8_t)LEFT_WAITING}));
    EXPECT_EQ(show_usage_help(), 0);
    EXPECT_EQ(test_platform::writes_before_key_reads().size(), 3u);
    // True because the last screen is written after the third key, so writes do follow the final
    // read.
    expect_prompt_before_every_key_read(USAGE_PROMPT, true);
    EXPECT_TRUE(test_platform::output().ends_with("\nGOOD LUCK, and happy wavor.\n"));
    EXPECT_EQ(key_read(), LEFT_WAITING);
}

TEST(UsageHelp, ExtendedKeyWithEscCodeEndsItAtTheNextPrompt) {
    test_platform::reset();
    // The 0 closes the first screen and the 27 is read as Esc at the second prompt, where PAGE 1
    // is showing.
    test_platform::type_keys(keys({0, 27}));
    EXPECT_EQ(show_usage_help(), 27);
    EXPECT_EQ(test_platform::count_in_output("PAGE 1"), 1u);
    EXPECT_EQ(test_platform::count_in_output("PAGE 2"), 0u);
    // No spare key is queued here, so this shows that a third was never asked for.
    EXPECT_FALSE(test_platform::keys_ran_out());
}

TEST(UsageHelp, EveryCallWritesTheSameScreens) {
    test_platform::reset();
    test_platform::type_keys("   ");
    show_usage_help();
    // Copied before the reset, so that the second call's output can be compared with it on its
    // own.
    std::string first = test_platform::output();
    test_platform::reset();
    test_platform::type_keys("   ");
    show_usage_help();
    EXPECT_EQ(test_platform::output(), first);
}

}  // namespace
