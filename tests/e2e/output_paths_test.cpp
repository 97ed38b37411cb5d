// Every file of a run is checked as the system sees it before the first page: a link that
// leads nowhere, a folder, a missing folder, a read-only file (for root too), or two options
// that name one file (a link, a hard link, another spelling) are refused with exit status 2,
// and every file already there is left byte for byte as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sound_run.h"

namespace sound_e2e {
namespace {

// A folder's files and what each holds (a link as "-> target").
std::map<std::string, std::string> snapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (entry.is_symlink()) {
            files[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            files[name] = bytes.str();
        } else {
            files[name] = "(not a file)";
        }
    }
    return files;
}

struct PathCase {
    const char* name;
    void (*prepare)(const ScratchFolder& folder);
    std::vector<std::string> options;  // "@" stands for the scratch folder
    const char* message;               // the refusal, "@" the folder
};

void keep_files(const ScratchFolder& f) {
    std::ofstream(f.path("old.csv")) << "a log to keep\n";
    std::ofstream(f.path("old.wav")) << "a recording to keep";
}

void with_links(const ScratchFolder& f) {
    keep_files(f);
    symlink("nowhere.wav", f.path("dangling.wav").c_str());
    symlink("nowhere.csv", f.path("dangling.csv").c_str());
    symlink("old.wav", f.path("to-old-wav.csv").c_str());
    link(f.path("old.wav").c_str(), f.path("hard-old-wav.csv").c_str());
    mkdir(f.path("folder.csv").c_str(), 0755);
    std::ofstream(f.path("read-only.csv")) << "kept by its owner\n";
    chmod(f.path("read-only.csv").c_str(), 0444);
}

void PrintTo(const PathCase& c, std::ostream* out) { *out << c.name; }

class OutputPath : public testing::TestWithParam<PathCase> {};

TEST_P(OutputPath, IsRefusedBeforeAnythingIsTouched) {
    const PathCase& c = GetParam();
    ScratchFolder folder;
    c.prepare(folder);
    auto placed = [&](std::string text) {
        for (size_t at; (at = text.find('@')) != std::string::npos;)
            text.replace(at, 1, folder.path(""));
        return text;
    };
    std::vector<std::string> args = {"--render", "--duration=0.2"};
    for (const std::string& option : c.options) args.push_back(placed(option));
    args.push_back("440");
    auto before = snapshot(folder.path(""));
    SoundResult run = run_wavor({args});
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exit_code, 2) << run.errors;
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, "wavor: " + placed(c.message) + "\n");
    EXPECT_EQ(snapshot(folder.path("")), before) << "a file was touched";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputPath,
    testing::Values(
        PathCase{"RecordingADanglingLink",
                 with_links,
                 {"--output=@dangling.wav", "--log=@old.csv"},
                 "cannot write @dangling.wav: it is a symbolic link to nowhere.wav, which does "
                 "not exist"},
        PathCase{"LogADanglingLink",
                 with_links,
                 {"--output=@old.wav", "--log=@dangling.csv"},
                 "cannot write @dangling.csv: it is a symbolic link to nowhere.csv, which does "
                 "not exist"},
        PathCase{"LogALinkToTheRecording",
                 with_links,
                 {"--output=@old.wav", "--log=@to-old-wav.csv"},
                 "--output and --log name the same file '@old.wav'"},
        PathCase{"LabelsAHardLinkToTheRecording",
                 with_links,
                 {"--output=@old.wav", "--labels=@hard-old-wav.csv"},
                 "--output and --labels name the same file '@old.wav'"},
        PathCase{"LogAndLabelsSpelledApart",
                 keep_files,
                 {"--output=@new.wav", "--log=@old.csv", "--labels=@.//old.csv"},
                 "--log and --labels name the same file '@old.csv'"},
        PathCase{"LogAFolder",
                 with_links,
                 {"--output=@old.wav", "--log=@folder.csv"},
                 "cannot write @folder.csv: it is a folder"},
        PathCase{"LogInAMissingFolder",
                 keep_files,
                 {"--output=@old.wav", "--log=@missing/log.csv"},
                 "cannot write @missing/log.csv: No such file or directory"},
        // Whoever runs the program, root too.
        PathCase{"LogReadOnly",
                 with_links,
                 {"--output=@old.wav", "--log=@read-only.csv"},
                 "cannot write @read-only.csv: it is read-only"}),
    [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

// A link the user names is theirs: the file it leads to is written.
TEST(OutputPath, ALinkToAFileIsFollowed) {
    ScratchFolder folder;
    symlink("take.wav", folder.path("link.wav").c_str());
    std::ofstream(folder.path("take.wav")) << "an old take";
    SoundResult run =
        run_wavor({{"--render", "--duration=0.2", "--output=" + folder.path("link.wav"), "440"}});
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    EXPECT_TRUE(std::filesystem::is_symlink(folder.path("link.wav")));
    Recording take = read_recording(folder.path("take.wav"));
    ASSERT_TRUE(take.opened);
    EXPECT_EQ(take.samples.size(), 9600u);
}

}  // namespace
}  // namespace sound_e2e
