// The pages as a terminal shows them: heights, blank lines, widths, columns and the pieces
// each block is written in. What the pages say is theirs; these are the rules of their layout.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include "console/console.h"
#include "core_run.h"
#include "pages/pages.h"
#include "pages_screen.h"
#include "test_platform.h"

using pages_screen::is_blank;
using pages_screen::joined;
using pages_screen::render;

namespace {

typedef uint16_t (*PageCall)(void);
typedef std::vector<std::string> Writes;

// Every screen one call writes, with a key that is not Esc at each prompt.
std::vector<Writes> screens_of(PageCall call) {
    test_platform::reset();
    test_platform::type_keys("        ");
    call();
    return pages_screen::screens_written();
}

Writes screen_of(PageCall call, size_t index) {
    std::vector<Writes> screens = screens_of(call);
    return index < screens.size() ? screens[index] : Writes{};
}

const char CONTINUE_PROMPT[] = "\n\nPress ANY key to continue...";
const char USAGE_PROMPT[] = "\n\nPress ANY key to continue.";

// A block of consecutive pieces and the number of text lines they write.
struct Block {
    int pieces;
    int text_lines;
};

struct ScreenLayout {
    const char* name;
    PageCall call;
    size_t index;             // which screen of the call
    size_t leading_newlines;  // the first write: a run of newlines
    bool lines_lead_with_newline;
    const char* prompt;  // null: the screen ends on a text line and its newline
    // Rows from the first text line to the prompt (or closing) line: '#' text, '.' blank.
    const char* shape;
    size_t height;
    // The pieces after the newline run, prompt excluded; empty: their split is free.
    std::vector<Block> blocks;
};

std::vector<Block> repeat(Block block, int times) { return std::vector<Block>(times, block); }

std::vector<Block> operator+(std::vector<Block> a, const std::vector<Block>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const ScreenLayout LAYOUTS[] = {
    {"title", show_title_page, 0, 12, true, CONTINUE_PROMPT,
     "########"
     ".####"
     ".###"
     ".##"
     ".#",
     22, repeat({1, 1}, 8) + std::vector<Block>{{7, 4}, {5, 3}, {2, 2}}},
    {"disclaimer",
     show_disclaimer_page,
     0,
     24,
     true,
     CONTINUE_PROMPT,
     "#"
     ".###"
     ".#####"
     ".."
     "#"
     "#"
     "..."
     "#",
     19,
     {{1, 1}, {6, 3}, {9, 5}, {1, 0}, {1, 0}, {2, 1}, {2, 1}, {1, 0}}},
    {"description",
     show_about_page,
     0,
     24,
     true,
     CONTINUE_PROMPT,
     "#####"
     ".####"
     ".##"
     ".####"
     ".#"
     ".#"
     ".#",
     24,
     {{9, 5}, {7, 4}, {4, 2}, {8, 4}, {1, 1}, {1, 1}}},
    {"research 1",
     show_research_pages,
     0,
     24,
     true,
     CONTINUE_PROMPT,
     "#."
     "###"
     "####"
     "####"
     "#####"
     "#####"
     ".#",
     25,
     {}},
    {"research 2",
     show_research_pages,
     1,
     24,
     true,
     CONTINUE_PROMPT,
     "#."
     "###"
     "."
     "##"
     "##"
     "##"
     ".#",
     14,
     {}},
    {"research 3",
     show_research_pages,
     2,
     24,
     true,
     CONTINUE_PROMPT,
     "#."
     "##"
     "####"
     "#"
     "#"
     "#"
     "##"
     "##"
     "#"
     ".#",
     18,
     {}},
    {"research 4",
     show_research_pages,
     3,
     24,
     true,
     CONTINUE_PROMPT,
     "#."
     "##"
     "."
     "#########"
     "##"
     ".#",
     18,
     {}},
    {"usage 1",
     show_usage_help,
     0,
     18,
     false,
     USAGE_PROMPT,
     "#.."
     "##."
     "##.."
     "#."
     "##.."
     "##."
     "##"
     "..#",
     24,
     {{2, 1}, {1, 1}, {1, 1}, {3, 2}, {1, 0}, {1, 1}, {4, 2}, {1, 1}, {1, 1}, {4, 2}}},
    {"usage 2",
     show_usage_help,
     1,
     18,
     false,
     USAGE_PROMPT,
     "##."
     "#"
     "#"
     "#####."
     "#####."
     "##."
     "#"
     ".#",
     23,
     {{2, 1}, {1, 1}, {2, 1}, {2, 1}, {9, 5}, {8, 5}, {3, 2}, {1, 0}, {2, 1}}},
    {"usage 3",
     show_usage_help,
     2,
     18,
     false,
     USAGE_PROMPT,
     "##."
     "####."
     "###."
     "###."
     "#"
     "..#",
     20,
     {{2, 1}, {1, 1}, {8, 4}, {6, 3}, {6, 3}, {1, 1}}},
    {"usage 4", show_usage_help, 3, 18, false, nullptr,
     "##."
     "###."
     "###########"
     ".#",
     20, std::vector<Block>{{2, 1}, {1, 1}, {6, 3}} + repeat({1, 1}, 11) + repeat({1, 1}, 1)},
};

void PrintTo(const ScreenLayout& layout, std::ostream* out) { *out << layout.name; }

class PageLayout : public testing::TestWithParam<ScreenLayout> {
protected:
    void SetUp() override {
        screen = screen_of(GetParam().call, GetParam().index);
        ASSERT_FALSE(screen.empty()) << "screen not written";
        rows = render(joined(screen));
    }
    Writes screen;
    std::vector<std::string> rows;
};

std::string describe(const std::vector<std::string>& rows) {
    std::ostringstream out;
    for (size_t i = 0; i < rows.size(); ++i) out << i << "|" << rows[i] << "|\n";
    return out.str();
}

TEST_P(PageLayout, StartsWithItsNewlineRun) {
    const ScreenLayout& layout = GetParam();
    EXPECT_EQ(screen.front(), std::string(layout.leading_newlines, '\n'));
    ASSERT_GT(screen.size(), 1u);
    // The first text line follows the run directly, or one newline later where every line
    // begins with its own newline.
    EXPECT_EQ(screen[1][0] == '\n', layout.lines_lead_with_newline);
    size_t first_text_row = layout.leading_newlines + (layout.lines_lead_with_newline ? 1 : 0);
    ASSERT_LT(first_text_row, rows.size());
    for (size_t i = 0; i < first_text_row; ++i) EXPECT_EQ(rows[i], "") << i;
    EXPECT_FALSE(is_blank(rows[first_text_row])) << describe(rows);
}

TEST_P(PageLayout, HasItsHeightAndBlankLines) {
    const ScreenLayout& layout = GetParam();
    size_t first = layout.leading_newlines + (layout.lines_lead_with_newline ? 1 : 0);
    size_t last = rows.size() - 1;
    if (layout.prompt == nullptr) {
        // Ends with its closing line's newline: the cursor stands on an empty row.
        EXPECT_EQ(rows.back(), "");
        --last;
    } else {
        EXPECT_EQ(screen.back(), layout.prompt);
    }
    std::string shape;
    for (size_t i = first; i <= last && first < rows.size(); ++i) {
        shape += is_blank(rows[i]) ? '.' : '#';
    }
    EXPECT_EQ(shape.size(), layout.height) << describe(rows);
    EXPECT_EQ(shape, layout.shape) << describe(rows);
}

TEST_P(PageLayout, NoLineIsWiderThan79Columns) {
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_LE(rows[i].size(), 79u) << rows[i];
}

TEST_P(PageLayout, WritesEachBlockInItsPieces) {
    const ScreenLayout& layout = GetParam();
    // A page whose split into pieces is free is one block: its pieces write its text lines,
    // every text row of its shape but the prompt's.
    std::vector<Block> blocks = layout.blocks;
    if (blocks.empty()) {
        const int prompt = layout.prompt == nullptr ? 0 : 1;
        const long text_rows = std::count(layout.shape, layout.shape + strlen(layout.shape), '#');
        blocks.push_back({int(screen.size()) - 1 - prompt, int(text_rows) - prompt});
    }
    size_t at = 1;  // after the newline run
    for (size_t b = 0; b < blocks.size(); ++b) {
        const Block& block = blocks[b];
        ASSERT_LE(at + block.pieces, screen.size()) << "block " << b;
        std::string text;
        for (int i = 0; i < block.pieces; ++i) text += screen[at + i];
        int text_lines = 0;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) text_lines += line.empty() ? 0 : 1;
        EXPECT_EQ(text_lines, block.text_lines) << "block " << b << ": " << text;
        at += block.pieces;
    }
    EXPECT_EQ(screen.size() - at, layout.prompt == nullptr ? 0u : 1u) << "pieces beyond the blocks";
}

TEST_P(PageLayout, NoPieceHoldsAPercentSign) {
    for (const std::string& piece : screen) EXPECT_EQ(piece.find('%'), std::string::npos) << piece;
}

INSTANTIATE_TEST_SUITE_P(Pages, PageLayout, testing::ValuesIn(LAYOUTS),
                         [](const testing::TestParamInfo<ScreenLayout>& info) {
                             std::string name = info.param.name;
                             for (char& c : name) c = c == ' ' ? '_' : c;
                             return name;
                         });

// ---- Column rules -------------------------------------------------------------------------

TEST(PageTexts, TheElevenExamplesAreNumberedInOrderAndInTheirColumns) {
    Writes screen = screen_of(show_usage_help, 3);
    // Newline run, synopsis, marker, captions, the six pieces of the paragraph, the examples.
    ASSERT_GE(screen.size(), 1u + 3 + 6 + 11);
    for (int number = 1; number <= 11; ++number) {
        const std::string& example = screen[9 + number];
        std::vector<std::string> rows = render(example);
        ASSERT_EQ(rows.size(), 2u) << example;  // one line and its newline
        const std::string& row = rows[0];
        // The number right-aligned in two columns from column 8, the command at column 16.
        EXPECT_EQ(row.substr(0, 11),
                  "        " + std::string(number < 10 ? " " : "") + std::to_string(number) + ")")
            << example;
        EXPECT_EQ(row.substr(11, 5), "     ") << example;
        size_t command = row.find("wavor ");
        ASSERT_NE(command, std::string::npos) << example;
        EXPECT_EQ(command, 16u) << example;
        // What the example shows a user to type, the program takes as it stands.
        test_platform::reset();
        EXPECT_TRUE(check_increment(parse(row.substr(command + 6)))) << example;
    }
}

TEST(PageTexts, TitleBannerLabelsAndValuesStandInTheirColumns) {
    Writes screen = screen_of(show_title_page, 0);
    ASSERT_GE(screen.size(), 9u);
    const char* const labels[] = {
        "Program:", "Version:", "Date:", "Author:", nullptr, nullptr, nullptr, nullptr};
    for (size_t line = 0; line < 8; ++line) {
        std::string row = render(screen[1 + line]).back();
        if (labels[line] != nullptr) {
            EXPECT_EQ(row.find(labels[line]), 8u) << row;
        }
        if (line == 6) {  // the rights label
            EXPECT_EQ(row.find_first_not_of(' '), 8u) << row;
        }
        // The value follows the blanks after the label (or the blanks standing in for one).
        size_t label_end = row[8] == ' ' ? 8 : row.find(' ', 8);
        EXPECT_EQ(row.find_first_not_of(' ', label_end), 24u) << row;
    }
    EXPECT_EQ(render(screen[2]).back().substr(24), WAVOR_VERSION);
}

TEST(PageTexts, UnderlineMarksEachWordOfTheAcceptanceLine) {
    std::vector<std::string> rows = render(joined(screen_of(show_disclaimer_page, 0)));
    size_t underline = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].rfind("---", 0) == 0) underline = i;
    }
    ASSERT_GT(underline, 0u);
    std::string expected;
    for (char c : rows[underline - 1]) expected += c == ' ' ? ' ' : '-';
    EXPECT_EQ(rows[underline], expected) << rows[underline - 1];
    EXPECT_EQ(rows[underline - 1].back(), '.');
}

