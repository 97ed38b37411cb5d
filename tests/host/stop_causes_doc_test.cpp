// The man page lists every cause of a stop the log can give, and only those.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "base/run_end.h"

namespace {

// The words of the man page's list that follows "the stop with its cause": one a line, from
// ".RB ( esc ," to the line that closes the parenthesis.
std::set<std::string> documented_causes() {
    std::ifstream page(std::string(WAVOR_SOURCE_DIR) + "/man/wavor.1");
    std::set<std::string> words;
    const std::regex entry("^\\.(?:RB|BR) \\(? ?([a-z_]+) ?(\\))?.*");
    bool in_list = false;
    for (std::string line; std::getline(page, line);) {
        if (!in_list) {
            in_list = line.find("the stop with its cause") != std::string::npos;
            continue;
        }
        std::smatch match;
        if (!std::regex_match(line, match, entry)) break;
        words.insert(match[1].str());
        if (match[2].matched) break;
    }
    return words;
}

TEST(StopCauses, ManPageListsEachAndNoOther) {
    std::set<std::string> program;
    for (StopCause cause : STOP_CAUSES) program.insert(stop_cause_word(cause));
    std::set<std::string> documented = documented_causes();
    EXPECT_FALSE(documented.empty()) << "the man page's list of causes is not found";
    EXPECT_EQ(documented, program);
}

}  // namespace
