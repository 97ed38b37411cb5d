// The kernel's table kept in the tree (pc/band_limited_kernel_table.cpp) is exactly what its
// program (tools/make_kernel_table.cpp) makes from the constants of today.
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

// Runs the table program as a child process, has it write into a fresh temporary folder, and
// compares the result byte for byte with the table in the source tree. The child must have exited
// with status 0 before its output is read, since until then the file may be missing or half
// written. The child gets this process's own environment through environ.
extern char** environ;

namespace {

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The first line (from 1) where the two texts differ.
int first_different_line(const std::string& a, const std::string& b) {
    size_t n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
    return 1 + static_cast<int>(std::count(a.begin(), a.begin() + n, '\n'));
}

TEST(KernelTableSource, IsWhatItsProgramMakes) {
    char pattern[] = "/tmp/wavor-kernel-table-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string folder = pattern, made = folder + "/band_limited_kernel_table.cpp";
    const char* words[] = {WAVOR_MAKE_KERNEL_TABLE, made.c_str(), nullptr};
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, words[0], nullptr, nullptr, const_cast<char**>(words), environ), 0)
        << "cannot start " << words[0];
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << words[0] << " failed (status " << status << ")";

    std::string kept = contents(WAVOR_SOURCE_DIR "/pc/band_limited_kernel_table.cpp");
    std::string wanted = contents(made);
    // A file that cannot be opened reads as empty, so two missing files would otherwise compare
    // equal and pass.
    ASSERT_FALSE(wanted.empty());
    EXPECT_TRUE(kept == wanted)
        << "pc/band_limited_kernel_table.cpp differs from what tools/make_kernel_table.cpp makes "
        << "at line " << first_different_line(kept, wanted)
        << ": make it again with `cmake --build build --target kernel_table_source`";
    std::filesystem::remove_all(folder);
}

}  // namespace
