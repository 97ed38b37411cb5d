// One clock for the whole run: a suspend pauses it, so holds, --duration, the log and the
// recording all go on from where they were, and the recording has no gap for the stop.
#include <math.h>
#include <signal.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio_measure.h"
#include "private_sound_server.h"
#include "record_files.h"
#include "sound_run.h"
#include "wavor_session.h"

namespace sound_e2e {
namespace {

using namespace e2e;

const std::vector<std::string> DISK_DEVICE = {"SDL_AUDIODRIVER=disk",
                                              "SDL_DISKAUDIOFILE=/dev/null"};
const int RATE = 48000;

long long frame_of(const Row& row) { return atoll(row.at("frame").c_str()); }
double seconds_of(const Row& row) { return atof(row.at("seconds").c_str()); }

// Seconds from 1970 of a row's utc ("2026-12-23T19:05:02.417Z"), to the millisecond.
double utc_seconds_of(const Row& row) {
    const std::string& utc = row.at("utc");
    tm parts = {};
    strptime(utc.c_str(), "%Y-%m-%dT%H:%M:%S", &parts);
    return (double)timegm(&parts) + atof(utc.c_str() + 19);
}

// The longest stretch of digital near-silence in samples[from, to).
size_t longest_quiet(const std::vector<float>& samples, size_t from, size_t to) {
    size_t longest = 0, run = 0;
    for (size_t i = from; i < to && i < samples.size(); ++i) {
        run = fabsf(samples[i]) < 0.02f ? run + 1 : 0;
        if (run > longest) longest = run;
    }
    return longest;
}

// Waits until the run has stopped (state T), for at most two seconds.
bool stopped(WavorSession& run) {
    for (int i = 0; i < 100 && run.process_state() != 'T'; ++i) run.pause(20ms);
    return run.process_state() == 'T';
}

// The suspend and resume rows of a stop of `pause_s`: the run's time and the recording's frame
// stand still across it, its utc moves by the pause.
void expect_a_pause(const Row& suspend, const Row& resume, double pause_s) {
    EXPECT_EQ(suspend.at("event"), "suspend");
    EXPECT_EQ(resume.at("event"), "resume");
    EXPECT_EQ(suspend.at("seconds"), resume.at("seconds"));
    EXPECT_EQ(suspend.at("frame"), resume.at("frame"));
    double utc_apart = utc_seconds_of(resume) - utc_seconds_of(suspend);
    EXPECT_GT(utc_apart, pause_s - 0.1);
    EXPECT_LT(utc_apart, pause_s + 1.5);
}

// Ctrl-Z a second into the first of three 4-second holds, continued five seconds later: every
// hold still lasts its 4.01 s of sound, in the log and in the recording, which runs on
// without a gap where the run was stopped.
TEST(RunClock, CtrlZInAHoldPausesItAndTheRecordingRunsOnWithoutAGap) {
    ScratchFolder folder;
    std::string wav = folder.path("z.wav"), log = folder.path("z.csv");
    auto run = WavorSession::in_terminal(
        Launch{{"--yes", "--output=" + wav, "--log=" + log, "35", "37", "/S:4", "/C:1"},
               DISK_DEVICE,
               /*as_job=*/true});
    ASSERT_TRUE(run->wait_for("Frequency requested= 35 Hz")) << run->output();
    run->pause(1000ms);
    run->send("\x1a");  // Ctrl-Z
    ASSERT_TRUE(stopped(*run)) << run->output();
    run->pause(5000ms);
    run->signal(SIGCONT);
    EXPECT_EQ(run->wait_exit(20s), ExitStatus::code(0)) << run->output();

    std::vector<Row> rows = parse_csv(read_text(log));
    ASSERT_EQ(rows.size(), 6u) << read_text(log);
    EXPECT_EQ(rows[0].at("event"), "start");
    expect_a_pause(rows[1], rows[2], 5.0);
    EXPECT_NEAR(seconds_of(rows[1]), 1.0, 0.3);
    const char* tones[] = {"start", "step", "step", "stop"};
    const size_t tone_rows[] = {0, 3, 4, 5};
    for (size_t i = 0; i < 4; ++i) {
        const Row& row = rows[tone_rows[i]];
        SCOPED_TRACE("row " + std::to_string(tone_rows[i]));
        EXPECT_EQ(row.at("event"), tones[i]);
        // Each hold: 4.01 s of the run's time, late by the program's wake-up at most (a few
        // milliseconds, more on a machine busy with other tests; a pause counted into the
        // hold, or one cut from it, would be off by a second).
        EXPECT_NEAR(seconds_of(row), 4.01 * (double)i, 0.02);
        EXPECT_NEAR((double)frame_of(row), 4.01 * RATE * (double)i, 0.02 * RATE);
    }

    Recording recording = read_recording(wav);
    ASSERT_TRUE(recording.opened);
    ASSERT_GE((long long)recording.samples.size(), frame_of(rows[5]));
    // No silence anywhere in the three tones: a 35 Hz square's flat halves are far from zero.
    EXPECT_LT(longest_quiet(recording.samples, 64, (size_t)frame_of(rows[5]) - 64), 48u);
    // Each tone is there, for the whole of its hold: the first on both sides of the stop (the
    // gate given back after it starts the square afresh).
    struct Stretch {
        size_t tone_row;
        long long from, to;
    };
    long long paused_at = frame_of(rows[1]);
    const Stretch stretches[] = {{0, 0, paused_at},
                                 {0, paused_at, frame_of(rows[3])},
                                 {3, frame_of(rows[3]), frame_of(rows[4])},
                                 {4, frame_of(rows[4]), frame_of(rows[5])}};
    for (const Stretch& stretch : stretches) {
        double hz = 1193180.0 / atoi(rows[stretch.tone_row].at("divisor").c_str());
        double measured = measure_frequency(recording.samples.data() + stretch.from + 2000,
                                            (size_t)(stretch.to - stretch.from - 4000), RATE);
        EXPECT_NEAR(measured, hz, 0.05) << "from frame " << stretch.from;
    }
}

// SIGSTOP from outside for 3 s of a --duration=6 tone: seen only when SIGCONT comes, the
// stop still pauses the run, so the recording holds exactly 6 s of tone and the log says
// when the run was stopped.
TEST(RunClock, SigstopPausesDurationAndTheLogSaysSo) {
    ScratchFolder folder;
    std::string wav = folder.path("s.wav"), log = folder.path("s.csv");
    auto run = WavorSession::with_pipe(
        Launch{{"--yes", "--duration=6", "--output=" + wav, "--log=" + log, "440"}, DISK_DEVICE});
    ASSERT_TRUE(run->wait_for("Frequency requested= 440 Hz")) << run->output();
    run->pause(1500ms);
    run->signal(SIGSTOP);
    run->pause(3000ms);
    run->signal(SIGCONT);
    EXPECT_EQ(run->wait_exit(10s), ExitStatus::code(0)) << run->errors();

    Recording recording = read_recording(wav);
    ASSERT_TRUE(recording.opened);
    EXPECT_EQ(recording.samples.size(), 6u * RATE);
    std::vector<Row> rows = parse_csv(read_text(log));
    ASSERT_EQ(rows.size(), 4u) << read_text(log);
    EXPECT_EQ(rows[0].at("event"), "start");
    expect_a_pause(rows[1], rows[2], 3.0);
    EXPECT_NEAR(seconds_of(rows[1]), 1.5, 0.5);
    EXPECT_EQ(rows[3].at("event"), "stop");
    EXPECT_EQ(rows[3].at("why"), "duration");
    EXPECT_EQ(frame_of(rows[3]), 6LL * RATE);
}

// Live through the sound server, the tone ended by --duration: the log's stop is the
// recording's last frame, every time.
TEST(LiveSoundRecord, DurationStopIsTheRecordingsEnd) {
    PrivateSoundServer server;
    ASSERT_TRUE(server.ready()) << server.why();
    ASSERT_TRUE(server.add_sink("wavor_test", "wavor-test-sink")) << server.why();
    ScratchFolder folder;
    std::string wav = folder.path("d.wav"), log = folder.path("d.csv"),
                labels = folder.path("d.txt");
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE("run " + std::to_string(i));
        SoundResult result = run_wavor({{"--yes", "--quiet", "--duration=2", "--output=" + wav,
                                         "--log=" + log, "--labels=" + labels, "40"},
                                        server.env()});
        ASSERT_EQ(result.exit_code, 0) << result.errors;
        Recording recording = read_recording(wav);
        ASSERT_TRUE(recording.opened);
        EXPECT_EQ(recording.samples.size(), 2u * RATE);
        // A busy machine may let the device run dry for a moment: that is logged as it
        // happens and says nothing of where the run stopped.
        std::vector<Row> rows = parse_csv(read_text(log));
        std::erase_if(rows, [](const Row& row) { return row.at("event") == "underrun"; });
        ASSERT_EQ(rows.size(), 2u) << read_text(log);
        EXPECT_EQ(frame_of(rows[1]), 2LL * RATE);
        EXPECT_EQ(rows[1].at("seconds"), "2.000000");
        std::vector<Label> marks = parse_labels(read_text(labels));
        ASSERT_EQ(marks.size(), 1u);
        EXPECT_DOUBLE_EQ(marks[0].end, 2.0);
    }
}

// The line left on the terminal says what the file holds: --duration=10 of a five-minute
// hold is ten seconds of tone, not the hold's five minutes.
TEST(RunClock, TheLastWordSaysWhatTheRecordingHolds) {
    ScratchFolder folder;
    std::string wav = folder.path("w.wav");
    auto run = WavorSession::in_terminal(
        {"--render", "--duration=10", "--output=" + wav, "35", "45", "/S:300"});
    EXPECT_EQ(run->wait_exit(30s), ExitStatus::code(0)) << run->output();
    EXPECT_NE(run->output().find("wavor: 1 tone, 10.00 s of tone; the last 35 Hz"),
              std::string::npos)
        << run->output();
}

// Esc typed 0.3 s into a hold: the hold runs to its end, its step is reported, and the tone
// after it stops at once: the lone Esc's wait ran out while the hold went on.
TEST(RunClock, EscInAHoldStopsTheNextToneAtOnce) {
    ScratchFolder folder;
    std::string wav = folder.path("e.wav"), log = folder.path("e.csv");
    auto run = WavorSession::in_terminal(
        Launch{{"--yes", "--output=" + wav, "--log=" + log, "35", "45"}, DISK_DEVICE});
    ASSERT_TRUE(run->wait_for("Frequency requested= 35 Hz")) << run->output();
    run->pause(300ms);
    run->send("\x1b");
    EXPECT_EQ(run->wait_exit(10s), ExitStatus::code(0)) << run->output();
    std::vector<std::string> lines = report_lines(run->output());
    ASSERT_EQ(lines.size(), 2u) << run->output();
    EXPECT_EQ(lines[1], "Frequency requested= 36 Hz,  Frequency calculated= 36 Hz");

    std::vector<Row> rows = parse_csv(read_text(log));
    ASSERT_EQ(rows.size(), 3u) << read_text(log);
    EXPECT_EQ(rows[1].at("event"), "step");
    EXPECT_EQ(rows[2].at("why"), "esc");
    EXPECT_LT(seconds_of(rows[2]) - seconds_of(rows[1]), 0.001);
    EXPECT_LT(frame_of(rows[2]) - frame_of(rows[1]), RATE / 1000);
    // In the recording: nothing sounds past the closing edge's own kernel.
    Recording recording = read_recording(wav);
    ASSERT_TRUE(recording.opened);
    size_t last_loud = recording.samples.size();
    while (last_loud > 0 && fabsf(recording.samples[last_loud - 1]) < 0.05f) --last_loud;
    EXPECT_LT((long long)last_loud - frame_of(rows[1]), RATE / 1000 + 64);
}

struct KeyRowCase {
    const char* name;
    std::vector<std::string> tone;  // the words after the options
    const char* first_report;       // the report line that says the tone has started
    bool sweep;                     // in a hold: the keys are read only after it, at the step
};

class KeyRows : public testing::TestWithParam<KeyRowCase> {};

// Space and a digit, typed while a tone sounds: each is in the log as a `key` row at the
// moment it arrived (in a sweep, during the hold, well before the step that reads it), and a
// point label; the screen is as it is without the record.
TEST_P(KeyRows, EveryKeyThatDoesNotRetuneIsInTheRecordWhenItCame) {
    const KeyRowCase& c = GetParam();
    ScratchFolder folder;
    std::string log = folder.path("k.csv"), labels = folder.path("k.txt");
    std::string screens[2];
    std::vector<double> sent_utc;
    for (int with_record = 0; with_record < 2; ++with_record) {
        std::vector<std::string> args = {"--yes"};
        if (with_record) args.insert(args.end(), {"--log=" + log, "--labels=" + labels});
        args.insert(args.end(), c.tone.begin(), c.tone.end());
        auto run = WavorSession::in_terminal(Launch{args, DISK_DEVICE});
        EXPECT_TRUE(run->wait_for(c.first_report)) << run->output();
        sent_utc.clear();
        for (const char* key : {" ", "7"}) {
            run->pause(400ms);
            timespec now;
            clock_gettime(CLOCK_REALTIME, &now);
            sent_utc.push_back((double)now.tv_sec + now.tv_nsec / 1e9);
            run->send(key);
        }
        run->pause(400ms);
        run->send("\x1b");
        EXPECT_EQ(run->wait_exit(10s), ExitStatus::code(0)) << run->output();
        // The screen up to the closing line, which names the log.
        screens[with_record] = run->output().substr(0, run->output().rfind("wavor: "));
    }
    EXPECT_EQ(screens[1], screens[0]);

    std::vector<Row> rows = parse_csv(read_text(log));
    std::vector<const Row*> keys;
    for (const Row& row : rows) {
        if (row.at("event") == "key") keys.push_back(&row);
    }
    ASSERT_EQ(keys.size(), 2u) << read_text(log);
    const char* names[] = {"Space", "7"};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(keys[i]->at("key"), names[i]);
        // Its utc is when it came (to the log's millisecond), its time the run's then.
        EXPECT_NEAR(utc_seconds_of(*keys[i]), sent_utc[i], 0.02);
        EXPECT_NEAR(seconds_of(*keys[i]), 0.4 * (double)(i + 1), 0.15);
    }
    // The row after each key: the retune it caused at once; in a hold, the keys come first
    // and the step that reads them after.
    const char* following[] = {c.sweep ? "key" : "retune", c.sweep ? "step" : "retune"};
    for (size_t i = 0, k = 0; i + 1 < rows.size(); ++i) {
        if (rows[i].at("event") != "key") continue;
        EXPECT_EQ(rows[i + 1].at("event"), following[k++]) << read_text(log);
        EXPECT_GE(seconds_of(rows[i + 1]), seconds_of(rows[i]));
    }
    int points = 0;
    for (const Label& label : parse_labels(read_text(labels))) {
        if (label.text.rfind("key ", 0) != 0) continue;
        EXPECT_EQ(label.start, label.end) << label.text;
        ++points;
    }
    EXPECT_EQ(points, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Tones, KeyRows,
    testing::Values(KeyRowCase{"KeyboardTone", {"440"}, "Frequency requested= 440 Hz", false},
                    KeyRowCase{
                        "SweepHold", {"35", "45", "/S:3"}, "Frequency requested= 35 Hz", true}),
    [](const testing::TestParamInfo<KeyRowCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sound_e2e
