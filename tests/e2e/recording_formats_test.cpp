// Recordings of the real binary at each depth --bits asks for: read back by libsndfile as the
// type and depth asked, by sox without a word of warning, by Python's wave module and `file`
// as plain PCM at 16 bits; combinations a type cannot hold refused before the first page; and
// the tone's purity at every depth.
#include <stdio.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "audio_measure.h"
#include "sound_run.h"

namespace sound_e2e {
namespace {

const double TIMER_HZ = 1193180.0;

// What a shell command prints (standard output and error together), and whether it succeeded.
struct CommandResult {
    bool ok = false;
    std::string text;
};

// Standard error joins the text so that a tool's warnings can be searched for. If the pipe cannot
// be opened, the result stays not ok with empty text.
CommandResult run_command(const std::string& command) {
    CommandResult result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.text.append(buffer, got);
    // The output has been read to its end by now, so the command is not cut off while still
    // writing. pclose gives 0 just for a normal exit with status 0; a tool that is not installed
    // makes the shell exit with 127 and so counts as failed.
    result.ok = pclose(pipe) == 0;
    return result;
}

struct DepthCase {
    const char* extension;
    const char* bits;  // "" for not asked
    int format;        // container and encoding read back
};

class RecordingDepth : public testing::TestWithParam<DepthCase> {};

// Renders one second of tone, then puts the same file before two readers: libsndfile for
// container, encoding and length, sox for the header and a pass over the samples.
TEST_P(RecordingDepth, IsReadByEveryReaderWithoutAWord) {
    const DepthCase c = GetParam();
    ScratchFolder folder;
    std::string file = folder.path(std::string("tone.") + c.extension);
    std::vector<std::string> args = {"--render", "--output=" + file, "--duration=1", "440"};
    // An empty bits leaves the option out, so the case tests the depth the program picks by
    // itself.
    if (*c.bits) args.insert(args.begin(), std::string("--bits=") + c.bits);
    SoundResult run = run_wavor({args});
    ASSERT_EQ(run.exit_code, 0) << run.errors;

    Recording recording = read_recording(file);
    ASSERT_TRUE(recording.opened);
    // The format word also carries byte order bits; the two masks keep just the container and
    // encoding that the cases list.
    EXPECT_EQ(recording.format & (SF_FORMAT_TYPEMASK | SF_FORMAT_SUBMASK), c.format);
    EXPECT_EQ(recording.samples.size(), 48000u);

    // sox's reports on the header and on every sample: no warning, no failure.
    for (const std::string& command : {"sox --i '" + file + "'", "sox '" + file + "' -n stat"}) {
        CommandResult sox = run_command(command);
        EXPECT_TRUE(sox.ok) << command << "\n" << sox.text;
        // sox can warn and still exit with 0, so its status alone would not show a warning.
        EXPECT_EQ(sox.text.find("WARN"), std::string::npos) << command << "\n" << sox.text;
    }
}

TEST(RecordingDepth, A16BitWavIsPlainPcmForPythonAndFile) {
    ScratchFolder folder;
    std::string file = folder.path("tone.wav");
    SoundResult run = run_wavor({{"--render", "--output=" + file, "--duration=1", "440"}});
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    CommandResult python = run_command(
        "python3 -c 'import sys, wave; w = wave.open(sys.argv[1]); "
        "print(w.getsampwidth(), w.getframerate(), w.getnframes())' '" +
        file + "'");
    EXPECT_TRUE(python.ok) << python.text;
    // Two bytes a sample are 16 bits; 48000 frames at 48000 a second are the one second asked for.
    EXPECT_EQ(python.text, "2 48000 48000\n");
    CommandResult kind = run_command("file -b '" + file + "'");
    EXPECT_NE(kind.text.find("Microsoft PCM, 16 bit, mono 48000 Hz"), std::string::npos)
        << kind.text;
}

// Cases at 32 bits expect float samples, not integers, and cases with empty bits expect 16-bit
// PCM.
INSTANTIATE_TEST_SUITE_P(ExtensionsAndBits, RecordingDepth,
                         testing::Values(DepthCase{"wav", "", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                                         DepthCase{"wav", "24", SF_FORMAT_WAV | SF_FORMAT_PCM_24},
                                         DepthCase{"wav", "32", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
                                         DepthCase{"aiff", "16", SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
                                         DepthCase{"aiff", "24", SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
                                         DepthCase{"aiff", "32", SF_FORMAT_AIFF | SF_FORMAT_FLOAT},
                                         DepthCase{"au", "", SF_FORMAT_AU | SF_FORMAT_PCM_16},
                                         DepthCase{"au", "24", SF_FORMAT_AU | SF_FORMAT_PCM_24},
                                         DepthCase{"au", "32", SF_FORMAT_AU | SF_FORMAT_FLOAT},
                                         DepthCase{"flac", "16", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
                                         DepthCase{"flac", "24", SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
                                         DepthCase{"caf", "24", SF_FORMAT_CAF | SF_FORMAT_PCM_24},
                                         DepthCase{"w64", "32", SF_FORMAT_W64 | SF_FORMAT_FLOAT}),
                         [](const testing::TestParamInfo<DepthCase>& info) {
                             // Gives names such as wav24 and wavDefault. gtest needs distinct
                             // names, so a pair of extension and bits can be listed just once.
                             return std::string(info.param.extension) +
                                    (*info.param.bits ? info.param.bits : "Default");
                         });

struct RefusedCase {
    const char* name;
    std::vector<std::string> args;  // the file is "@"
    // A part of the message is enough, since it is searched for in standard error.
    const char* message;
};

class RecordingDepthRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(RecordingDepthRefused, BeforeTheFirstPageWithNothingMade) {
    ScratchFolder folder;
    std::vector<std::string> args;
    for (std::string word : GetParam().args) {
        size_t at = word.find('@');
        // The word is a copy, so the shared parameter keeps its "@". Here --output=@.flac comes to
        // name x.flac in the scratch folder.
        if (at != std::string::npos) word.replace(at, 1, folder.path("x"));
        args.push_back(word);
    }
    SoundResult run = run_wavor({args, {}, START_KEYS});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.output, "");
    EXPECT_NE(run.errors.find(GetParam().message), std::string::npos) << run.errors;
    struct stat ignored;
    // These are the extensions the refused cases name. A case with a new extension needs its file
    // added here, or a file left behind would go unnoticed.
    for (const char* made : {"x.flac", "x.ogg", "x.opus", "x.wav"})
        EXPECT_NE(stat(folder.path(made).c_str(), &ignored), 0) << made;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordingDepthRefused,
    testing::Values(
        RefusedCase{"Flac32",
                    {"--bits=32", "--render", "--output=@.flac", "--duration=1", "440"},
                    "wavor: --bits=32 is more than .flac holds: use --bits=16 or --bits=24"},
        RefusedCase{"OggAnyDepth",
                    {"--bits=16", "--output=@.ogg", "440"},
                    "wavor: --bits does not apply to .ogg"},
        RefusedCase{"OpusAnyDepth", {"--output=@.opus", "--bits", "24", "440"}, "to .opus"},
        RefusedCase{"NotADepth", {"--bits=8", "--output=@.wav", "440"}, "'--bits' needs 16, 24"},
        RefusedCase{"NoRecording", {"--bits=24", "440"}, "--bits needs --output=FILE"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// Energy away from the harmonics, as the speaker's own tests measure it, in the file as read
// back: 16-bit integers hold it at -90 dB (their rounding is the floor), 24-bit and float at
// -120 dB.
struct PurityCase {
    const char* frequency;
    // The whole part of TIMER_HZ over the requested frequency: 1193180 / 440 = 2711.77 gives 2711,
    // and 1193180 / 655.23 = 1821.01 gives 1821.
    unsigned divisor;
    const char* bits;
    double at_most_db;
};

class RecordingPurity : public testing::TestWithParam<PurityCase> {};

TEST_P(RecordingPurity, KeepsTheToneFreeOfAliasesAtEveryDepth) {
    const PurityCase c = GetParam();
    ScratchFolder folder;
    std::string file = folder.path("tone.wav");
    SoundResult run = run_wavor({{std::string("--bits=") + c.bits, "--render", "--output=" + file,
                                  "--duration=6", c.frequency}});
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    Recording recording = read_recording(file);
    ASSERT_TRUE(recording.opened);
    // The measure is given the frequency that sounds, not the one asked for. Counted from 440
    // instead of 440.125 Hz, the tenth harmonic would already be placed 1.25 Hz too low.
    double db = non_harmonic_db(recording.samples.data(), recording.samples.size(),
                                recording.sample_rate, TIMER_HZ / c.divisor);
    // Lower is purer: against a limit of -90 dB, -95 passes and -85 fails.
    EXPECT_LE(db, c.at_most_db);
}

INSTANTIATE_TEST_SUITE_P(
    TonesAndDepths, RecordingPurity,
    testing::Values(PurityCase{"440", 2711, "16", -90}, PurityCase{"440", 2711, "24", -120},
                    PurityCase{"440", 2711, "32", -120}, PurityCase{"655.23", 1821, "16", -90},
                    PurityCase{"655.23", 1821, "24", -120}, PurityCase{"655.23", 1821, "32", -120}),
    [](const testing::TestParamInfo<PurityCase>& info) {
        std::string name = info.param.frequency;
        // gtest names take letters, digits and underscores, so 655.23 at 16 bits becomes
        // Hz655_23Bits16.
        for (char& ch : name)
            if (ch == '.') ch = '_';
        return "Hz" + name + "Bits" + info.param.bits;
    });

}  // namespace
}  // namespace sound_e2e