TEST(PageTexts, RuleUnderTheTimedFormLeadInIsAsLongAsIt) {
    Writes screen = screen_of(show_usage_help, 1);
    ASSERT_GE(screen.size(), 8u);
    // Newline run, synopsis, marker, captions, then the lead-in and the rule, two pieces each.
    std::string lead_in = screen[4] + screen[5];
    std::string rule = screen[6] + screen[7];
    EXPECT_EQ(lead_in.size(), 72u) << lead_in;  // 71 characters and the newline
    EXPECT_NE(lead_in.find("HANDS OFF"), std::string::npos);
    EXPECT_EQ(rule, std::string(71, '-') + "\n");
}

TEST(PageTexts, UsageSynopsesAndCaptionsStandInTheirColumns) {
    std::vector<std::string> rows = render(joined(screen_of(show_usage_help, 0)));
    rows.erase(rows.begin(), rows.begin() + 18);
    // Rows: heading, two blanks, form 1 and its caption.
    EXPECT_EQ(rows[3].find("1)"), 0u) << rows[3];
    EXPECT_EQ(rows[3].find("wavor"), 8u) << rows[3];
    EXPECT_EQ(rows[4].find("Help"), rows[3].find("[/H]"));
    EXPECT_EQ(rows[4].find("Help"), 14u);
    EXPECT_EQ(rows[4].back(), ' ');

    std::vector<std::string> timed = render(joined(screen_of(show_usage_help, 1)));
    const std::string& synopsis = timed[18];
    const std::string& captions = timed[19];
    EXPECT_EQ(synopsis.find("begin"), 14u);
    EXPECT_EQ(captions.find("Hertz"), 14u);
    EXPECT_EQ(captions.find("How long"), synopsis.find("[/S:sec]"));
    size_t step_option = synopsis.find("[/I:inc]");
    EXPECT_GE(captions.find("Hertz", 28), step_option);
    EXPECT_LT(captions.find("Hertz", 28), step_option + 8);
    EXPECT_EQ(captions.find("Count"), synopsis.find("[/C:cnt]"));
    EXPECT_EQ(synopsis.find("PAGE 1"), 64u);
    EXPECT_EQ(captions.substr(captions.size() - 4), "    ");
}

