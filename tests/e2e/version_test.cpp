// --version as GNU programs print it, telling what the title page and the LICENSE file tell.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "wavor_session.h"

namespace e2e {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// The value of a title page line, after its label and the tabs that align it.
std::string title_value(const std::string& line) {
    return line.substr(line.find_first_not_of('\t', line.find_first_of('\t', 1)));
}

TEST(Version, NameCopyrightAndLicenceAsTheTitlePageAndLicenseFileSayThem) {
    auto version = WavorSession::with_input_file({{"--version"}}, "/dev/null");
    ASSERT_EQ(version->wait_exit(), ExitStatus::code(0));
    EXPECT_EQ(version->errors(), "");
    std::vector<std::string> said = lines_of(version->output());
    ASSERT_GE(said.size(), 3u) << version->output();

    // Esc at the title page ends the run with the page standing.
    auto title = WavorSession::with_pipe({{"440"}});
    title->send("\x1b");
    title->close_input();
    ASSERT_EQ(title->wait_exit(), ExitStatus::code(0));
    std::vector<std::string> page = lines_of(title->output());
    std::string version_value, years, rights;
    for (size_t i = 0; i + 1 < page.size(); ++i) {
        if (page[i].starts_with("\tVersion:")) version_value = title_value(page[i]);
        if (page[i].starts_with("\tCopyright:")) {
            years = title_value(page[i]);
            rights = title_value(page[i + 1]);
        }
    }
    ASSERT_FALSE(years.empty()) << title->output();
    ASSERT_TRUE(rights.ends_with(".")) << rights;
    std::string licence = rights.substr(0, rights.size() - 1);  // "Released under the MIT License"

    EXPECT_EQ(said[0], "wavor " + version_value);
    EXPECT_EQ(said[1], "Copyright (C) " + years + " the wavor developers");
    EXPECT_TRUE(said[2].starts_with(licence)) << said[2];
    EXPECT_NE(licence.find("MIT License"), std::string::npos) << licence;

    std::ifstream file(WAVOR_SOURCE_DIR "/LICENSE");
    std::stringstream text;
    text << file.rdbuf();
    std::vector<std::string> license = lines_of(text.str());
    ASSERT_GE(license.size(), 3u);
    EXPECT_EQ(license[0], "MIT License");
    EXPECT_EQ(license[2], "Copyright (c) " + years + " the wavor developers");
}

}  // namespace
}  // namespace e2e
