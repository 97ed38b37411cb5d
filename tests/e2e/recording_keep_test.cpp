// A recording's file is created or replaced only once there is tone to put in it: every way a
// run can end before the tone leaves a file that was there byte for byte as it was, and makes
// no file where there was none. A refused output is refused before the title page.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sound_run.h"
#include "wavor_session.h"

namespace e2e {
namespace {

// Each entry serves as a file extension and as part of a test name, so it has to stay letters,
// digits or underscores. With eight endings, four formats and the file there or not,
// RecordingBeforeTone runs 8 * 4 * 2 = 64 cases; one more format adds 16 to it and one to
// RecordingAfterTone.
const char* const FORMATS[] = {"wav", "flac", "aiff", "ogg"};

// A file that can't be opened gives an empty string, the same as an empty file, so a caller must
// rule out emptiness before it trusts a comparison.
std::string bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Bare names, without subfolders' contents and in no promised order: comparing the result directly
// is sound while at most one name is expected.
std::vector<std::string> files_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// A real recording of another tone, to be kept.
std::string make_old_recording(const sound_e2e::ScratchFolder& folder, const std::string& name) {
    std::string path = folder.path(name);
    sound_e2e::SoundResult made =
        sound_e2e::run_wavor({{"--render", "--output=" + path, "--duration=0.3", "300"}});
    // An ASSERT can't be used in a function that returns a value, so a failure here is recorded
    // and the caller goes on.
    EXPECT_EQ(made.exit_code, 0) << made.errors;
    return path;
}

// ---- Every way of ending before the tone ---------------------------------------------------

struct EndBeforeTone {
    const char* name;
    std::vector<std::string> words;
    std::string keys;   // sent once the first prompt is there
    bool close_input;   // then the input ends
    // 0 stands for no signal.
    int signal_number;  // or this is sent at the page
    ExitStatus status;
};

// KeepCase points into this array, so it has to outlive the tests. IncrementError is the one row
// with neither keys, closed input nor signal: that run has to end by itself.
const EndBeforeTone ENDINGS[] = {
    {"EscAtTitlePage", {"440"}, "\x1b", false, 0, ExitStatus::code(0)},
    {"EscAtDisclaimer", {"440"}, "\r\x1b", false, 0, ExitStatus::code(0)},
    {"EscAtSummary", {"35", "45"}, "\r\rn\x1b", false, 0, ExitStatus::code(0)},
    {"IncrementError", {"35", "45", "/I:20"}, "", false, 0, ExitStatus::code(1)},
    {"HelpSwitch", {"/H"}, "\x1b", false, 0, ExitStatus::code(0)},
    {"KeysRunOutAtAPage", {"440"}, "\r\r", true, 0, ExitStatus::code(0)},
    {"SigtermAtAPage", {"440"}, "\r", false, SIGTERM, ExitStatus::signal(SIGTERM)},
    {"SighupAtAPage", {"440"}, "", false, SIGHUP, ExitStatus::signal(SIGHUP)},
};

struct KeepCase {
    const EndBeforeTone* ending;
    const char* format;
    bool file_there;
};

class RecordingBeforeTone : public testing::TestWithParam<KeepCase> {};

TEST_P(RecordingBeforeTone, LeavesTheFolderAsItWas) {
    const KeepCase& c = GetParam();
    sound_e2e::ScratchFolder folder;
    std::string name = std::string("take.") + c.format;
    std::string path = folder.path(name);
    std::string before;
    if (c.file_there) {
        make_old_recording(folder, name);
        before = bytes_of(path);
        // Without this, a recording that was not made would read as "" both before and after, and
        // the comparison below would pass with nothing tested.
        ASSERT_FALSE(before.empty());
    }
    std::vector<std::string> args = {"--output=" + path};
    args.insert(args.end(), c.ending->words.begin(), c.ending->words.end());
    auto run = WavorSession::with_pipe(
        Launch{args, {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=/dev/null"}});
    // A run given no keys and no signal may end without a prompt, so waiting for one would fail
    // it.
    if (!c.ending->keys.empty() || c.ending->signal_number != 0) {
        ASSERT_TRUE(run->wait_for("Press ANY key")) << run->output() << run->errors();
    }
    run->send(c.ending->keys);
    // Closed after the keys are sent, so they are still there to be read before the end of input.
    if (c.ending->close_input) run->close_input();
    if (c.ending->signal_number != 0) {
        // Gives the run time to act on the keys just sent: in SigtermAtAPage the "\r" should have
        // turned the title page before the signal lands.
        run->pause(200ms);
        run->signal(c.ending->signal_number);
    }
    EXPECT_EQ(run->wait_exit(), c.ending->status) << run->output() << run->errors();
    // The report line printed with a tone is absent, which shows that the run did end before it.
    EXPECT_EQ(run->output().find("Frequency calculated"), std::string::npos);
    if (c.file_there) {
        // Compared inside EXPECT_TRUE so that a failure prints the path and not two binary files.
        EXPECT_TRUE(bytes_of(path) == before) << path << " was changed";
        // The whole folder is compared, so a leftover temporary file fails the test too.
        EXPECT_EQ(files_in(folder.path("")), std::vector<std::string>{name});
    } else {
        EXPECT_EQ(files_in(folder.path("")), std::vector<std::string>{});
    }
}

std::vector<KeepCase> keep_cases() {
    std::vector<KeepCase> cases;
    for (const EndBeforeTone& ending : ENDINGS) {
        for (const char* format : FORMATS) {
            // The loop variable is a reference, so this is the address of the array's element;
            // looping by value would leave each case with a dangling pointer.
            cases.push_back({&ending, format, true});
            cases.push_back({&ending, format, false});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Ways, RecordingBeforeTone, testing::ValuesIn(keep_cases()),
                         [](const testing::TestParamInfo<KeepCase>& info) {
                             // Gives names such as "EscAtTitlePage_wav_Kept", unique because
                             // ending, format and file_there are all in them.
                             return std::string(info.param.ending->name) + "_" + info.param.format +
                                    (info.param.file_there ? "_Kept" : "_NoneMade");
                         });

// ---- Once the tone sounds, the file is the new recording ------------------------------------

class RecordingAfterTone : public testing::TestWithParam<const char*> {};

TEST_P(RecordingAfterTone, ReplacesTheOldFileAndReadsBackInFull) {
    sound_e2e::ScratchFolder folder;
    std::string name = std::string("take.") + GetParam();
    std::string path = make_old_recording(folder, name);
    // Rendered, and live (the disk driver plays it, paced by the wall clock).
    sound_e2e::SoundResult rendered = sound_e2e::run_wavor(
        {{"--render", "--output=" + path, "--rate=16000", "--duration=0.75", "440"}});
    ASSERT_EQ(rendered.exit_code, 0) << rendered.errors;
    sound_e2e::Recording recording = sound_e2e::read_recording(path);
    ASSERT_TRUE(recording.opened);
    EXPECT_EQ(recording.sample_rate, 16000);
    // 0.75 s at 16000 frames a second is 12000 frames; the old 0.3 s take can't match that, so a
    // file left in place would show.
    EXPECT_EQ(recording.samples.size(), 12000u);

    // The rate differs from the rendered take's, so the header read back tells which of the two
    // runs wrote the file.
    sound_e2e::SoundResult live =
        sound_e2e::run_wavor({{"--output=" + path, "--rate=24000", "--duration=0.5", "440"},
                              {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=/dev/null"},
                              sound_e2e::START_KEYS});
    ASSERT_EQ(live.exit_code, 0) << live.errors;
    recording = sound_e2e::read_recording(path);
    ASSERT_TRUE(recording.opened);
    EXPECT_EQ(recording.sample_rate, 24000);
    // 0.5 s would be 12000 frames; a live run's length is less exact than a render's, so more than
    // 9600 (0.4 s) is enough.
    EXPECT_GT(recording.samples.size(), 24000u * 4 / 10);
    EXPECT_EQ(files_in(folder.path("")), std::vector<std::string>{name});
}

INSTANTIATE_TEST_SUITE_P(Formats, RecordingAfterTone, testing::ValuesIn(FORMATS));

// ---- Refused outputs -----------------------------------------------------------------------

struct RefusedOutput {
    const char* name;
    const char* file;  // in the scratch folder
    std::vector<std::string> more_args;
    const char* message;  // after "wavor: "; "@" stands for the file's path
    bool read_only_folder;
};

class OutputRefused : public testing::TestWithParam<RefusedOutput> {};

TEST_P(OutputRefused, ExitsWith2BeforeTheTitlePageAndKeepsTheOldFile) {
    const RefusedOutput& c = GetParam();
    sound_e2e::ScratchFolder folder;
    std::string path = folder.path(c.file);
    // The folder that directly holds the output: the scratch folder itself for "take.mp9", its
    // "missing" subfolder for "missing/take.wav".
    std::string old_folder = path.substr(0, path.rfind('/'));
    std::string before = "the old take, kept";
    if (c.read_only_folder) std::filesystem::create_directory(old_folder);
    // False for MissingFolder, whose folder is deliberately not created; there is then no old file
    // to write or to compare.
    bool old_file = std::filesystem::is_directory(old_folder);
    // Has to come before the chmod below, after which an ordinary user could not create the file.
    if (old_file) std::ofstream(path, std::ios::binary) << before;
    sound_e2e::SoundRun launch{{"--output=" + path},
                               {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=/dev/null"},
                               sound_e2e::START_KEYS};
    launch.args.insert(launch.args.end(), c.more_args.begin(), c.more_args.end());
    launch.args.push_back("440");
    if (c.read_only_folder) {
        chmod(old_folder.c_str(), 0555);
        // Root writes anywhere the file system lets it: it runs as nobody then.
        if (geteuid() == 0) {
            // Nobody must be able to pass through the scratch folder to reach the locked one, or
            // the refusal would come from the wrong folder.
            chmod(folder.path("").c_str(), 0755);
            launch.user_id = 65534;
        }
    }
    sound_e2e::SoundResult run = sound_e2e::run_wavor(launch);
    // Restored before the first ASSERT, which may leave the test early, so that the folder's
    // contents can be deleted again.
    chmod(old_folder.c_str(), 0755);
    ASSERT_TRUE(run.exited) << run.killed_by;
    EXPECT_EQ(run.exit_code, 2);
    // Empty output means that not even the title page was printed.
    EXPECT_EQ(run.output, "");
    std::string message = std::string("wavor: ") + c.message + "\n";
    size_t at = message.find('@');
    // The .opus messages have no "@" and are compared as they stand.
    if (at != std::string::npos) message.replace(at, 1, path);
    // The whole of standard error has to match, so a second line fails as well.
    EXPECT_EQ(run.errors, message);
    if (old_file) {
        EXPECT_EQ(bytes_of(path), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputRefused,
    testing::Values(
        RefusedOutput{"UnknownExtension",
                      "take.mp9",
                      {},
                      "cannot write @: unknown file type (use .wav, .flac, .ogg, .opus, .aiff, "
                      ".au, .caf or .w64)",
                      false},
        RefusedOutput{"OpusAt44100",
                      "keep.opus",
                      {"--render", "--duration=2", "--rate=44100"},
                      ".opus needs --rate=8000, 12000, 16000, 24000 or 48000",
                      false},
        RefusedOutput{"OpusAt11025",
                      "keep.opus",
                      {"--rate=11025"},
                      ".opus needs --rate=8000, 12000, 16000, 24000 or 48000",
                      false},
        RefusedOutput{"OpusAt192000",
                      "keep.opus",
                      {"--rate=192000"},
                      ".opus needs --rate=8000, 12000, 16000, 24000 or 48000",
                      false},
        RefusedOutput{"MissingFolder",
                      "missing/take.wav",
                      {},
                      "cannot write @: No such file or directory",
                      false},
        RefusedOutput{
            "ReadOnlyFolder", "locked/take.flac", {}, "cannot write @: Permission denied", true}),
    [](const testing::TestParamInfo<RefusedOutput>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