TEST(PageTexts, ResearchTitleAndBandsStandInTheirColumns) {
    std::vector<std::string> rows = render(joined(screen_of(show_research_pages, 0)));
    rows.erase(rows.begin(), rows.begin() + 25);
    EXPECT_EQ(rows[0].find_first_not_of(' '), 16u);
    EXPECT_EQ(rows[0].substr(16), "Brain frequency research findings (page 1)");
    // Headers at column 0 with the range at 16; descriptions indented to 16.
    int headers = 0;
    for (size_t i = 2; i + 2 < rows.size(); ++i) {
        if (rows[i][0] != ' ') {
            ++headers;
            EXPECT_NE(rows[i][16], ' ') << rows[i];
            EXPECT_EQ(rows[i][15], ' ') << rows[i];
        } else {
            EXPECT_EQ(rows[i].find_first_not_of(' '), 16u) << rows[i];
        }
    }
    EXPECT_EQ(headers, 5);
}

// ---- The entries of research pages 2 to 4 ---------------------------------------------------

// An entry: the label cell, the frequency right-aligned in six columns from column 16, " Hz",
// and the claim at column 27; its continuation lines stand under the claim. A claim ends with
// a full stop, unless its sentence goes on in the next entry ("From ... to ..."); the last
// word of such a sentence may stand further right. The frequencies rise from entry to entry.
TEST(PageTexts, ResearchEntriesHaveTheirFormat) {
    std::vector<Writes> screens = screens_of(show_research_pages);
    ASSERT_EQ(screens.size(), 4u);
    double last_frequency = 0;
    int entries = 0;
    for (size_t page = 1; page < 4; ++page) {
        // After the newline run, the title and the blank line under it; the prompt is last.
        std::string text;
        for (size_t i = 3; i + 1 < screens[page].size(); ++i) text += screens[page][i];
        ASSERT_EQ(text[0], '\n');
        // Each line as written (tabs kept) and as shown.
        std::vector<std::string> raw;
        std::istringstream lines(text.substr(1));
        for (std::string line; std::getline(lines, line);) raw.push_back(line);
        std::vector<std::string> rows = render(text.substr(1));
        ASSERT_EQ(raw.size(), rows.size());
        const std::regex frequency_cell("^ *[0-9]+\\.[0-9]{2}$");
        bool sentence_goes_on = false;  // the entry before runs on into this one
        bool in_claim = false;          // a continuation line may follow
        for (size_t row = 0; row < rows.size(); ++row) {
            const std::string& line = rows[row];
            std::string where =
                "page " + std::to_string(page + 1) + " row " + std::to_string(row) + ": " + line;
            bool ends_claim = row + 1 == rows.size() || !raw[row + 1].starts_with("\t\t\t   ");
            if (raw[row].empty()) {
                EXPECT_FALSE(sentence_goes_on) << where;
                in_claim = false;
                continue;
            }
            if (raw[row].starts_with("\t\t\t   ")) {
                EXPECT_TRUE(in_claim) << where;
                EXPECT_EQ(line.find_first_not_of(' '), 27u) << where;
            } else {
                ++entries;
                ASSERT_GE(line.size(), 28u) << where;
                EXPECT_EQ(line[15], ' ') << where;  // the label ends before the frequency
                std::string cell = line.substr(16, 6);
                ASSERT_TRUE(std::regex_match(cell, frequency_cell)) << where;
                double frequency = std::stod(cell);
                EXPECT_GT(frequency, last_frequency) << where;
                last_frequency = frequency;
                EXPECT_EQ(line.substr(22, 5), " Hz  ") << where;
                size_t claim = line.find_first_not_of(' ', 27);
                if (sentence_goes_on) {
                    EXPECT_GE(claim, 27u) << where;
                } else {
                    EXPECT_EQ(claim, 27u) << where;
                }
                sentence_goes_on = line.substr(0, 16).find("From") != std::string::npos;
                in_claim = true;
            }
            if (ends_claim && !sentence_goes_on) {
                EXPECT_EQ(line.back(), '.') << where;
            }
        }
        EXPECT_FALSE(sentence_goes_on) << "page " << page + 1 << " ends inside a sentence";
    }
    EXPECT_GT(entries, 0);
}

}  // namespace
