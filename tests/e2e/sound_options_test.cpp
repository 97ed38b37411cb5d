// The sound options refused before any page is shown: exit code 2, a message on standard
// error, and nothing on standard output.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sound_run.h"

namespace sound_e2e {
namespace {

// One row of the refusal table: a command line and the text its refusal must contain. The rows are
// built before any scratch folder exists, which is why a path in them can only be a placeholder
// that the test body fills in.
struct RefusalCase {
    // Becomes the last part of the test's name through the lambda that ends the instantiation, so
    // it must be unique in the table and hold only letters, digits or underscores.
    const char* name;
    std::vector<std::string> args;  // "@" stands for the scratch folder
    // Looked for as a substring. A long text ending in a newline pins the wording up to the end of
    // the line; a short one such as '--rate' only proves which option was blamed.
    const char* message;            // a part of the message
};

// Holds no state: each case makes its own folder in the test body, so no case sees another's
// files.
class SoundOptionRefused : public testing::TestWithParam<RefusalCase> {};

TEST_P(SoundOptionRefused, ExitsWithCode2BeforeAnyPage) {
    ScratchFolder folder;
    std::vector<std::string> args;
    // Taken by copy because the word is edited below, while the parameter itself is const and
    // shared.
    for (std::string word : GetParam().args) {
        size_t at = word.find('@');
        // Only the first "@" of a word is replaced, and the rest of the word follows directly:
        // "@missing/x.wav" becomes the folder's path and then "missing/x.wav". The file lands
        // inside the folder only if path("") ends with a separator.
        if (at != std::string::npos) word.replace(at, 1, folder.path(""));
        args.push_back(word);
    }
    // SDL's disk driver writing to /dev/null stands in for a real device, so a case wrongly
    // accepted would not depend on the machine's sound card.
    SoundResult run =
        run_wavor({args, {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=/dev/null"}, START_KEYS});
    // Stops here if the program did not exit by itself, since the exit code below would then mean
    // nothing.
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.output, "");
    EXPECT_NE(run.errors.find(GetParam().message), std::string::npos) << run.errors;
    // The colon matters: the unknown device case rightly prints "no sound device named", which
    // this search must not match.
    EXPECT_EQ(run.errors.find("no sound device:"), std::string::npos) << run.errors;
    // Many rows name a valid output file beside the bad option, so this shows that the refusal
    // comes before the output is created.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path(""))) << "nothing is created";
}

// Figures in the messages follow from the arguments. 40000 as a 16-bit count is 40000 - 65536 =
// -25536. 0.0001 s at 8000 samples a second is 0.8 of a sample, though at 48000 it would be 4.8,
// so the given rate must be applied even when it comes after the duration. 3e9 s at 48000 samples
// of 2 bytes is 288 TB. The sweep from 35 to 655 has 620 steps, passed 1000 times: 620001 holds of
// 300 s at 96000 bytes a second, or 17.9 TB.
INSTANTIATE_TEST_SUITE_P(
    Cases, SoundOptionRefused,
    testing::Values(
        RefusalCase{
            "RenderWithoutOutput", {"--render", "35", "45"}, "wavor: --render needs --output=FILE"},
        RefusalCase{
            "KeyboardRenderWithoutDuration", {"--render", "--output=@x.wav", "440"}, "--duration"},
        RefusalCase{
            "KeyboardRenderNoWordsWithoutDuration", {"--render", "--output=@x.wav"}, "--duration"},
        // A negative count never ends a sweep: rendered, it would fill the disk.
        RefusalCase{"EndlessSweepRenderWithoutDuration",
                    {"--render", "--output=@x.flac", "35", "45", "/C:-1"},
                    "--duration"},
        // A count typed positive that a 16-bit count reads as negative: said as such.
        RefusalCase{"CountPastSixteenBitsRenderWithoutDuration",
                    {"--render", "--output=@x.flac", "35", "45", "/C:40000"},
                    "wavor: --render of this sweep never ends: /C:40000 reads as the count "
                    "-25536 (counts are 16-bit numbers), and a negative count is never used "
                    "up; give --duration=SECONDS or a count from 1 to 1000\n"},
        RefusalCase{"RateTooLow",
                    {"--rate=7999", "440"},
                    "'--rate' needs a sample rate from 8000 to 192000"},
        RefusalCase{"RateTooHigh", {"--rate", "192001", "440"}, "'--rate'"},
        RefusalCase{"RateNotANumber", {"--rate=48k", "440"}, "'--rate'"},
        RefusalCase{
            "DurationZero", {"--duration=0", "440"}, "'--duration' needs a number of seconds"},
        RefusalCase{"DurationNotANumber", {"--duration=ten", "440"}, "'--duration'"},
        // Too short to hold a sample: not taken for "no --duration".
        RefusalCase{"DurationShorterThanASample",
                    {"--render", "--output=@x.wav", "--duration=1e-30", "440"},
                    "wavor: option '--duration' is shorter than one sample at 48000 samples a "
                    "second (1/48000 s), not '1e-30'\n"},
        RefusalCase{"DurationShorterThanASampleAtTheRateGiven",
                    {"--duration=0.0001", "--rate=8000", "440"},
                    "shorter than one sample at 8000 samples a second"},
        RefusalCase{"DurationLongerThanCounted",
                    {"--duration=4e9", "440"},
                    "wavor: option '--duration' can count up to 3200000000 seconds (about 101 "
                    "years), not '4e9'\n"},
        // Rendered in minutes, it would fill the disk.
        RefusalCase{"RenderLargerThanTheDisk",
                    {"--render", "--output=@x.wav", "--duration=3e9", "440"},
                    "x.wav: the render needs 288.0 TB and its file system has "},
        // Past what AIFF's 32-bit sizes count, on any disk: refused before the disk's room.
        RefusalCase{"RenderLongerThanAnAiffFileHolds",
                    {"--render", "--output=@big.aiff", "--rate=192000", "--bits=32",
                     "--duration=5700", "440"},
                    "big.aiff: the render needs 4.4 GB and a .aiff file holds at most 4.3 GB "
                    "(5591.0 s at --rate=192000 --bits=32): use .wav (RF64), .caf or .w64\n"},
        RefusalCase{"SweepRenderLargerThanTheDisk",
                    {"--render", "--output=@x.au", "35", "655", "/C:1000", "/S:300"},
                    "x.au: the render needs 17.9 TB and its file system has "},
        RefusalCase{"VolumeThatCouldClip",
                    {"--volume=-4.2", "--output=@x.wav", "440"},
                    "'--volume' needs a peak level in dB from -300 to -4.21 (higher could clip)"},
        RefusalCase{"VolumeAtFullScale", {"--volume", "0", "440"}, "to -4.21"},
        RefusalCase{"VolumeNotANumber", {"--volume=loud", "440"}, "'--volume'"},
        RefusalCase{"VolumeNotFinite", {"--volume=-inf", "440"}, "'--volume'"},
        RefusalCase{"LatencyTooLow",
                    {"--latency=1", "440"},
                    "wavor: option '--latency' needs milliseconds from 2 to 200, not '1'"},
        RefusalCase{"LatencyTooHigh", {"--latency", "201", "440"}, "'--latency'"},
        RefusalCase{"LatencyNotANumber", {"--latency=20ms", "440"}, "'--latency'"},
        RefusalCase{"DeviceWithoutName", {"--device=", "440"}, "'--device' needs a device name"},
        RefusalCase{"DeviceThatDoesNotExist",
                    {"--device=No Such Device", "--output=@x.wav", "440"},
                    "wavor: no sound device named No Such Device; --list-devices shows them\n"},
        RefusalCase{"OutputWithoutValue", {"440", "--output"}, "'--output' needs a value"},
        RefusalCase{"LogToStandardOutput",
                    {"--render", "--quiet", "--output=@x.wav", "--log=-", "35", "45"},
                    "wavor: option '--log' writes a file, not standard output (which carries "
                    "the program's text or the sound): give a file name ('./-' for a file "
                    "named -)\n"},
        RefusalCase{"LabelsToStandardOutput", {"--labels=-", "440"}, "option '--labels' writes a file, not standard output"},
        RefusalCase{"PlotToStandardOutput", {"--plot=-", "440"}, "'--plot' draws SVG"},
        RefusalCase{"UnknownFileType", {"--output=@x.mp9", "440"}, "wavor: cannot write "},
        RefusalCase{"FolderThatDoesNotExist",
                    {"--output=@missing/x.wav", "440"},
                    "missing/x.wav: No such file or directory"},
        RefusalCase{"RenderIntoFolderThatDoesNotExist",
                    {"--render", "--output=@missing/x.flac", "35", "45"},
                    "No such file or directory"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// The counterpart of the keyboard render rows above: without a duration those exit with 2, but /H
// only prints pages and ends, so the check for a missing duration must let it through.
TEST(SoundOptions, KeyboardRenderOfTheHelpPagesNeedsNoDuration) {
    ScratchFolder folder;
    SoundResult run = run_wavor({{"--render", "--output=" + folder.path("x.wav"), "/H"}});
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exit_code, 0) << run.errors;
    EXPECT_NE(run.output.find("Press ANY key to Exit program."), std::string::npos);
}

// The increment error is the program's own answer, whatever the count.
TEST(SoundOptions, EndlessSweepRenderWithTooLargeAStepGetsTheIncrementError) {
    ScratchFolder folder;
    // The step of 20 is wider than the 10 Hz between 35 and 45. The count of -1 alone would get
    // the refusal for a missing duration, so this pins which of the two answers wins.
    SoundResult run =
        run_wavor({{"--render", "--output=" + folder.path("x.wav"), "35", "45", "/I:20", "/C:-1"}});
    ASSERT_TRUE(run.exited);
    // Code 1 and a text on standard output tell this answer from an option refusal, which gives 2
    // and writes to standard error only.
    EXPECT_EQ(run.exit_code, 1) << run.errors;
    EXPECT_NE(run.output.find("TOO large"), std::string::npos) << run.output;
}

// Both options are given with their value as the next word, where most other cases use the equals
// sign.
TEST(SoundOptions, OutputAsSeparateWordIsTaken) {
    ScratchFolder folder;
    std::string file = folder.path("x.wav");
    SoundResult run = run_wavor({{"--render", "--output", file, "--duration", "0.5", "440"}});
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    Recording recording = read_recording(file);
    ASSERT_TRUE(recording.opened);
    // 0.5 s at the default 48000 samples a second; the exact count shows that the duration's value
    // was read too, not just the file name.
    EXPECT_EQ(recording.samples.size(), 24000u);
}

TEST(SoundOptions, HelpNamesTheSoundOptions) {
    SoundResult run = run_wavor({{"--help"}});
    EXPECT_EQ(run.exit_code, 0);
    // The value placeholders are part of the search, so renaming one in the help text, such as
    // FILE, fails here as well.
    for (const char* option :
         {"--output=FILE", "--rate=N", "--render", "--duration=SECONDS", "--volume=DB"}) {
        EXPECT_NE(run.output.find(option), std::string::npos) << option;
    }
}

}  // namespace
}  // namespace sound_e2e
