// Tones and sweeps given to the hundredth (--tone, --sweep, --hold, --count), rendered by the
// real binary: the sound measured against the divisors the log names, the log, the summary
// page, the tags, the refusals, and the same recording as a sweep from the program's words.
#include <math.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "audio_measure.h"
#include "record_files.h"
#include "sound_run.h"
#include "wavor_session.h"

namespace sound_e2e {
namespace {

const double TIMER_HZ = 1193180.0;
// No run here passes --rate, so the frame counts below depend on the program's default being this
// rate.
const int RATE = 48000;

// Read in binary so that line ends stay as written. A file that cannot be opened gives an empty
// text, and it is left to the caller's checks to notice.
std::string file_text(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<Row> log_rows(const std::string& path) { return parse_csv(file_text(path)); }

double produced_hz(const Row& row) { return TIMER_HZ / atoi(row.at("divisor").c_str()); }

// The frequency of samples[from, to) with a tenth cut off at either end.
double middle_frequency(const Recording& recording, long long from, long long to) {
    // Keeps the edges around a change of tone out of the measurement. A hold of 24480 frames loses
    // 2448 at either end and is measured over 19584.
    long long cut = (to - from) / 10;
    return measure_edge_frequency(recording.samples.data() + from + cut,
                                  (size_t)(to - from - 2 * cut), RATE);
}

// ---- A tone below the words' 35 Hz, rendered ---------------------------------------------

struct ToneCase {
    // Kept as text because the same spelling goes into the option and is expected back in the log,
    // the title and the comment.
    const char* hz;
    unsigned divisor;  // 119318000 / hundredths, the remainder dropped
};

// GoogleTest finds this by its name and uses it to show the parameter in its messages, in place of
// the struct's raw bytes.
void PrintTo(const ToneCase& c, std::ostream* out) { *out << c.hz; }

// Each case renders 20 s, long enough for the frequency of so low a tone to be measured very
// finely.
class RenderedExactTone : public testing::TestWithParam<ToneCase> {};

TEST_P(RenderedExactTone, IsTheDivisorsFrequencyFromTheFirstFrames) {
    ScratchFolder folder;
    std::string wav = folder.path("t.wav"), log = folder.path("t.csv");
    std::string tone = std::string("--tone=") + GetParam().hz;
    SoundResult run = run_wavor(
        {{"--render", "--duration=20", tone, "--output=" + wav, "--log=" + log, "--quiet"}});
    ASSERT_TRUE(run.exited);
    ASSERT_EQ(run.exit_code, 0) << run.errors;

    std::vector<Row> rows = log_rows(log);
    // Two rows are expected, the start and the end. This has to be an ASSERT, since both are
    // indexed below.
    ASSERT_EQ(rows.size(), 2u) << file_text(log);
    EXPECT_EQ(rows[0].at("event"), "start");
    EXPECT_EQ(rows[0].at("requested_hz"), GetParam().hz);
    EXPECT_EQ(rows[0].at("divisor"), std::to_string(GetParam().divisor));
    EXPECT_EQ(rows[1].at("why"), "duration");

    Recording recording = read_recording(wav);
    ASSERT_TRUE(recording.opened);
    ASSERT_EQ(recording.samples.size(), size_t(20 * RATE));
    // No lead-in: the tone's first edge is within the first band-limited step's kernel.
    size_t rise = 0;
    while (rise < recording.samples.size() && fabs(recording.samples[rise]) < 0.2) ++rise;
    // 48 frames are 1 ms. A silent recording fails here too, because the search then stops at the
    // recording's full length.
    EXPECT_LE(rise, 48u);
    double produced = produced_hz(rows[0]);
    // A tenth of a millionth of the frequency: for 20 Hz the measurement may be off by 0.000002
    // Hz.
    EXPECT_NEAR(middle_frequency(recording, 0, 20 * RATE), produced, produced * 0.1e-6);

    // The title names the options that shape the sound; the comment says what was played.
    EXPECT_EQ(recording_tag(wav, SF_STR_TITLE), "wavor --duration=20 " + tone);
    EXPECT_EQ(recording_tag(wav, SF_STR_COMMENT),
              std::string("a tone of ") + GetParam().hz + " Hz, for 20 s");
}

// 18.21 Hz is 1821 hundredths, and 119318000 / 1821 is 65523.3, so the divisor is 65523, close to
// the most a 16-bit timer can count. 20 Hz divides evenly into 59659.
INSTANTIATE_TEST_SUITE_P(Tones, RenderedExactTone,
                         testing::Values(ToneCase{"18.21", 65523}, ToneCase{"20", 59659},
                                         ToneCase{"25.5", 46791}, ToneCase{"34.99", 34100}),
                         [](const auto& info) {
                             // GoogleTest does not accept a dot in a test's name, so 18.21 becomes
                             // 18_21.
                             std::string name = info.param.hz;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

// ---- Live: the keys retune it as ever, down to the lowest tone and no further --------------

TEST(LiveExactTone, StartsWhereGivenAndTheKeysRetuneIt) {
    // Played live in a terminal, since the keys have to be pressed while the tone sounds.
    auto run = e2e::WavorSession::in_terminal({"--tone=18.21"});
    ASSERT_TRUE(e2e::pass_start_pages(*run)) << run->output();
    EXPECT_NE(run->output().find("This program will start at a 18.21 Hz tone. By pressing"),
              std::string::npos)
        << run->output();
    // A key is sent only after the waits for a report and its line end have succeeded, so the four
    // keys pair with the four reports expected below. The t goes up a hundredth to 18.22, the
    // first b comes back to 18.21, the second b finds the lowest tone and reports 18.21 again, and
    // Esc ends the run.
    for (const char* key : {"t", "b", "b", "\x1b"}) {
        ASSERT_TRUE(run->wait_for("Frequency requested=")) << run->output();
        ASSERT_TRUE(run->wait_for("\n")) << run->output();
        run->send(key);
    }
    EXPECT_EQ(run->wait_exit(), e2e::ExitStatus::code(0));
    EXPECT_EQ(e2e::report_lines(run->output()),
              (std::vector<std::string>{
                  "Frequency requested= 18.21 Hz,  Frequency calculated= 18.21 Hz",
                  "Frequency requested= 18.22 Hz,  Frequency calculated= 18.22 Hz",
                  "Frequency requested= 18.21 Hz,  Frequency calculated= 18.21 Hz",
                  "Frequency requested= 18.21 Hz,  Frequency calculated= 18.21 Hz",
              }));
    // The closing line gives the produced frequency to six places, which shows the effect of the
    // whole divisor that the two-place reports hide.
    EXPECT_TRUE(run->output().ends_with(" of tone; the last 18.21 Hz (produced 18.210094 Hz)\n"))
        << run->output();
}

// ---- A sweep in half-hertz steps ---------------------------------------------------------

TEST(RenderedExactSweep, LogsEachHalfHertzHeldHalfASecondAndSoundsIt) {
    ScratchFolder folder;
    std::string wav = folder.path("s.wav"), log = folder.path("s.csv");
    SoundResult run = run_wavor({{"--render", "--sweep=18.5:30:0.5", "--hold=0.5", "--count=1",
                                  "--bits=32", "--log=" + log, "--output=" + wav}});
    ASSERT_TRUE(run.exited);
    ASSERT_EQ(run.exit_code, 0) << run.errors;

    std::vector<Row> rows = log_rows(log);
    // From 18.5 to 30 in steps of 0.5 is 23 steps and so 24 tones. The row for the end makes 25.
    ASSERT_EQ(rows.size(), 25u) << file_text(log);
    Recording recording = read_recording(wav);
    ASSERT_TRUE(recording.opened);
    // Stops one short of the rows because each tone's end is read from the row after it; for the
    // last tone that is the end row.
    for (size_t i = 0; i < 24; ++i) {
        SCOPED_TRACE("tone " + std::to_string(i));
        char hz[16];
        // %g drops trailing zeros, so the second tone is compared as 19 and not 19.0.
        snprintf(hz, sizeof hz, "%g", 18.5 + 0.5 * (double)i);
        EXPECT_EQ(rows[i].at("requested_hz"), hz);
        EXPECT_EQ(rows[i].at("event"), i == 0 ? "start" : "step");
        // Each hold: half a second and the hold timer's hundredth.
        long long frame = atoll(rows[i].at("frame").c_str());
        long long next = atoll(rows[i + 1].at("frame").c_str());
        // 0.51 s at 48000 frames a second is 24480 frames.
        EXPECT_EQ(next - frame, (long long)(0.51 * RATE));
        double produced = produced_hz(rows[i]);
        EXPECT_NEAR(middle_frequency(recording, frame, next), produced, produced * 0.1e-6);
    }
    EXPECT_EQ(rows[24].at("why"), "sweep_end");
    // 24 holds of 24480 frames make 587520, so nothing is added before the first tone or after the
    // last.
    EXPECT_EQ(recording.samples.size(), size_t(24 * 0.51 * RATE));
    EXPECT_EQ(recording_tag(wav, SF_STR_COMMENT),
              "tones from 18.5 Hz to 30 Hz in steps of 0.5 Hz, each held 0.5 s, until 1 end is "
              "reached");
}

// ---- The summary's estimate is the render's length ---------------------------------------

TEST(RenderedExactSweep, SummaryShowsTheValuesAndEstimatesTheRendersLength) {
    ScratchFolder folder;
    std::string wav = folder.path("s.wav");
    SoundResult run =
        run_wavor({{"--render", "--sweep=18.5:30:0.5", "--hold=0.5", "--output=" + wav}});
    ASSERT_TRUE(run.exited);
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    for (const char* line : {"This program will start at a 18.5 Hz tone. \n",
                             "This program will hold each tone for 0.5 seconds. \n",
                             "This program will first go UP from 18.5 Hz to 30 Hz in 0.5 Hz "
                             "steps. \n",
                             "direction 9 times.\n"}) {
        EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
    }
    std::smatch estimate;
    // The number is captured as text, so that it can be compared both as a length and digit for
    // digit.
    ASSERT_TRUE(std::regex_search(run.output, estimate,
                                  std::regex("approximately:\n\t\t([0-9.]+) Seconds.\n")))
        << run.output;
    Recording recording = read_recording(wav);
    ASSERT_TRUE(recording.opened);
    // Rounded, because the product of seconds and rate is a floating-point value that may fall
    // just below the whole number of frames.
    EXPECT_EQ(llround(std::stod(estimate[1]) * RATE), (long long)recording.samples.size());
    // Ten passes with nine turns: the first plays 24 tones and each later one 23, as the tone at a
    // turn is not repeated. That is 24 + 9 * 23 = 231 holds of 0.51 s, or 117.81 s.
    EXPECT_EQ(estimate[1], "117.81");
}

// ---- The same sweep from the words and from the options ----------------------------------

struct SameSweepCase {
    // One sweep written in two ways, as the program's own words and as options; both must lead to
    // the same files.
    const char* name;
    std::vector<std::string> words;
    std::vector<std::string> options;
};

void PrintTo(const SameSweepCase& c, std::ostream* out) { *out << c.name; }

class SameSweep : public testing::TestWithParam<SameSweepCase> {};

// Runs both spellings with the same outputs, removes what depends on the time or the command line,
// and then compares the log, labels, plot and samples.
TEST_P(SameSweep, GivesTheSameRecordingAndRecord) {
    ScratchFolder folder;
    std::vector<Recording> recordings;
    std::vector<std::vector<Row>> logs;
    std::vector<std::string> labels, plots;
    for (const std::vector<std::string>* way : {&GetParam().words, &GetParam().options}) {
        // `logs` grows by one in each turn, so the files are named s0 and s1 and the second run
        // does not overwrite the first.
        std::string name = folder.path("s" + std::to_string(logs.size()));
        SoundRun run = {{"--render", "--quiet", "--output=" + name + ".wav",
                         "--log=" + name + ".csv", "--labels=" + name + ".txt",
                         "--plot=" + name + ".svg"}};
        run.args.insert(run.args.end(), way->begin(), way->end());
        SoundResult result = run_wavor(run);
        ASSERT_TRUE(result.exited);
        ASSERT_EQ(result.exit_code, 0) << result.errors;
        recordings.push_back(read_recording(name + ".wav"));
        ASSERT_TRUE(recordings.back().opened);
        logs.push_back(log_rows(name + ".csv"));
        // Left in, this column would make the two logs differ even when the sweeps are the same.
        for (Row& row : logs.back()) row.erase("utc");  // the wall clock at each run
        labels.push_back(file_text(name + ".txt"));
        // The plot's title names the command line and the minute it ran.
        plots.push_back(
            std::regex_replace(file_text(name + ".svg"), std::regex("class=\"title\"[^<]*<"), ""));
    }
    // Makes sure there is a real sweep to compare, so that two nearly empty logs cannot pass as
    // equal.
    ASSERT_GT(logs[0].size(), 3u);
    EXPECT_EQ(logs[0], logs[1]);
    EXPECT_EQ(labels[0], labels[1]);
    EXPECT_EQ(plots[0], plots[1]);
    ASSERT_EQ(recordings[0].samples.size(), recordings[1].samples.size());
    // Compared inside EXPECT_TRUE so that a difference does not print the samples themselves.
    EXPECT_TRUE(recordings[0].samples == recordings[1].samples);
}

// The first pair leaves step and hold unsaid on both sides, so it also checks that the defaults
// agree. In the second, /I is the third part of --sweep, /S is --hold and /C is --count; its range
// of 5 Hz is no multiple of the step of 2, so both ways must treat the uneven end alike.
INSTANTIATE_TEST_SUITE_P(
    Sweeps, SameSweep,
    testing::Values(SameSweepCase{"Defaults", {"35", "38", "/C:2"}, {"--sweep=35:38", "--count=2"}},
                    SameSweepCase{"DownwardWithAStepAndHold",
                                  {"45", "40", "/I:2", "/S:3", "/C:3"},
                                  {"--sweep=45:40:2", "--hold=3", "--count=3"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Refusals: before anything is made ---------------------------------------------------

class ExactToneRefusal : public testing::TestWithParam<std::vector<std::string>> {};

// A recording and a log are both asked for, so that either would show up in the folder if it were
// created before the values are checked.
TEST_P(ExactToneRefusal, ExitsWithTwoAndCreatesNothing) {
    ScratchFolder folder;
    SoundRun run = {{"--render", "--duration=1", "--output=" + folder.path("r.wav"),
                     "--log=" + folder.path("r.csv")}};
    // The refused values come after valid options, so the refusal has to hold even when the rest
    // of the command line is in order.
    run.args.insert(run.args.end(), GetParam().begin(), GetParam().end());
    SoundResult result = run_wavor(run);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_TRUE(result.errors.starts_with("wavor: ")) << result.errors;
    EXPECT_EQ(result.output, "");
    // The folder starts fresh for each case, so anything found in it comes from this run.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path("")));
}

// 18.2 Hz would need the divisor 65559, more than a 16-bit timer can count, so 18.21 is the lowest
// tone. 20.001 is finer than a hundredth, a step of 0 would never move, a step of 5 is larger than
// the 1 Hz between 20 and 21, and the last case gives a tone both as an option and as a word.
INSTANTIATE_TEST_SUITE_P(Values, ExactToneRefusal,
                         testing::Values(std::vector<std::string>{"--tone=18.2"},
                                         std::vector<std::string>{"--tone=700"},
                                         std::vector<std::string>{"--tone=20.001"},
                                         std::vector<std::string>{"--sweep=30:20:0"},
                                         std::vector<std::string>{"--sweep=20:21:5"},
                                         std::vector<std::string>{"--hold=0"},
                                         std::vector<std::string>{"--tone=20", "440"}));

}  // namespace
}  // namespace sound_e2e
