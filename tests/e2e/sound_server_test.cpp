// wavor heard through a real sound server: the tests' private PipeWire, null sinks made its
// outputs, pw-record capturing what is played into them, and wavor run live with the driver
// it picks by itself. The captured tone is measured.
#include <math.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "audio_measure.h"
#include "private_sound_server.h"
#include "sound_run.h"

namespace sound_e2e {
namespace {

const double TONE_440_HZ = 1193180.0 / 2711;

// The part of `samples` where something sounds.
std::vector<float> sounding_part(const std::vector<float>& samples) {
    size_t first = 0, last = samples.size();
    while (first < last && fabsf(samples[first]) < 0.05f) ++first;
    while (last > first && fabsf(samples[last - 1]) < 0.05f) --last;
    return std::vector<float>(samples.begin() + (long)first, samples.begin() + (long)last);
}

// The frequency of a tone whose capture may miss a period's samples now and then: the mean
// of its periods (rising crossing to rising crossing) within 2 % of their median, which the
// periods a gap cuts short or stretches are not. Also how many periods that took.
double steady_frequency(const std::vector<float>& tone, size_t& periods) {
    std::vector<double> at = rising_crossings(tone.data(), tone.size(), 0.1);
    std::vector<double> lengths;
    for (size_t k = 1; k < at.size(); ++k) lengths.push_back(at[k] - at[k - 1]);
    periods = 0;
    if (lengths.empty()) return 0;
    std::vector<double> sorted = lengths;
    std::nth_element(sorted.begin(), sorted.begin() + (long)sorted.size() / 2, sorted.end());
    double median = sorted[sorted.size() / 2], sum = 0;
    for (double length : lengths) {
        if (fabs(length - median) > 0.02 * median) continue;
        sum += length;
        ++periods;
    }
    return periods > 0 ? 48000.0 * (double)periods / sum : 0;
}

// Standard error without the line that counts underruns: a test machine busy with other tests
// may starve the device now and then, which the run rightly says.
std::string without_underruns(const std::string& errors) {
    std::string kept, line;
    for (char c : errors) {
        line += c;
        if (c != '\n') continue;
        if (line.rfind("wavor: the sound device ran dry ", 0) != 0) kept += line;
        line.clear();
    }
    return kept + line;
}

class SoundServer : public testing::Test {
protected:
    void SetUp() override {
        // The live path is the program's main one: a server that does not come up is a
        // failure of the test machine's set-up, said as such, never a pass.
        ASSERT_TRUE(server.ready()) << server.why();
        ASSERT_TRUE(server.add_sink("wavor_test", "wavor-test-sink")) << server.why();
        ASSERT_TRUE(server.add_sink("wavor_other", "wavor-other-sink")) << server.why();
    }

    // A live run with the server's environment and nothing else that chooses the driver.
    SoundResult run_live(std::vector<std::string> args) {
        return run_wavor({std::move(args), server.env(), START_KEYS});
    }

    // A 440 Hz tone of about a second and a half: its frequency, measured.
    void expect_tone(const std::string& captured) {
        Recording recording = read_recording(captured);
        ASSERT_TRUE(recording.opened) << captured;
        EXPECT_EQ(recording.sample_rate, 48000);
        std::vector<float> tone = sounding_part(recording.samples);
        ASSERT_GT(tone.size(), 48000u) << "captured " << recording.samples.size() << " samples";
        EXPECT_LT(tone.size(), 48000u * 3);
        // A test machine busy with other tests may have the server or the capture drop a
        // period now and then (pw-play drops as often; the load benchmark measures both): the
        // pitch is measured on the periods that are whole.
        size_t periods = 0;
        EXPECT_NEAR(steady_frequency(tone, periods), TONE_440_HZ, TONE_440_HZ * 0.001);
        EXPECT_GT(periods, 200u) << "half a second of whole periods at least";
    }

