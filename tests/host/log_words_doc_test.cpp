// The man page lists every event and every cause of a stop the log can give, and only those.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "base/run_end.h"
#include "record/tone_row.h"

namespace {

// The man page's lines after the first that holds `marker`.
std::vector<std::string> man_page_lines_after(const std::string& marker) {
    std::ifstream page(std::string(WAVOR_SOURCE_DIR) + "/man/wavor.1");
    std::vector<std::string> lines;
    bool found = false;
    for (std::string line; std::getline(page, line);) {
        if (found) lines.push_back(line);
        found = found || line.find(marker) != std::string::npos;
    }
    return lines;
}

// The words of the man page's list that follows "the stop with its cause": one a line, from
// ".BR esc ," to the line that closes the parenthesis.
std::set<std::string> documented_causes() {
    std::set<std::string> words;
    const std::regex entry("^\\.(?:RB|BR) \\(? ?([a-z_]+) ?(\\))?.*");
    for (const std::string& line : man_page_lines_after("the stop with its cause")) {
        std::smatch match;
        if (!std::regex_match(line, match, entry)) break;
        words.insert(match[1].str());
        if (match[2].matched) break;
    }
    return words;
}

// The events the man page gives under --log: each a bold word on a line of its own, from
// "one of these:" to the log's columns.
std::set<std::string> documented_events() {
    std::set<std::string> words;
    const std::regex entry("^\\.B ([a-z_]+)$");
    for (const std::string& line : man_page_lines_after("one of these:")) {
        if (line.find("Its columns:") != std::string::npos) break;
        std::smatch match;
        if (std::regex_match(line, match, entry)) words.insert(match[1].str());
    }
    return words;
}

TEST(RowEvents, ManPageListsEachAndNoOther) {
    std::set<std::string> program;
    for (RowEvent event : ROW_EVENTS) program.insert(event_text(event));
    std::set<std::string> documented = documented_events();
    EXPECT_FALSE(documented.empty()) << "the man page's list of events is not found";
    EXPECT_EQ(documented, program);
}

TEST(StopCauses, ManPageListsEachAndNoOther) {
    std::set<std::string> program;
    for (StopCause cause : STOP_CAUSES) program.insert(stop_cause_word(cause));
    std::set<std::string> documented = documented_causes();
    EXPECT_FALSE(documented.empty()) << "the man page's list of causes is not found";
    EXPECT_EQ(documented, program);
}

}  // namespace
