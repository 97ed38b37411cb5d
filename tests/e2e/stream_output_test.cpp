// The sound streamed: --output=- writes the recording to standard output as --type says, for
// another program to read from a pipe (sox here, as a user would), while the program's text
// goes to standard error; a FIFO named NAME.wav is written the same way.
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio_measure.h"
#include "sound_run.h"
#include "wavor_session.h"

namespace sound_e2e {
namespace {

const double TONE_440_HZ = 1193180.0 / 2711;

std::string read_whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs `command` with bash; its exit status.
int shell(const std::string& command) {
    std::string quoted;
    for (char c : command) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    int status = system(("bash -c '" + quoted + "'").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// How sox is told what a stream of each type holds: raw samples need their layout given.
std::string sox_input(const std::string& type, int rate) {
    if (type == "raw") return "-t raw -r " + std::to_string(rate) + " -e signed -b 16 -c 1";
    return "-t " + type;
}

struct StreamCase {
    const char* type;
    int rate;
};

class StreamToStandardOutput : public testing::TestWithParam<StreamCase> {};

TEST_P(StreamToStandardOutput, SoxReadsTheWholeToneFromThePipe) {
    const StreamCase& c = GetParam();
    ScratchFolder folder;
    std::string decoded = folder.path("decoded.f32"), errors = folder.path("errors");
    std::string type_option = std::string(c.type) == "wav" ? "" : std::string("--type=") + c.type;
    // The pipe's status: wavor's, then sox's.
    int status = shell(std::string(WAVOR_BINARY) +
                       " --render --duration=3 --rate=" + std::to_string(c.rate) + " --output=- " +
                       type_option + " 440 2>" + errors + " | sox " + sox_input(c.type, c.rate) +
                       " - -t f32 -r " + std::to_string(c.rate) + " " + decoded + " 2>/dev/null;" +
                       " exit $(( ${PIPESTATUS[0]} * 10 + ${PIPESTATUS[1]} ))");
    EXPECT_EQ(status, 0) << "wavor's status times 10 plus sox's";

    std::vector<float> samples = read_raw_floats(decoded);
    // Standard output held the sound and nothing else: every sample is there, no more.
    EXPECT_EQ(samples.size(), (size_t)(3 * c.rate));
    if (samples.size() > (size_t)c.rate) {
        EXPECT_NEAR(measure_frequency(samples.data(), samples.size(), c.rate), TONE_440_HZ,
                    TONE_440_HZ * 0.001);
    }
    // The program's text went to standard error.
    std::string text = read_whole(errors);
    EXPECT_NE(text.find("Press ANY key to begin program."), std::string::npos) << text;
    EXPECT_NE(text.find("Frequency requested= 440 Hz,  Frequency calculated= 440.12 Hz\n"),
              std::string::npos)
        << text;
}

INSTANTIATE_TEST_SUITE_P(Types, StreamToStandardOutput,
                         testing::Values(StreamCase{"wav", 48000}, StreamCase{"flac", 44100},
                                         StreamCase{"au", 22050}, StreamCase{"raw", 8000}),
                         [](const testing::TestParamInfo<StreamCase>& info) {
                             return std::string(info.param.type);
                         });

// sox's own reading of the stream: its length, and that it takes the header as it is.
TEST(StreamToStandardOutput, SoxStatFindsTheLength) {
    ScratchFolder folder;
    std::string stat = folder.path("stat");
    int status = shell(std::string(WAVOR_BINARY) +
                       " --render --duration=10 --output=- 440 2>/dev/null | sox -t wav - -n stat "
                       "2>" +
                       stat);
    EXPECT_EQ(status, 0);
    std::string text = read_whole(stat);
    EXPECT_NE(text.find("Samples read:            480000"), std::string::npos) << text;
    EXPECT_NE(text.find("Length (seconds):     10.000000"), std::string::npos) << text;
}

// Standard output redirected into a file: the header at the end holds the real length, as
// SoX writes it, so soxi and Python's wave module read exactly the tone.
struct IntoFileCase {
    const char* name;
    const char* options;
    const char* file;
};

class StreamIntoAFile : public testing::TestWithParam<IntoFileCase> {};

TEST_P(StreamIntoAFile, GetsItsRealLengthInTheHeader) {
    const IntoFileCase& c = GetParam();
    ScratchFolder folder;
    std::string file = folder.path(c.file), answer = folder.path("answer");
    ASSERT_EQ(shell(std::string(WAVOR_BINARY) + " --render --duration=2.5 --output=- " +
                    c.options + " 440 2>/dev/null >" + file),
              0);
    ASSERT_EQ(shell("soxi -D " + file + " >" + answer), 0) << "soxi cannot read " << file;
    EXPECT_EQ(read_whole(answer), "2.500000\n");
    if (std::string(c.file).ends_with(".wav")) {
        ASSERT_EQ(shell("python3 -c 'import sys, wave; print(wave.open(sys.argv[1]).getnframes())' " +
                        file + " >" + answer),
                  0);
        EXPECT_EQ(read_whole(answer), "120000\n");
    }
    Recording recording = read_recording(file);
    ASSERT_TRUE(recording.opened);
    EXPECT_EQ(recording.samples.size(), 120000u);
}

INSTANTIATE_TEST_SUITE_P(Types, StreamIntoAFile,
                         testing::Values(IntoFileCase{"Wav16", "", "tone.wav"},
                                         IntoFileCase{"Wav24", "--bits=24", "tone.wav"},
                                         IntoFileCase{"Au", "--type=au", "tone.au"}),
                         [](const testing::TestParamInfo<IntoFileCase>& info) {
                             return std::string(info.param.name);
                         });

// Live, with no sound device: the pages still come (on standard error), and the stream holds
// exactly --duration of tone, paced in real time.
TEST(StreamToStandardOutput, LiveRunShowsItsPagesOnStandardError) {
    ScratchFolder folder;
    std::string decoded = folder.path("decoded.f32"), errors = folder.path("errors");
    int status = shell("printf \"\\r\\r\\r\\r\" | SDL_AUDIODRIVER=none_such " +
                       std::string(WAVOR_BINARY) + " --output=- --duration=1 440 2>" + errors +
                       " | sox -t wav - -t f32 " + decoded + " 2>/dev/null");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_raw_floats(decoded).size(), 48000u);
    std::string text = read_whole(errors);
    EXPECT_NE(text.find("Do you want INSTRUCTIONS for this program (N,y)?"), std::string::npos)
        << text;
    EXPECT_NE(text.find("wavor: no sound device"), std::string::npos) << text;
}

// A FIFO named .wav is written as a stream: the reader gets the whole recording.
TEST(StreamToFifo, ReaderOfTheFifoGetsTheWholeTone) {
    ScratchFolder folder;
    std::string fifo = folder.path("live.wav"), decoded = folder.path("decoded.f32");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int status = shell("sox -t wav " + fifo + " -t f32 " + decoded + " 2>/dev/null & " +
                       std::string(WAVOR_BINARY) + " --render --duration=2 --output=" + fifo +
                       " 440 >/dev/null; w=$?; wait $!; exit $(( w * 10 + $? ))");
    EXPECT_EQ(status, 0) << "wavor's status times 10 plus sox's";
    std::vector<float> samples = read_raw_floats(decoded);
    EXPECT_EQ(samples.size(), 96000u);
    if (samples.size() > 48000) {
        EXPECT_NEAR(measure_frequency(samples.data(), samples.size(), 48000), TONE_440_HZ,
                    TONE_440_HZ * 0.001);
    }
    struct stat still;
    EXPECT_TRUE(stat(fifo.c_str(), &still) == 0 && S_ISFIFO(still.st_mode));
}

// A reader that has had enough ends the run as an ordinary end, without a word.
TEST(StreamToStandardOutput, ReaderGoneEndsTheRunQuietly) {
    ScratchFolder folder;
    std::string errors = folder.path("errors");
    int status = shell(std::string(WAVOR_BINARY) + " --render --duration=86400 --output=- 440 2>" +
                       errors + " | head -c 100000 >/dev/null; exit ${PIPESTATUS[0]}");
    EXPECT_EQ(status, 0);
    std::string text = read_whole(errors);
    EXPECT_EQ(text.find("wavor: "), std::string::npos) << text;
}

struct StreamRefusal {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};

class StreamRefused : public testing::TestWithParam<StreamRefusal> {};

TEST_P(StreamRefused, ExitsWith2BeforeAnyPage) {
    const StreamRefusal& c = GetParam();
    ScratchFolder folder;
    std::vector<std::string> args;
    for (std::string word : c.args) {
        size_t at = word.find('@');
        if (at != std::string::npos) word.replace(at, 1, folder.path(""));
        args.push_back(word);
    }
    if (std::string(c.name) == "FifoOfATypeThatNeedsSeeking") {
        ASSERT_EQ(mkfifo(folder.path("take.aiff").c_str(), 0600), 0);
    }
    SoundResult run = run_wavor({args, {}, START_KEYS});
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.output, "");
    std::string message = std::string("wavor: ") + c.message + "\n";
    size_t at = message.find('@');
    if (at != std::string::npos) message.replace(at, 1, folder.path(""));
    EXPECT_EQ(run.errors, message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StreamRefused,
    testing::Values(StreamRefusal{"UnknownType",
                                  {"--output=-", "--type=mp3", "440"},
                                  "option '--type' needs wav, flac, au or raw, not 'mp3'"},
                    StreamRefusal{"TypeForAFile",
                                  {"--output=@x.wav", "--type=flac", "440"},
                                  "--type is for --output=- (a file's type follows its extension)"},
                    StreamRefusal{"FlacStreamOf32Bits",
                                  {"--output=-", "--type=flac", "--bits=32", "440"},
                                  "--bits=32 is more than .flac holds: use --bits=16 or --bits=24"},
                    StreamRefusal{
                        "FifoOfATypeThatNeedsSeeking",
                        {"--output=@take.aiff", "440"},
                        "cannot write @take.aiff: a pipe takes .wav, .flac, .au, .ogg or .opus, "
                        "not .aiff"}),
    [](const testing::TestParamInfo<StreamRefusal>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sound_e2e

namespace e2e {
namespace {

// Binary sound onto the terminal would be garbage on the screen: refused.
TEST(StreamToStandardOutput, RefusedOntoATerminal) {
    auto run = WavorSession::in_terminal({"--render", "--output=-", "--duration=1", "440"});
    EXPECT_EQ(run->wait_exit(), ExitStatus::code(2));
    EXPECT_EQ(run->output(),
              "wavor: --output=- would write the sound onto the terminal: pipe it into a program "
              "or redirect it to a file\n");
}

}  // namespace
}  // namespace e2e
