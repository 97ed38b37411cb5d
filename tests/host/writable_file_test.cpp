// Files of the run are opened without following a link at their name unless the checks met
// that link as the user's own: a link put there after the check is never written through.
#include "base/writable_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

std::string scratch_folder() {
    // mkdtemp writes the chosen name over the X's, so the pattern is a writable array; a failure
    // comes back as an empty string.
    char pattern[] = "/tmp/wavor-paths-XXXXXX";
    return mkdtemp(pattern) != nullptr ? pattern : "";
}

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(CheckedFile, ALinkPutThereAfterTheCheckIsNotFollowed) {
    std::string folder = scratch_folder();
    ASSERT_FALSE(folder.empty());
    std::string victim = folder + "/victim", log = folder + "/log.csv";
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // anything else opens it.
    std::ofstream(victim) << "not to be emptied";
    std::string error;
    // The check has to pass while nothing stands at the name; the link comes only afterwards.
    ASSERT_TRUE(file_can_be_written(log, error)) << error;
    ASSERT_EQ(symlink(victim.c_str(), log.c_str()), 0);
    // With O_TRUNC, following the link would empty the victim even without a write, which the
    // comparison of its contents below would show.
    int fd = open_checked_file(log, O_CREAT | O_TRUNC);
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(errno, ELOOP);
    if (fd >= 0) close(fd);
    EXPECT_EQ(contents(victim), "not to be emptied");
    std::filesystem::remove_all(folder);
}

TEST(CheckedFile, TheUsersOwnLinkIsFollowed) {
    std::string folder = scratch_folder();
    ASSERT_FALSE(folder.empty());
    std::string target = folder + "/target.csv", link = folder + "/link.csv";
    std::ofstream(target) << "old";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    std::string error;
    // Here the link exists before the check, which is the only difference in order from the test
    // above.
    ASSERT_TRUE(file_can_be_written(link, error)) << error;
    int fd = open_checked_file(link, O_CREAT | O_TRUNC);
    ASSERT_GE(fd, 0) << strerror(errno);
    EXPECT_EQ(write(fd, "new", 3), 3);
    close(fd);
    EXPECT_EQ(contents(target), "new");
    std::filesystem::remove_all(folder);
}

}  // namespace
