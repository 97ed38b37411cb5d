// The record of a run, read back from the real binary's files: the log (CSV and JSON Lines),
// the label track, the recording's cue points and tags, the plot, and the screen left as it
// was without them.
#include <math.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "audio_measure.h"
#include "private_sound_server.h"
#include "record_files.h"
#include "sound_run.h"
#include "wavor_session.h"

namespace sound_e2e {
namespace {

const char* const DISK_AUDIO[] = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=/dev/null"};
const std::vector<std::string> NO_DEVICE = {DISK_AUDIO[0], DISK_AUDIO[1]};

std::string read_text(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

bool exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// The divisor and produced frequency, worked out here from their definitions.
unsigned divisor_of(double hz) { return 119318000u / (unsigned)llround(hz * 100); }
std::string produced_text(unsigned divisor) {
    unsigned long long micro = 1193180000000ull / divisor;
    char text[32];
    snprintf(text, sizeof text, "%llu.%06llu", micro / 1000000, micro % 1000000);
    return text;
}
std::string six_decimals(double value) {
    char text[32];
    snprintf(text, sizeof text, "%.6f", value);
    return text;
}

// A frame's time in seconds, to the microsecond (half a microsecond rounds up), worked out in
// whole numbers.
std::string frame_seconds_text(long long frame, long long rate) {
    long long micros = (frame * 1000000 + rate / 2) / rate;
    char text[32];
    snprintf(text, sizeof text, "%lld.%06lld", micros / 1000000, micros % 1000000);
    return text;
}

const std::regex UTC_FORMAT(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");

// ---- A rendered sweep: log, labels, cue points and the sound agree ----------------------

struct SweepRecordCase {
    const char* name;
    std::vector<std::string> words;
    double hold_s;                    // one hold as the render clock counts it
    std::vector<double> tones_hz;     // the sweep's tones in order
    std::vector<std::string> events;  // start, step or turn for each
    std::vector<int> counts;          // passes left at each
};

class RenderedRecord : public testing::TestWithParam<SweepRecordCase> {};

TEST_P(RenderedRecord, LogLabelsCuesAndSoundAgree) {
    const SweepRecordCase& c = GetParam();
    ScratchFolder folder;
    std::string wav = folder.path("r.wav"), log = folder.path("r.csv"),
                labels = folder.path("r.txt");
    std::vector<std::string> args = {"--render", "--output=" + wav, "--log=" + log,
                                     "--labels=" + labels};
    args.insert(args.end(), c.words.begin(), c.words.end());
    SoundResult run = run_wavor({args});
    ASSERT_TRUE(run.exited);
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    // Standard error is no terminal here: no last word.
    EXPECT_EQ(run.errors, "");

    const int rate = 48000;
    std::vector<Row> rows = parse_csv(read_text(log));
    size_t tones = c.tones_hz.size();
    ASSERT_EQ(rows.size(), tones + 1) << read_text(log);
    for (size_t i = 0; i <= tones; ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        const Row& row = rows[i];
        bool stop = i == tones;
        double hz = c.tones_hz[stop ? tones - 1 : i];
        EXPECT_TRUE(std::regex_match(row.at("utc"), UTC_FORMAT)) << row.at("utc");
        EXPECT_EQ(row.at("event"), stop ? "stop" : c.events[i]);
        EXPECT_EQ(row.at("why"), stop ? "sweep_end" : "");
        EXPECT_EQ(row.at("key"), "");
        // Every change falls on a whole number of holds by the render's clock.
        EXPECT_EQ(row.at("seconds"), six_decimals(i * c.hold_s));
        EXPECT_EQ(atoll(row.at("frame").c_str()) - atoll(rows[0].at("frame").c_str()),
                  llround(i * c.hold_s * rate));
        EXPECT_EQ(atof(row.at("requested_hz").c_str()), hz);
        EXPECT_EQ(row.at("divisor"), std::to_string(divisor_of(hz)));
        EXPECT_EQ(row.at("produced_hz"), produced_text(divisor_of(hz)));
        EXPECT_EQ(row.at("count"), std::to_string(stop ? 0 : c.counts[i]));
    }

    // A label per tone, from its start to the next change, in the recording's seconds.
    std::vector<Label> marks = parse_labels(read_text(labels));
    ASSERT_EQ(marks.size(), tones);
    std::vector<Cue> cues = read_cues(wav);
    ASSERT_EQ(cues.size(), tones + 1);
    Recording recording = read_recording(wav);
    ASSERT_TRUE(recording.opened);
    // The first frame named is where the tone's first band-limited step begins: the sound
    // crosses half its first level within that step's kernel (48 frames) after it.
    long long first = atoll(rows[0].at("frame").c_str());
    size_t rise = 0;
    while (rise < recording.samples.size() && fabs(recording.samples[rise]) < 0.2) ++rise;
    EXPECT_GE((long long)rise, first);
    EXPECT_LE((long long)rise, first + 48);
    for (size_t i = 0; i < tones; ++i) {
        SCOPED_TRACE("tone " + std::to_string(i));
        long long frame = atoll(rows[i].at("frame").c_str());
        long long next = atoll(rows[i + 1].at("frame").c_str());
        EXPECT_EQ(llround(marks[i].start * rate), frame);
        EXPECT_EQ(llround(marks[i].end * rate), next);
        EXPECT_EQ(cues[i].frame, frame);
        std::string text =
            rows[i].at("produced_hz") + " Hz (divisor " + rows[i].at("divisor") + ")";
        EXPECT_EQ(marks[i].text, text);
        EXPECT_EQ(cues[i].name, text);
        // The sound between the labels, measured over all but a tenth at either end.
        size_t from = (size_t)(frame + (next - frame) / 10),
               to = (size_t)(next - (next - frame) / 10);
        ASSERT_LE(to, recording.samples.size() + 100);
        double measured = measure_frequency(recording.samples.data() + from, to - from, rate);
        double produced = 1193180.0 / atoi(rows[i].at("divisor").c_str());
        EXPECT_NEAR(measured, produced, produced * 0.1e-6);
    }
    // The stop is heard just past the file's end, where its cue stands.
    EXPECT_EQ(cues[tones].frame, recording.samples.size());
    EXPECT_LE((long long)recording.samples.size(), atoll(rows[tones].at("frame").c_str()));

    // The tags: the command line, the program, the date, the tones asked for.
    std::string title = "wavor";
    for (const std::string& word : c.words) title += " " + word;
    EXPECT_EQ(recording_tag(wav, SF_STR_TITLE), title);
    EXPECT_EQ(recording_tag(wav, SF_STR_SOFTWARE).rfind("wavor ", 0), 0u);
    EXPECT_NE(recording_tag(wav, SF_STR_DATE), "");
    EXPECT_NE(recording_tag(wav, SF_STR_COMMENT).find("from 35 Hz to"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Sweeps, RenderedRecord,
                         testing::Values(SweepRecordCase{"OnePass",
                                                         {"35", "38", "/C:1"},
                                                         2.01,
                                                         {35, 36, 37, 38},
                                                         {"start", "step", "step", "step"},
                                                         {1, 1, 1, 1}},
                                         SweepRecordCase{"TurnWithTheCountLeft",
                                                         {"35", "37", "/S:3", "/C:2"},
                                                         3.01,
                                                         {35, 36, 37, 36, 35},
                                                         {"start", "step", "step", "turn", "step"},
                                                         {2, 2, 2, 1, 1}}),
                         [](const testing::TestParamInfo<SweepRecordCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- AIFF has markers too -----------------------------------------------------------------

TEST(RecordCues, AiffCarriesAMarkerAtEveryChange) {
    ScratchFolder folder;
    std::string aiff = folder.path("r.aiff"), log = folder.path("r.csv");
    SoundResult run =
        run_wavor({{"--render", "--output=" + aiff, "--log=" + log, "35", "36", "/C:1"}});
    ASSERT_TRUE(run.exited);
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    std::vector<Row> rows = parse_csv(read_text(log));
    std::vector<Cue> cues = read_cues(aiff);
    ASSERT_EQ(cues.size(), rows.size());
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
        EXPECT_EQ(std::to_string(cues[i].frame), rows[i].at("frame"));
    }
    EXPECT_EQ(cues[0].name, "35.000880 Hz (divisor 34090)");
    EXPECT_EQ(cues.back().name, "stop (sweep_end)");
    EXPECT_EQ(cues.back().frame, read_recording(aiff).samples.size());
}

// ---- CSV and JSON Lines carry the same rows ---------------------------------------------

TEST(RecordLog, CsvAndJsonLinesCarryTheSameRows) {
    ScratchFolder folder;
    std::vector<Row> tables[2];
    const char* names[2] = {"r.csv", "r.jsonl"};
    for (int i = 0; i < 2; ++i) {
        std::string log = folder.path(names[i]);
        SoundResult run = run_wavor({{"--render", "--output=" + folder.path("r.wav"),
                                      "--log=" + log, "35", "37", "/S:3", "/C:2"}});
        ASSERT_EQ(run.exit_code, 0) << run.errors;
        std::string text = read_text(log);
        tables[i] = i == 0 ? parse_csv(text) : parse_jsonl(text);
        for (Row& row : tables[i]) {
            // The only column that differs between two runs: when each was made.
            EXPECT_TRUE(std::regex_match(row["utc"], UTC_FORMAT)) << row["utc"];
            row.erase("utc");
        }
    }
    ASSERT_EQ(tables[0].size(), 6u);
    EXPECT_EQ(tables[0], tables[1]);
    EXPECT_EQ(tables[0][0].size(), 9u);
}

// ---- The screen is the same with and without the record -----------------------------------

struct ScreenCase {
    const char* name;
    std::vector<std::string> args;  // wavor's words; --output=R names the scratch recording
    std::string keys;
    bool sounds;  // a tone is heard, so the log has rows
};

class RecordLeavesTheScreen : public testing::TestWithParam<ScreenCase> {};

TEST_P(RecordLeavesTheScreen, OutputExitAndErrorsUnchanged) {
    const ScreenCase& c = GetParam();
    ScratchFolder folder;
    SoundResult results[2];
    for (int with = 0; with < 2; ++with) {
        std::vector<std::string> args;
        for (const std::string& word : c.args) {
            args.push_back(word == "--output=R" ? "--output=" + folder.path("r.wav") : word);
        }
        if (with) {
            args.insert(args.begin(),
                        {"--log=" + folder.path("r.csv"), "--labels=" + folder.path("r.txt"),
                         "--plot=" + folder.path("r.svg")});
        }
        results[with] = run_wavor({args, NO_DEVICE, c.keys});
    }
    EXPECT_EQ(results[1].output, results[0].output);
    EXPECT_EQ(results[1].errors, results[0].errors);
    EXPECT_EQ(results[1].exit_code, results[0].exit_code);
    std::vector<Row> rows = parse_csv(read_text(folder.path("r.csv")));
    EXPECT_EQ(rows.empty(), !c.sounds);
    EXPECT_EQ(exists(folder.path("r.svg")), c.sounds);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RecordLeavesTheScreen,
    testing::Values(
        ScreenCase{"RenderedSweep", {"--render", "--output=R", "35", "38", "/C:1"}, "", true},
        ScreenCase{
            "RenderedKeyboardTone", {"--render", "--output=R", "--duration=1", "440"}, "", true},
        ScreenCase{"LiveToneEndedByDuration", {"--duration=0.3", "440"}, START_KEYS, true},
        ScreenCase{
            "LiveSweepToTheInputsEnd", {"--duration=0.5", "35", "36", "/S:0"}, START_KEYS, true},
        ScreenCase{"UsageHelp", {"/H"}, "\r\r\r\r\r\r\r\r\r\r", false},
        ScreenCase{"EscAtTheTitlePage", {"440"}, "\x1b", false},
        ScreenCase{"StepLargerThanTheSpan", {"35", "36", "/I:5"}, "", false}),
    [](const testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

// ---- Before the tone nothing is replaced --------------------------------------------------

TEST(RecordFiles, ARunWithoutToneLeavesALogThereAsItWasAndWritesAHeaderWhereNoneWas) {
    ScratchFolder folder;
    std::string old_log = folder.path("old.csv"), new_log = folder.path("new.jsonl");
    std::string new_csv = folder.path("new.csv");
    { std::ofstream(old_log) << "the last experiment\n"; }
    for (const std::string& log : {old_log, new_log, new_csv}) {
        SoundResult run = run_wavor(
            {{"--log=" + log, "--labels=" + folder.path("l.txt"), "440"}, NO_DEVICE, "\x1b"});
        EXPECT_EQ(run.exit_code, 0) << run.errors;
    }
    EXPECT_EQ(read_text(old_log), "the last experiment\n");
    EXPECT_EQ(read_text(new_csv),
              "utc,seconds,event,key,why,requested_hz,divisor,produced_hz,count,frame\n");
    EXPECT_TRUE(exists(new_log));
    EXPECT_EQ(read_text(new_log), "");
    EXPECT_FALSE(exists(folder.path("l.txt")));
}

struct BadRecordOption {
    const char* name;
    std::string option;  // FOLDER stands for the scratch folder
    std::string message;
};

class RecordOptionRefused : public testing::TestWithParam<BadRecordOption> {};

TEST_P(RecordOptionRefused, BeforeAnyPageAndNothingMade) {
    const BadRecordOption& c = GetParam();
    ScratchFolder folder;
    std::string option = std::regex_replace(c.option, std::regex("FOLDER"), folder.path(""));
    SoundResult run = run_wavor({{option, "--output=" + folder.path("r.wav"), "440"}, NO_DEVICE});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.output, "");
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    EXPECT_FALSE(exists(folder.path("r.wav")));
}

INSTANTIATE_TEST_SUITE_P(
    Options, RecordOptionRefused,
    testing::Values(
        BadRecordOption{"LogInAMissingFolder", "--log=FOLDER/none/r.csv", "wavor: cannot write "},
        BadRecordOption{"LabelsAFolder", "--labels=FOLDER", "it is a folder"},
        BadRecordOption{"PlotNotSvg", "--plot=FOLDER/r.png", "ending in .svg"},
        BadRecordOption{"LogOnTheRecording", "--log=FOLDER/r.wav", "name the same file"},
        BadRecordOption{"EmptyLog", "--log=", "needs a file name"}),
    [](const testing::TestParamInfo<BadRecordOption>& info) {
        return std::string(info.param.name);
    });

// ---- How a stop is told -------------------------------------------------------------------

TEST(RecordLog, DurationStopIsToldAsSuch) {
    ScratchFolder folder;
    std::string log = folder.path("r.jsonl");
    SoundResult run = run_wavor({{"--render", "--output=" + folder.path("r.flac"), "--log=" + log,
                                  "--duration=1.5", "440"}});
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    std::vector<Row> rows = parse_jsonl(read_text(log));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at("event"), "start");
    EXPECT_EQ(rows[0].at("count"), "");
    EXPECT_EQ(rows[1].at("event"), "stop");
    EXPECT_EQ(rows[1].at("why"), "duration");
    EXPECT_EQ(rows[1].at("key"), "");
    EXPECT_EQ(rows[1].at("seconds"), "1.500000");
    EXPECT_EQ(atoll(rows[1].at("frame").c_str()) - atoll(rows[0].at("frame").c_str()), 72000);
}

struct CutStopCase {
    const char* name;
    bool live;
    const char* hold;      // --hold of --sweep=20:21: its second tone starts one hold in
    const char* count;     // --count
    const char* duration;  // --duration, inside the second tone
    int signal_after_ms;   // SIGTERM after this (live only), 0: none
    long long frames;      // the recording's length
    const char* why;       // the stop row's cause and count
    const char* count_left;
};

class RecordCutStop : public testing::TestWithParam<CutStopCase> {};

// The hold that --duration cut sounds on to its end, and the sweep's next move is made there:
// a turn, the end of the sweep, or a signal in the meantime. None of that is in the recording,
// so the stop row says the duration ended it, with the count of the last tone the file holds;
// a sweep that ends within the duration ends as itself.
TEST_P(RecordCutStop, StopRowTellsWhatEndedTheRecording) {
    const CutStopCase& c = GetParam();
    ScratchFolder folder;
    std::string file = folder.path("cut.wav"), log = folder.path("cut.csv");
    SoundRun run{{c.live ? "--yes" : "--render", "--quiet", "--output=" + file, "--log=" + log,
                  "--sweep=20:21", std::string("--hold=") + c.hold,
                  std::string("--count=") + c.count, std::string("--duration=") + c.duration},
                 NO_DEVICE};
    if (c.signal_after_ms > 0) {
        run.signal_number = SIGTERM;
        run.signal_after = std::chrono::milliseconds(c.signal_after_ms);
    }
    SoundResult result = run_wavor(run);
    ASSERT_TRUE(c.signal_after_ms > 0 ? result.killed_by == SIGTERM : result.exit_code == 0)
        << result.errors;
    Recording recording = read_recording(file);
    ASSERT_TRUE(recording.opened);
    EXPECT_EQ((long long)recording.samples.size(), c.frames);

    std::vector<Row> rows = parse_csv(read_text(log));
    ASSERT_EQ(rows.size(), 3u) << read_text(log);
    EXPECT_EQ(rows[1].at("event"), "step");
    EXPECT_EQ(rows[1].at("count"), c.count);
    EXPECT_EQ(rows[2].at("event"), "stop");
    EXPECT_EQ(rows[2].at("why"), c.why);
    EXPECT_EQ(rows[2].at("count"), c.count_left);
    EXPECT_EQ(atoll(rows[2].at("frame").c_str()), c.frames);
}

INSTANTIATE_TEST_SUITE_P(
    Sweeps, RecordCutStop,
    testing::Values(
        CutStopCase{"CutBeforeTheSweepsEnd", false, "1", "1", "1.5", 0, 72000, "duration", "1"},
        CutStopCase{"CutBeforeATurn", false, "1", "3", "1.5", 0, 72000, "duration", "3"},
        CutStopCase{"SweepEndsAtTheDuration", false, "1", "1", "2.02", 0, 96960, "sweep_end", "0"},
        CutStopCase{"SweepEndsWithin", false, "1", "1", "3", 0, 96960, "sweep_end", "0"},
        CutStopCase{"LiveCutBeforeTheSweepsEnd", true, "1", "1", "1.5", 0, 72000, "duration", "1"},
        // The signal comes well after the cut (3.05 s) and well before the hold's end (6.02 s).
        CutStopCase{"LiveSignalAfterTheCut", true, "3", "3", "3.05", 4500, 146400, "duration",
                    "3"}),
    [](const testing::TestParamInfo<CutStopCase>& info) { return std::string(info.param.name); });

// ---- The plot --------------------------------------------------------------------------------

// A tick label's value and where it stands, read from the SVG.
struct Tick {
    double position, value;
};

std::vector<Tick> ticks(const std::string& svg, const std::string& kind, const char* axis) {
    std::vector<Tick> found;
    std::regex tick("<text class=\"" + kind +
                    "\" x=\"([0-9.]+)\" y=\"([0-9.]+)\"[^>]*>([0-9.]+)</text>");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), tick); it != std::sregex_iterator();
         ++it) {
        double x = atof((*it)[1].str().c_str()), y = atof((*it)[2].str().c_str());
        found.push_back({axis[0] == 'x' ? x : y - 4, atof((*it)[3].str().c_str())});
    }
    return found;
}

// The line through the ticks: value = a + b * position.
void fit(const std::vector<Tick>& t, double& a, double& b) {
    ASSERT_GE(t.size(), 2u);
    b = (t.back().value - t.front().value) / (t.back().position - t.front().position);
    a = t.front().value - b * t.front().position;
    for (const Tick& tick : t) EXPECT_NEAR(a + b * tick.position, tick.value, fabs(b) * 0.02);
}

TEST(RecordPlot, ValidSvgWhoseStepsAreTheLogsRows) {
    ScratchFolder folder;
    std::string svg_path = folder.path("r.svg"), log = folder.path("r.csv");
    SoundResult run = run_wavor({{"--render", "--output=" + folder.path("r.wav"), "--log=" + log,
                                  "--plot=" + svg_path, "35", "38", "/C:1"}});
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    ASSERT_EQ(system(("xmllint --noout '" + svg_path + "'").c_str()), 0);
    std::string png = folder.path("r.png");
    ASSERT_EQ(system(("rsvg-convert -o '" + png + "' '" + svg_path + "' 2>&1").c_str()), 0);
    EXPECT_EQ(read_text(png).substr(1, 3), "PNG");

    std::string svg = read_text(svg_path);
    // Titled with the command line and the date.
    EXPECT_TRUE(std::regex_search(
        svg,
        std::regex(R"(class="title"[^>]*>wavor 35 38 /C:1 .* \d{4}-\d\d-\d\d \d\d:\d\d UTC<)")))
        << svg.substr(0, 800);
    EXPECT_NE(svg.find("time (s)"), std::string::npos);
    double ta, tb, fa, fb;
    fit(ticks(svg, "x-tick", "x"), ta, tb);
    fit(ticks(svg, "y-tick", "y"), fa, fb);

    std::smatch path;
    ASSERT_TRUE(std::regex_search(svg, path, std::regex("id=\"steps\" d=\"([^\"]+)\"")));
    std::vector<std::pair<double, double>> corners;
    std::regex point("[ML]([0-9.]+),([0-9.]+)");
    std::string d = path[1].str();
    for (auto it = std::sregex_iterator(d.begin(), d.end(), point); it != std::sregex_iterator();
         ++it) {
        corners.push_back({atof((*it)[1].str().c_str()), atof((*it)[2].str().c_str())});
    }
    std::vector<Row> rows = parse_csv(read_text(log));
    ASSERT_EQ(corners.size(), 2 * (rows.size() - 1));
    // Each tone's two corners: its start and its end (the next row) at its frequency, to a
    // hundredth of a pixel as the drawing is written.
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
        SCOPED_TRACE("tone " + std::to_string(i));
        double hz = atof(rows[i].at("produced_hz").c_str());
        EXPECT_NEAR(ta + tb * corners[2 * i].first, atof(rows[i].at("seconds").c_str()),
                    fabs(tb) * 0.01);
        EXPECT_NEAR(ta + tb * corners[2 * i + 1].first, atof(rows[i + 1].at("seconds").c_str()),
                    fabs(tb) * 0.01);
        EXPECT_NEAR(fa + fb * corners[2 * i].second, hz, fabs(fb) * 0.01);
        EXPECT_NEAR(fa + fb * corners[2 * i + 1].second, hz, fabs(fb) * 0.01);
    }
}

// ---- Nothing beyond the file ------------------------------------------------------------

// The x of each corner of the plot's steps, as the time axis reads it.
std::vector<double> plot_corner_seconds(const std::string& svg) {
    double ta, tb;
    fit(ticks(svg, "x-tick", "x"), ta, tb);
    std::vector<double> seconds;
    std::smatch path;
    if (!std::regex_search(svg, path, std::regex("id=\"steps\" d=\"([^\"]+)\""))) return seconds;
    std::string d = path[1].str();
    std::regex point("[ML]([0-9.]+),([0-9.]+)");
    for (auto it = std::sregex_iterator(d.begin(), d.end(), point); it != std::sregex_iterator();
         ++it) {
        seconds.push_back(ta + tb * atof((*it)[1].str().c_str()));
    }
    return seconds;
}

struct CutCase {
    const char* name;
    bool live;
    int rate;
    int bits;
    const char* type;  // wav or aiff: the two that carry cue points
    const char* hold;  // /S:, longer than --duration=3 or not
};

class RecordEndsWithTheRecording : public testing::TestWithParam<CutCase> {};

// --duration=3 cuts a sweep inside a hold: the recording holds 3 s, and so does its record.
// The stop is at the file's last frame, the labels and the plot end there, every cue lies in
// the file and names the tone the file holds from there, and no tone that only sounded after
// the cut (the rest of the hold sounds on) is in the log.
TEST_P(RecordEndsWithTheRecording, StopLabelsCuesAndPlotEndAtTheFilesEnd) {
    const CutCase& c = GetParam();
    ScratchFolder folder;
    std::string file = folder.path(std::string("cut.") + c.type), log = folder.path("cut.csv"),
                labels = folder.path("cut.txt"), plot = folder.path("cut.svg");
    std::vector<std::string> args = {c.live ? "--yes" : "--render",
                                     "--quiet",
                                     "--duration=3",
                                     "--rate=" + std::to_string(c.rate),
                                     "--bits=" + std::to_string(c.bits),
                                     "--output=" + file,
                                     "--log=" + log,
                                     "--labels=" + labels,
                                     "--plot=" + plot,
                                     "35",
                                     "40",
                                     c.hold};
    SoundResult run = run_wavor({args, NO_DEVICE});
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    Recording recording = read_recording(file);
    ASSERT_TRUE(recording.opened);
    const long long frames = (long long)recording.samples.size();
    EXPECT_EQ(frames, 3LL * c.rate);

    std::vector<Row> rows = parse_csv(read_text(log));
    ASSERT_GE(rows.size(), 2u) << read_text(log);
    EXPECT_EQ(rows.back().at("event"), "stop");
    EXPECT_EQ(rows.back().at("why"), "duration");
    EXPECT_EQ(atoll(rows.back().at("frame").c_str()), frames);
    EXPECT_EQ(rows.back().at("seconds"), "3.000000");
    for (const Row& row : rows) EXPECT_LE(atoll(row.at("frame").c_str()), frames);

    std::vector<Label> marks = parse_labels(read_text(labels));
    ASSERT_EQ(marks.size(), rows.size() - 1);
    EXPECT_NEAR(marks.back().end, (double)frames / c.rate, 0.5 / c.rate);

    std::vector<double> corners = plot_corner_seconds(read_text(plot));
    ASSERT_FALSE(corners.empty());
    EXPECT_NEAR(corners.back(), 3.0, 0.01);

    std::vector<Cue> cues = read_cues(file);
    ASSERT_EQ(cues.size(), rows.size());
    EXPECT_EQ(cues.back().name, "stop (duration)");
    for (size_t i = 0; i + 1 < cues.size(); ++i) {
        SCOPED_TRACE("cue " + std::to_string(i) + ": " + cues[i].name);
        long long from = cues[i].frame, to = cues[i + 1].frame;
        ASSERT_LT(from, to);
        ASSERT_LE(to, frames);
        double named = atof(cues[i].name.c_str());
        double margin = 0.1 * c.rate;
        double measured = measure_frequency(recording.samples.data() + from + (long long)margin,
                                            (size_t)(to - from - 2 * margin), c.rate);
        EXPECT_NEAR(measured, named, 0.02);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sweeps, RecordEndsWithTheRecording,
    testing::Values(CutCase{"Render8000InALongHold", false, 8000, 16, "wav", "/S:10"},
                    CutCase{"Render48000Float", false, 48000, 32, "aiff", "/S:2"},
                    CutCase{"Render192000", false, 192000, 16, "wav", "/S:2"},
                    CutCase{"Live8000Float", true, 8000, 32, "wav", "/S:2"},
                    CutCase{"Live48000", true, 48000, 16, "aiff", "/S:2"},
                    CutCase{"Live192000Float", true, 192000, 32, "aiff", "/S:2"}),
    [](const testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

// ---- A render stopped by a signal -------------------------------------------------------

// A fast sweep rendered until SIGINT, which comes in the middle of it: the render is noticed
// to be over at the key test right after a step, yet the record ends on the last tone the
// file holds. Every row's time is its frame's, the stop's too; no tone of zero length ends
// the log or the labels (the cues are made from the log's rows, more of them here than a
// reader takes).
TEST(RecordRenderSignal, EndsOnTheLastToneTheFileHolds) {
    ScratchFolder folder;
    std::string file = folder.path("s.wav"), log = folder.path("s.csv"),
                labels = folder.path("s.txt");
    SoundRun run{{"--render", "--quiet", "--rate=8000", "--output=" + file, "--log=" + log,
                  "--labels=" + labels, "--sweep=20:30:0.01", "--hold=0.05", "--count=400"}};
    run.signal_number = SIGINT;
    run.signal_after = std::chrono::milliseconds(150);
    SoundResult result = run_wavor(run);
    ASSERT_EQ(result.killed_by, SIGINT) << result.errors;
    Recording recording = read_recording(file);
    ASSERT_TRUE(recording.opened);
    const long long frames = (long long)recording.samples.size();

    std::vector<Row> rows = parse_csv(read_text(log));
    ASSERT_GE(rows.size(), 3u) << "the signal came after the sweep's first step";
    const Row& stop = rows.back();
    EXPECT_EQ(stop.at("event"), "stop");
    EXPECT_EQ(stop.at("why"), "signal");
    EXPECT_EQ(atoll(stop.at("frame").c_str()), frames);
    for (const Row& row : rows)
        ASSERT_EQ(row.at("seconds"), frame_seconds_text(atoll(row.at("frame").c_str()), 8000))
            << row.at("event") << " at frame " << row.at("frame");
    const Row& last_tone = rows[rows.size() - 2];
    EXPECT_LT(atoll(last_tone.at("frame").c_str()), frames)
        << "a " << last_tone.at("event") << " to " << last_tone.at("requested_hz")
        << " Hz that never sounded";
    EXPECT_EQ(stop.at("requested_hz"), last_tone.at("requested_hz"));
    EXPECT_EQ(stop.at("count"), last_tone.at("count"));

    std::vector<Label> marks = parse_labels(read_text(labels));
    ASSERT_EQ(marks.size(), rows.size() - 1);
    EXPECT_LT(marks.back().start, marks.back().end);
    EXPECT_NEAR(marks.back().end, (double)frames / 8000, 0.5 / 8000);
}

// ---- A live stop: the recording ends where the record says ------------------------------

enum class LiveSink { Paced, PipeWire };
enum class LiveStop { Esc, SweepEnd, Signal };

struct LiveStopCase {
    const char* name;
    LiveSink sink;
    LiveStop stop;
    std::vector<std::string> words;  // the run's own words after the record's
};

void PrintTo(const LiveStopCase& c, std::ostream* out) { *out << c.name; }

class LiveStopEndsTheRecording : public testing::TestWithParam<LiveStopCase> {};

// The device plays on after the stop, a latency's worth, so that the closing is heard: none
// of that is in the recording. It ends at the stop row's frame, where the last label, the
// stop's cue and the plot end too, and its last frames are the tone, not the silence after.
TEST_P(LiveStopEndsTheRecording, AtTheStopRowsFrame) {
    const LiveStopCase& c = GetParam();
    std::unique_ptr<PrivateSoundServer> server;
    std::vector<std::string> env = {"SDL_AUDIODRIVER=none_such"};  // paced by the wall clock
    if (c.sink == LiveSink::PipeWire) {
        server = std::make_unique<PrivateSoundServer>();
        ASSERT_TRUE(server->ready()) << server->why();
        ASSERT_TRUE(server->add_sink("wavor_test", "wavor-test-sink")) << server->why();
        env = server->env();
    }
    ScratchFolder folder;
    std::string file = folder.path("k.wav"), log = folder.path("k.csv"),
                labels = folder.path("k.txt"), plot = folder.path("k.svg");
    std::vector<std::string> args = {
        "--yes",         "--quiet", "--output=" + file, "--log=" + log, "--labels=" + labels,
        "--plot=" + plot};
    args.insert(args.end(), c.words.begin(), c.words.end());
    auto run = e2e::WavorSession::with_pipe(e2e::Launch{args, env});
    e2e::ExitStatus expected = e2e::ExitStatus::code(0);
    if (c.stop != LiveStop::SweepEnd) {
        run->pause(std::chrono::milliseconds(1200));
        if (c.stop == LiveStop::Esc) run->send("\x1b");
        if (c.stop == LiveStop::Signal) {
            run->signal(SIGTERM);
            expected = e2e::ExitStatus::signal(SIGTERM);
        }
    }
    ASSERT_EQ(run->wait_exit(std::chrono::seconds(10)), expected) << run->errors();

    Recording recording = read_recording(file);
    ASSERT_TRUE(recording.opened);
    const long long frames = (long long)recording.samples.size();
    std::vector<Row> rows = parse_csv(read_text(log));
    ASSERT_GE(rows.size(), 2u);
    const Row& stop = rows.back();
    EXPECT_EQ(stop.at("event"), "stop");
    const char* why[] = {"esc", "sweep_end", "signal"};
    EXPECT_EQ(stop.at("why"), why[(int)c.stop]);
    EXPECT_EQ(atoll(stop.at("frame").c_str()), frames)
        << "the file is longer by " << frames - atoll(stop.at("frame").c_str());

    // Each row's time is its frame's, as the labels' are.
    for (const Row& row : rows)
        EXPECT_EQ(row.at("seconds"), frame_seconds_text(atoll(row.at("frame").c_str()), 48000))
            << row.at("event");

    std::vector<Label> marks = parse_labels(read_text(labels));
    ASSERT_EQ(marks.size(), rows.size() - 1);
    EXPECT_NEAR(marks.back().end, (double)frames / 48000, 0.5 / 48000);
    std::vector<Cue> cues = read_cues(file);
    ASSERT_EQ(cues.size(), rows.size());
    EXPECT_EQ(cues.back().frame, (uint32_t)frames);
    std::vector<double> corners = plot_corner_seconds(read_text(plot));
    ASSERT_FALSE(corners.empty());
    EXPECT_NEAR(corners.back(), (double)frames / 48000, 0.01);

    // The tone sounds up to the stop: a 40 Hz or 21 Hz square wave is nowhere near zero for
    // a whole millisecond.
    ASSERT_GT(frames, 48);
    float loudest = 0;
    for (long long i = frames - 48; i < frames; ++i)
        loudest = std::max(loudest, fabsf(recording.samples[(size_t)i]));
    EXPECT_GT(loudest, 0.1f);
}

const std::vector<std::string> SWEEP_OF_TWO = {"--sweep=20:21", "--hold=0.3", "--count=1"};

INSTANTIATE_TEST_SUITE_P(
    Stops, LiveStopEndsTheRecording,
    testing::Values(
        LiveStopCase{"PacedEsc", LiveSink::Paced, LiveStop::Esc, {"40"}},
        LiveStopCase{"PacedEscLatency200", LiveSink::Paced, LiveStop::Esc, {"--latency=200", "40"}},
        LiveStopCase{"PacedSweepEnd", LiveSink::Paced, LiveStop::SweepEnd, SWEEP_OF_TWO},
        LiveStopCase{"PacedSignal", LiveSink::Paced, LiveStop::Signal, {"40"}},
        LiveStopCase{"PipeWireEsc", LiveSink::PipeWire, LiveStop::Esc, {"40"}},
        LiveStopCase{
            "PipeWireEscLatency100", LiveSink::PipeWire, LiveStop::Esc, {"--latency=100", "40"}},
        LiveStopCase{"PipeWireSweepEnd", LiveSink::PipeWire, LiveStop::SweepEnd, SWEEP_OF_TWO},
        LiveStopCase{"PipeWireSignal", LiveSink::PipeWire, LiveStop::Signal, {"40"}}),
    [](const testing::TestParamInfo<LiveStopCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sound_e2e

// ---- A live run at a terminal: a line per key --------------------------------------------

namespace e2e {
namespace {

TEST(RecordLiveKeys, ALineForEveryKeyInOrder) {
    sound_e2e::ScratchFolder folder;
    std::string log = folder.path("keys.csv");
    auto run = WavorSession::in_terminal(
        Launch{{"--log=" + log, "440"}, {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=/dev/null"}});
    ASSERT_TRUE(pass_start_pages(*run)) << run->output();
    for (const char* key : {"q", "\x1b[6~", "z", "\x1b"}) {
        ASSERT_TRUE(run->wait_for("Frequency requested=")) << run->output();
        ASSERT_TRUE(run->wait_for("\n")) << run->output();
        run->pause(30ms);
        run->send(key);
    }
    EXPECT_EQ(run->wait_exit(), ExitStatus::code(0));
    std::vector<sound_e2e::Row> rows = sound_e2e::parse_csv(sound_e2e::read_text(log));
    ASSERT_EQ(rows.size(), 5u) << sound_e2e::read_text(log);
    const char* events[] = {"start", "retune", "retune", "retune", "stop"};
    // PgDn reads as 0 and then 'Q' (up by 100 Hz), and is named as the key it is.
    const char* keys[] = {"", "q", "PgDn", "z", "Esc"};
    const double tones[] = {440, 540, 640, 540, 540};
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_EQ(rows[i].at("event"), events[i]);
        EXPECT_EQ(rows[i].at("key"), keys[i]);
        EXPECT_EQ(rows[i].at("divisor"), std::to_string(sound_e2e::divisor_of(tones[i])));
        EXPECT_EQ(rows[i].at("frame"), "");  // no recording
        if (i > 0) {
            EXPECT_GT(rows[i].at("utc"), rows[i - 1].at("utc"));
            EXPECT_GT(atof(rows[i].at("seconds").c_str()), atof(rows[i - 1].at("seconds").c_str()));
        }
    }
    EXPECT_EQ(rows.back().at("why"), "esc");
    // The last word names the log.
    EXPECT_NE(run->output().find("logged in " + log + "\n"), std::string::npos) << run->output();
}

// A live run at a terminal retuned by three keys, then ended by `signal_number`: its log.
std::string log_of_a_signalled_run(int signal_number, const std::string& log,
                                   const std::string& labels) {
    auto run =
        WavorSession::in_terminal(Launch{{"--log=" + log, "--labels=" + labels, "440"},
                                         {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=/dev/null"}});
    EXPECT_TRUE(pass_start_pages(*run)) << run->output();
    for (const char* key : {"q", "w", "e"}) {
        EXPECT_TRUE(run->wait_for("Frequency requested=")) << run->output();
        EXPECT_TRUE(run->wait_for("\n")) << run->output();
        run->send(key);
    }
    EXPECT_TRUE(run->wait_for("Frequency requested= 551 Hz")) << run->output();
    run->pause(50ms);
    run->signal(signal_number);
    EXPECT_EQ(run->wait_exit(), ExitStatus::signal(signal_number));
    return sound_e2e::read_text(log);
}

TEST(RecordLiveKeys, ASignalStopIsTheLastRow) {
    sound_e2e::ScratchFolder folder;
    std::vector<sound_e2e::Row> rows = sound_e2e::parse_csv(
        log_of_a_signalled_run(SIGTERM, folder.path("r.csv"), folder.path("l.txt")));
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[3].at("event"), "retune");
    EXPECT_EQ(rows[4].at("event"), "stop");
    EXPECT_EQ(rows[4].at("why"), "signal");
    EXPECT_EQ(rows[4].at("requested_hz"), "551");
    EXPECT_EQ(sound_e2e::parse_labels(sound_e2e::read_text(folder.path("l.txt"))).size(), 4u);
}

TEST(RecordLiveKeys, KillNineLeavesEveryLineWritten) {
    sound_e2e::ScratchFolder folder;
    for (const char* name : {"r.csv", "r.jsonl"}) {
        std::string text = log_of_a_signalled_run(SIGKILL, folder.path(name), folder.path("l.txt"));
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\n');
        std::vector<sound_e2e::Row> rows = std::string(name).ends_with(".jsonl")
                                               ? sound_e2e::parse_jsonl(text)
                                               : sound_e2e::parse_csv(text);
        // The start and the three keys; no stop, as nothing ran after the kill.
        ASSERT_EQ(rows.size(), 4u) << text;
        const double tones[] = {440, 540, 550, 551};
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_TRUE(std::regex_match(rows[i].at("utc"), sound_e2e::UTC_FORMAT));
            EXPECT_EQ(rows[i].at("divisor"), std::to_string(sound_e2e::divisor_of(tones[i])));
        }
        // The labels of the tones that ended before the kill, each a whole line.
        std::string labels = sound_e2e::read_text(folder.path("l.txt"));
        EXPECT_EQ(sound_e2e::parse_labels(labels).size(), 3u);
        EXPECT_EQ(labels.back(), '\n');
    }
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// Live, the device plays from before the first page and the recording begins with the tone:
// the log's frames still name the recording's frames where each change is heard.
TEST(RecordLiveKeys, FramesNameTheLiveRecordingsFrames) {
    sound_e2e::ScratchFolder folder;
    std::string log = folder.path("r.csv"), wav = folder.path("r.wav");
    auto run =
        WavorSession::in_terminal(Launch{{"--log=" + log, "--output=" + wav, "440"},
                                         {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=/dev/null"}});
    ASSERT_TRUE(pass_start_pages(*run)) << run->output();
    for (const char* key : {"q", "\x1b"}) {
        ASSERT_TRUE(run->wait_for("Frequency requested=")) << run->output();
        ASSERT_TRUE(run->wait_for("\n")) << run->output();
        run->pause(400ms);
        run->send(key);
    }
    EXPECT_EQ(run->wait_exit(), ExitStatus::code(0));
    std::vector<sound_e2e::Row> rows = sound_e2e::parse_csv(sound_e2e::read_text(log));
    ASSERT_EQ(rows.size(), 3u);
    std::vector<sound_e2e::Cue> cues = sound_e2e::read_cues(wav);
    ASSERT_EQ(cues.size(), 3u);
    sound_e2e::Recording recording = sound_e2e::read_recording(wav);
    ASSERT_TRUE(recording.opened);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE("tone " + std::to_string(i));
        long long from = atoll(rows[i].at("frame").c_str()),
                  to = atoll(rows[i + 1].at("frame").c_str());
        EXPECT_EQ(cues[i].frame, (uint32_t)from);
        EXPECT_EQ(rows[i].at("seconds"), sound_e2e::frame_seconds_text(from, 48000));
        ASSERT_GT(to - from, 4000);
        ASSERT_LE((size_t)to, recording.samples.size());
        // The tone is there from the frame named to the next: measured over its middle.
        double hz = 1193180.0 / atoi(rows[i].at("divisor").c_str());
        double measured = measure_frequency(recording.samples.data() + from + 1000,
                                            (size_t)(to - from - 2000), recording.sample_rate);
        EXPECT_NEAR(measured, hz, hz * 1e-3);
        if (i == 0) {
            // Silence until the first step, whose kernel begins at the frame named.
            size_t rise = 0;
            while (rise < recording.samples.size() && fabs(recording.samples[rise]) < 0.2) ++rise;
            EXPECT_GE((long long)rise, from);
            EXPECT_LE((long long)rise, from + 48);
        }
    }
}

}  // namespace
}  // namespace e2e