    PrivateSoundServer server;
};

TEST_F(SoundServer, ToneIsPlayedThroughPipeWireByDefault) {
    std::string captured = server.path("captured.wav");
    server.start_capture("wavor_test", captured);
    SoundResult run = run_live({"--duration=1.5", "440"});
    server.stop_capture();
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(without_underruns(run.errors), "");  // a device was found: no notice
    expect_tone(captured);
}

TEST_F(SoundServer, ListDevicesNamesTheDriverAndTheSinks) {
    SoundResult run = run_wavor({{"--list-devices"}, server.env()});
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(without_underruns(run.errors), "");
    EXPECT_EQ(run.output.rfind("audio driver: pipewire\n", 0), 0u) << run.output;
    EXPECT_NE(run.output.find("\nwavor-test-sink\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\nwavor-other-sink\n"), std::string::npos) << run.output;
}

TEST_F(SoundServer, DeviceOptionPlaysOnTheSinkNamed) {
    std::string chosen = server.path("chosen.wav"), by_default = server.path("default.wav");
    server.start_capture("wavor_other", chosen);
    server.start_capture("wavor_test", by_default);
    SoundResult run = run_live({"--device=wavor-other-sink", "--duration=1.5", "440"});
    server.stop_capture();
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(without_underruns(run.errors), "");
    expect_tone(chosen);
    Recording elsewhere = read_recording(by_default);
    ASSERT_TRUE(elsewhere.opened);
    EXPECT_TRUE(sounding_part(elsewhere.samples).empty()) << "the default sink heard it too";
}

TEST_F(SoundServer, UnknownDeviceIsRefusedBeforeTheTitlePage) {
    SoundResult run = run_live({"--device=wavor-no-such-sink", "440"});
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.errors,
              "wavor: no sound device named wavor-no-such-sink; --list-devices shows them\n");
    EXPECT_EQ(run.output, "");
}

// Single-quoted for the shell.
std::string shell_quoted(const std::string& word) {
    std::string out = "'";
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The bash completion of --device on a sink whose name holds spaces, in a shell with nothing
// of the user's (bash --norc): the word completed is quoted so that the completed line,
// run as it stands, plays on that sink.
TEST_F(SoundServer, DeviceNameWithSpacesCompletesToALineThatPlaysOnIt) {
    ASSERT_TRUE(server.add_sink("wavor_spaced", "Wavor Spaced Sink"));
    const char* script = R"(
source /usr/share/bash-completion/bash_completion
source "$1"
line="$2 --device=Wavor\ Sp"
COMP_LINE=$line COMP_POINT=${#line} COMP_WORDS=("$2" --device = 'Wavor\ Sp') COMP_CWORD=3
_wavor "$2" 'Wavor\ Sp' =
[ ${#COMPREPLY[@]} = 1 ] || { echo "completed to ${#COMPREPLY[@]} words: ${COMPREPLY[*]}"; exit 99; }
completed="$2 --device=${COMPREPLY[0]} --duration=1.5 440"
echo "$completed"
eval "$completed" <"$3" >/dev/null
)";
    std::string keys = server.path("keys"), shown = server.path("shown");
    FILE* keys_file = fopen(keys.c_str(), "w");
    ASSERT_NE(keys_file, nullptr);
    fputs(START_KEYS, keys_file);
    fclose(keys_file);
    std::string command = "env";
    for (const std::string& setting : server.env()) command += " " + shell_quoted(setting);
    command += " bash --norc --noprofile -c " + shell_quoted(script) + " completion " +
               shell_quoted(WAVOR_SOURCE_DIR "/completion/wavor") + " " + shell_quoted(WAVOR_BINARY) + " " +
               shell_quoted(keys) + " >" + shell_quoted(shown) + " 2>&1";
    std::string captured = server.path("spaced.wav");
    server.start_capture("wavor_spaced", captured);
    int status = system(command.c_str());
    server.stop_capture();
    std::string text = read_text(shown);
    ASSERT_TRUE(WIFEXITED(status)) << text;
    EXPECT_EQ(WEXITSTATUS(status), 0) << text;
    EXPECT_EQ(text.rfind(std::string(WAVOR_BINARY) + " --device=Wavor\\ Spaced\\ Sink --duration=1.5 440\n", 0), 0u)
        << text;
    expect_tone(captured);
}

// The driver the user names: PipeWire's (played through PipeWire's own stream) or PulseAudio's
// (through SDL, to the server's PulseAudio layer). Either plays on the sink named, by the
// same name.
class SoundServerDriver : public SoundServer, public testing::WithParamInterface<const char*> {};

TEST_P(SoundServerDriver, NamedDriverPlaysOnTheSinkNamed) {
    std::string chosen = server.path("chosen.wav");
    server.start_capture("wavor_other", chosen);
    std::vector<std::string> env = server.env();
    env.push_back(std::string("SDL_AUDIODRIVER=") + GetParam());
    SoundResult run =
        run_wavor({{"--device=wavor-other-sink", "--duration=1.5", "440"}, env, START_KEYS});
    server.stop_capture();
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(without_underruns(run.errors), "");
    expect_tone(chosen);
}

INSTANTIATE_TEST_SUITE_P(Drivers, SoundServerDriver, testing::Values("pipewire", "pulseaudio"));

// The `seconds` of the log's first row of `event` (CSV: utc, seconds, event, ...); -1: none.
double log_seconds_of(const std::string& log, const std::string& event) {
    size_t at = log.find("," + event + ",");
    if (at == std::string::npos) return -1;
    size_t line = log.rfind('\n', at);
    size_t seconds = log.find(',', line == std::string::npos ? 0 : line + 1) + 1;
    return strtod(log.c_str() + seconds, nullptr);
}

// The sound server ended mid-run, on either path: said once, a row in the log, and the run
// goes on by the paced clock to its --duration, its recording whole to the frame.
TEST_P(SoundServerDriver, ServerGoneMidRunIsSaidAndTheRunGoesOn) {
    std::string wav = server.path("lost.wav"), log = server.path("lost.csv");
    std::vector<std::string> env = server.env();
    env.push_back(std::string("SDL_AUDIODRIVER=") + GetParam());
    std::vector<pid_t> pids = server.server_pids();
    std::thread end_server([pids] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        for (pid_t pid : pids) kill(pid, SIGKILL);
    });
    SoundResult run = run_wavor(
        {{"--duration=4", "--output=" + wav, "--log=" + log, "440"}, env, START_KEYS});
    end_server.join();
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(without_underruns(run.errors),
              "wavor: the sound device went away; the run goes on without sound\n");
    Recording recording = read_recording(wav);
    ASSERT_TRUE(recording.opened) << wav;
    EXPECT_EQ(recording.samples.size(), 4u * 48000);
    std::string rows = read_text(log);
    double lost_at = log_seconds_of(rows, "device_lost");
    EXPECT_GT(lost_at, 0.5) << rows;
    EXPECT_LT(lost_at, 3.0) << rows;
    EXPECT_DOUBLE_EQ(log_seconds_of(rows, "stop"), 4.0) << rows;
    // The tone sounded on after the loss: the recording's last second is no silence.
    std::vector<float> last(recording.samples.end() - 48000, recording.samples.end());
    EXPECT_EQ(sounding_part(last).size() > 40000, true) << "the end of the recording is silent";
}

// The log's first row of `event`, split at its commas (CSV: utc, seconds, event, key, why,
// requested_hz, divisor, produced_hz, count, frame); empty: none.
std::vector<std::string> log_row_of(const std::string& log, const std::string& event) {
    size_t at = log.find("," + event + ",");
    if (at == std::string::npos) return {};
    size_t line = log.rfind('\n', at) + 1;
    std::string text = log.substr(line, log.find('\n', at) - line);
    std::vector<std::string> cells(1);
    for (char c : text) {
        if (c == ',')
            cells.emplace_back();
        else
            cells.back() += c;
    }
    return cells;
}

// Seconds of the day of a row's utc (2026-12-23T19:05:02.417Z).
double utc_seconds(const std::string& utc) {
    int hours = 0, minutes = 0;
    double seconds = 0;
    sscanf(utc.c_str(), "%*d-%*d-%*dT%d:%d:%lfZ", &hours, &minutes, &seconds);
    return hours * 3600.0 + minutes * 60.0 + seconds;
}

// The server ended 1 s into the run and started again 1.5 s later, on either path: the loss
// and the return each said once and logged, the run's clock and its recording unbroken
// across both hand-overs (every period of the recorded tone whole, every frame there, the
// rows' times those of their frames), and the tone heard on the new server.
TEST_P(SoundServerDriver, ServerBackMidRunPlaysAgainAndTheRecordingIsWhole) {
    std::string wav = server.path("back.wav"), log = server.path("back.csv");
    std::string captured = server.path("captured.wav");
    std::vector<std::string> env = server.env();
    env.push_back(std::string("SDL_AUDIODRIVER=") + GetParam());
    bool restarted = false;
    std::thread restart([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        server.kill_server();
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        restarted = server.start_server() && server.add_sink("wavor_test", "wavor-test-sink");
        if (restarted) server.start_capture("wavor_test", captured);
    });
    SoundResult run =
        run_wavor({{"--duration=5", "--output=" + wav, "--log=" + log, "440"}, env, START_KEYS});
    restart.join();
    server.stop_capture();
    ASSERT_TRUE(restarted) << "the server did not come up again: " << server.why();
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(without_underruns(run.errors),
              "wavor: the sound device went away; the run goes on without sound\n"
              "wavor: the sound device is back\n");

    Recording recording = read_recording(wav);
    ASSERT_TRUE(recording.opened) << wav;
    EXPECT_EQ(recording.samples.size(), 5u * 48000);
    std::vector<double> at =
        rising_crossings(recording.samples.data(), recording.samples.size(), 0.1);
    ASSERT_GT(at.size(), 2000u);
    for (size_t k = 1; k < at.size(); ++k)
        ASSERT_NEAR(at[k] - at[k - 1], 48000 / TONE_440_HZ, 0.05)
            << "period " << k << " at " << at[k] / 48000 << " s";

    std::string rows = read_text(log);
    std::vector<std::string> lost = log_row_of(rows, "device_lost");
    std::vector<std::string> back = log_row_of(rows, "device_back");
    ASSERT_EQ(lost.size(), 10u) << rows;
    ASSERT_EQ(back.size(), 10u) << rows;
    EXPECT_LT(rows.find(",device_lost,"), rows.find(",device_back,")) << rows;
    double lost_at = strtod(lost[1].c_str(), nullptr), back_at = strtod(back[1].c_str(), nullptr);
    EXPECT_GT(lost_at, 0.3) << rows;
    EXPECT_GT(back_at - lost_at, 1.4) << rows;  // the server was away for 1.5 s
    EXPECT_LT(back_at, 4.5) << rows;
    EXPECT_NEAR(strtod(lost[9].c_str(), nullptr), lost_at * 48000, 1) << rows;
    EXPECT_NEAR(strtod(back[9].c_str(), nullptr), back_at * 48000, 1) << rows;
    EXPECT_DOUBLE_EQ(log_seconds_of(rows, "stop"), 5.0) << rows;
    // The run's clock kept the wall clock's pace throughout (no renderer ran beside another).
    std::vector<std::string> start = log_row_of(rows, "start"), stop = log_row_of(rows, "stop");
    ASSERT_EQ(start.size(), 10u) << rows;
    ASSERT_EQ(stop.size(), 10u) << rows;
    EXPECT_NEAR(utc_seconds(back[0]) - utc_seconds(lost[0]), back_at - lost_at, 0.15) << rows;
    EXPECT_NEAR(utc_seconds(stop[0]) - utc_seconds(start[0]), 5.0, 0.15) << rows;

    // The new server heard the tone again: the part of its capture that sounds.
    Recording heard = read_recording(captured);
    ASSERT_TRUE(heard.opened) << captured;
    std::vector<float> tone = sounding_part(heard.samples);
    size_t periods = 0;
    EXPECT_NEAR(steady_frequency(tone, periods), TONE_440_HZ, TONE_440_HZ * 0.001);
    EXPECT_GT(periods, 200u) << "half a second of the tone at least, of " << heard.samples.size()
                             << " samples captured";
}

}  // namespace
}  // namespace sound_e2e
