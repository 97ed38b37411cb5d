#include "run/command_tail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> split(const std::string& tail) {
    char text[COMMAND_TAIL_ROOM + 1];
    const char* words[COMMAND_WORDS_ROOM];
    int count = split_command_tail(tail.data(), tail.size(), text, words, COMMAND_WORDS_ROOM);
    return std::vector<std::string>(words, words + count);
}

struct TailCase {
    std::string tail;
    std::vector<std::string> words;
};

class CommandTail : public testing::TestWithParam<TailCase> {};

TEST_P(CommandTail, SplitsIntoWords) { EXPECT_EQ(split(GetParam().tail), GetParam().words); }

INSTANTIATE_TEST_SUITE_P(
    Tails, CommandTail,
    testing::Values(TailCase{"", {}}, TailCase{" \t ", {}},
                    // DOS starts the tail with the blank after the program name.
                    TailCase{" 35 45 /S:3", {"35", "45", "/S:3"}},
                    TailCase{"\t440\t\t/h", {"440", "/h"}},
                    // The text ends at the carriage return, whatever the length says.
                    TailCase{" 35\r45", {"35"}}, TailCase{" \"35 45\" /C:2", {"35 45", "/C:2"}},
                    TailCase{" a\"b c\"d e", {"ab cd", "e"}}, TailCase{" \"\" x", {"", "x"}},
                    // An unclosed quote runs to the end of the text.
                    TailCase{" \"35 45", {"35 45"}},
                    // Other white space is part of a word.
                    TailCase{" 35\n45", {"35\n45"}}));

TEST(CommandTail, LongestTailFitsItsRoom) {
    std::string tail(127, 'x');
    for (size_t i = 1; i < tail.size(); i += 2) tail[i] = ' ';
    std::vector<std::string> words = split(tail);
    EXPECT_EQ(words.size(), 64u);
    for (const std::string& word : words) EXPECT_EQ(word, "x");
}

TEST(CommandTail, KeepsToTheWordRoom) {
    char text[8];
    const char* words[2];
    EXPECT_EQ(split_command_tail("a b c", 5, text, words, 2), 2);
    EXPECT_STREQ(words[0], "a");
    EXPECT_STREQ(words[1], "b");
}

}  // namespace
