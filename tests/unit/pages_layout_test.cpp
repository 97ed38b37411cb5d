// The pages as a terminal shows them: heights, blank lines, widths, columns, the pieces each
// block is written in, and the texts that must stand exactly as they are.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "console/console.h"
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
    if (layout.blocks.empty()) return;  // how these lines are split into pieces is free
    size_t at = 1;                      // after the newline run
    for (size_t b = 0; b < layout.blocks.size(); ++b) {
        const Block& block = layout.blocks[b];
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

bool written(const Writes& screen, const std::string& piece) {
    for (const std::string& write : screen) {
        if (write == piece) return true;
    }
    return false;
}

// ---- Texts that stand exactly as they are ---------------------------------------------------

struct FixedPiece {
    PageCall call;
    size_t screen;
    const char* piece;
};

const FixedPiece FIXED_PIECES[] = {
    {show_title_page, 0, "\n\tProgram:\tWAVOR"},
    {show_title_page, 0, "\n\tVersion:\t" WAVOR_VERSION},
    {show_disclaimer_page, 0, "\nDisclaimer and Limitation of Liability:"},
    {show_disclaimer_page, 0, "\n--- -- ---- ------- ----------- -- ---------- -- "},
    {show_disclaimer_page, 0, "--- ----- -----------"},
    {show_disclaimer_page, 0, "\n"},
    {show_disclaimer_page, 0, "\n\n"},
    {show_about_page, 0, "\n\n\t\t\tThank you, and ENJOY!"},
    {show_about_page, 0, "\n\n\t\t\tThe wavor developers"},
    {show_research_pages, 0, "\n\t\tBrain frequency research findings (page 1)"},
    {show_research_pages, 1, "\n\t\tBrain frequency research findings (page 2)"},
    {show_research_pages, 2, "\n\t\tBrain frequency research findings (page 3)"},
    {show_research_pages, 3, "\n\t\tBrain frequency research findings (page 4)"},
    {show_research_pages, 0, "\nDelta:\t\t0.1 to 3 Hz."},
    {show_research_pages, 0, "\nTheta:\t\t3 to 7 Hz."},
    {show_research_pages, 0, "\nAlpha:\t\t7 to 13 Hz."},
    {show_research_pages, 0, "\nBeta:\t\t13 to 30 Hz."},
    {show_research_pages, 0, "\nHigh Beta:\t30 to 500 Hz."},
    {show_usage_help, 0, "There are four ways to start wavor. "},
    {show_usage_help, 0, "They are described bellow.\n\n\n"},
    {show_usage_help, 0, "1)\twavor [/H] \n"},
    {show_usage_help, 0, "\t      Help \n\n"},
    {show_usage_help, 0, "\n\n\n"},
    {show_usage_help, 0, "2)\twavor \n\n"},
    {show_usage_help, 0, "3)\twavor begin \n"},
    {show_usage_help, 0, "\t      Hertz \n\n"},
    {show_usage_help, 1, "4)\twavor begin  ending  [/S:sec]  [/I:inc]  [/C:cnt]"},
    {show_usage_help, 1, "\tPAGE 1\n"},
    {show_usage_help, 2, "\tPAGE 2\n"},
    {show_usage_help, 3, "\tPAGE 3\n"},
    {show_usage_help, 1, "\t      Hertz  Hertz   How long   Hertz    Count    \n\n"},
    {show_usage_help, 2, "\t      Hertz  Hertz   How long   Hertz    Count    \n\n"},
    {show_usage_help, 3, "\t      Hertz  Hertz   How long   Hertz    Count    \n\n"},
    {show_usage_help, 1, "<cnt>     Count range:        1 Time  to  1000 Times "},
    {show_usage_help, 1, "   Default: 10 Times.\n"},
    {show_usage_help, 1, "<sec>     Seconds range:      2 Secs  to   300 Secs  "},
    {show_usage_help, 1, "   Default:  2 Seconds.\n"},
    {show_usage_help, 1, "<inc>     Increment range:    1 Hz    to   100 Hz    "},
    {show_usage_help, 1, "   Default:  1 Hertz.\n"},
    {show_usage_help, 1, "<begin>   Hertz range:       35 Hz    to   655 Hz.\n"},
    {show_usage_help, 1, "<ending>  Hertz range:       35 Hz    to   655 Hz.\n\n"},
    {show_usage_help, 1, "\n\n"},
    {show_usage_help, 3, "\nGOOD LUCK, and happy wavor.\n"},
};

TEST(PageTexts, FixedPiecesAreWrittenAsTheyStand) {
    for (const FixedPiece& fixed : FIXED_PIECES) {
        EXPECT_TRUE(written(screen_of(fixed.call, fixed.screen), fixed.piece))
            << testing::PrintToString(std::string(fixed.piece));
    }
}

TEST(PageTexts, TheElevenExamplesFollowTheirParagraphInOrder) {
    const char* const examples[] = {
        "\t 1)\twavor 35 45\n",
        "\t 2)\twavor 45 35\n",
        "\t 3)\twavor 35 45 /S:3 /C:2 /I:1\n",
        "\t 4)\twavor 35 655 /I:10\n",
        "\t 5)\twavor 35 655 /C:1000 /S:300\n",
        "\t 6)\twavor 190 200 /S:10\n",
        "\t 7)\twavor 35 655 /C:2\n",
        "\t 8)\twavor 100 80 /I:5 /C:2\n",
        "\t 9)\twavor 365\n",
        "\t10)\twavor /H\n",
        "\t11)\twavor 100 200 /I:5 /C:2 /S:10\n",
    };
    Writes screen = screen_of(show_usage_help, 3);
    // Newline run, synopsis, marker, captions, the six pieces of the paragraph.
    ASSERT_EQ(screen.size(), 1u + 3 + 6 + 11 + 1);
    for (size_t i = 0; i < 11; ++i) EXPECT_EQ(screen[10 + i], examples[i]);
    for (const char* example : examples) {
        std::string row = render(example)[0];
        EXPECT_EQ(row.find(')'), 10u) << example;  // the number ends at column 10
        EXPECT_EQ(row.find("wavor"), 16u) << example;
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
    EXPECT_EQ(rows[3], "1)      wavor [/H] ");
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

struct Entry {
    const char* label;      // null: a blank line
    const char* frequency;  // as shown, right-aligned in six columns
    int continuation_lines;
};

const std::vector<Entry> ENTRIES[] = {
    {{"Delta\t\t", "  1.00", 2},
     {nullptr, nullptr, 0},
     {"Theta\t\t", "  3.50", 1},
     {"\t\t", "  5.50", 1},
     {"\t\t", "  6.30", 1}},
    {{"Alpha\t\t", "  7.00", 1},
     {"\t\t", "  7.50", 3},
     {"\t\t", "  7.83", 0},
     {"\t\t", "  8.00", 0},
     {"\t\t", "  8.30", 0},
     {"\t\t", "  9.00", 1},
     {"\t\t", " 10.50", 1},
     {"\t\t", " 12.00", 0}},
    {{"Beta\tFrom\t", " 13.00", 0},
     {"\tto\t", " 30.00", 0},
     {nullptr, nullptr, 0},
     {"High\t\t", " 35.00", 0},
     {"Beta\t\t", " 55.00", 0},
     {"\t\t", " 63.00", 0},
     {"\t\t", " 70.00", 0},
     {"\t\t", " 80.00", 0},
     {"\t\t", " 83.00", 0},
     {"\t\t", " 90.00", 0},
     {"\t\t", "105.00", 0},
     {"\t\t", "108.00", 0},
     {"\tFrom\t", "120.00", 0},
     {"\tto\t", "500.00", 0}},
};

TEST(PageTexts, ResearchEntriesHaveTheirFormat) {
    std::vector<Writes> screens = screens_of(show_research_pages);
    ASSERT_EQ(screens.size(), 4u);
    for (size_t page = 0; page < 3; ++page) {
        // After the newline run, the title and the blank line under it; the prompt is last.
        std::string text;
        for (size_t i = 3; i + 1 < screens[page + 1].size(); ++i) text += screens[page + 1][i];
        ASSERT_EQ(text[0], '\n');
        // Each line as written (tabs kept) and as shown.
        std::vector<std::string> raw;
        std::istringstream lines(text.substr(1));
        for (std::string line; std::getline(lines, line);) raw.push_back(line);
        std::vector<std::string> rows = render(text.substr(1));
        ASSERT_EQ(raw.size(), rows.size());
        size_t row = 0;
        for (const Entry& entry : ENTRIES[page]) {
            ASSERT_LT(row, rows.size()) << "page " << page + 2;
            if (entry.label == nullptr) {
                EXPECT_EQ(raw[row], "") << "page " << page + 2 << " row " << row;
                ++row;
                continue;
            }
            const std::string& line = rows[row];
            std::string cell = std::string(entry.label) + entry.frequency + " Hz";
            EXPECT_EQ(raw[row].substr(0, cell.size()), cell) << raw[row];
            EXPECT_EQ(line.substr(16, 6), entry.frequency) << line;
            bool last_word_alone = std::string(entry.frequency) == "500.00";
            size_t claim = last_word_alone ? 35 : 27;
            EXPECT_EQ(line.substr(22, claim - 22), " Hz" + std::string(claim - 25, ' ')) << line;
            EXPECT_NE(line[claim], ' ') << line;
            for (int c = 1; c <= entry.continuation_lines; ++c) {
                ASSERT_LT(row + c, rows.size());
                EXPECT_EQ(raw[row + c].substr(0, 6), "\t\t\t   ") << raw[row + c];
                EXPECT_EQ(rows[row + c].find_first_not_of(' '), 27u) << rows[row + c];
            }
            row += 1 + entry.continuation_lines;
            // A claim ends with a full stop, unless its sentence goes on in the "to" entry.
            bool sentence_goes_on = std::string(entry.label).find("From") != std::string::npos;
            if (!sentence_goes_on) {
                EXPECT_EQ(rows[row - 1].back(), '.') << rows[row - 1];
            }
        }
        EXPECT_EQ(row, rows.size()) << "page " << page + 2 << " has more lines";
    }
}

}  // namespace
