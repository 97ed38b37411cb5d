// A key flood while a live tone sounds through SDL's disk driver: thousands of keys a
// second into the terminal, escape sequences among them. The run stays up, the last key is
// always acted on, and Esc still ends it at once. (Keys that come faster than the loop reads
// them collapse into the last, so how many report lines the flood itself brings depends on
// the pace of the key test; they are counted, not checked.)
//
// WAVOR_FLOOD_SECONDS sets how long the flood lasts (5 s unless set). The run's memory one
// second in and at the end is printed: bench/key-flood runs a minute of flood and holds it
// flat (a sanitizer's own bookkeeping grows on its own, so no test build can hold it).
#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "wavor_session.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// A field of /proc/PID/status in kB (VmRSS, VmHWM); -1 when not there.
long status_kb(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

// The requested frequency of a report line, in hundredths.
long requested_hundredths(const std::string& line) {
    const std::string head = "Frequency requested= ";
    double hz = std::stod(line.substr(line.find(head) + head.size()));
    return std::lround(hz * 100);
}

// What each tuning key does to the tone, in hundredths (the keys' bounds never reached here).
long change_of(char key) {
    switch (key) {
        case 'q': return 10000;
        case 'w': return 1000;
        case 'e': return 100;
        case 'r': return 10;
        case 't': return 1;
        case 'z': return -10000;
        case 'x': return -1000;
        case 'c': return -100;
        case 'v': return -10;
        case 'b': return -1;
        default: return 0;
    }
}

// Random keys: the small tuning steps, up and down alike (so the tone wanders only a few
// hertz from 440), other letters, and escape sequences whose second code the loop reads as a
// key (none of them a tuning key).
std::string flood_chunk(std::mt19937& random, size_t keys) {
    static const char* const SEQUENCES[] = {"\x1b[A",   "\x1b[B",    "\x1b[C", "\x1b[D", "\x1bOP",
                                            "\x1b[15~", "\x1b[1;5A", "\x1b[H", "\x1b[F"};
    static const char SMALL_STEPS[] = "rtvb";
    std::string chunk;
    for (size_t i = 0; i < keys; ++i) {
        unsigned pick = random() % 10;
        if (pick < 6) {
            chunk += SMALL_STEPS[random() % 4];
        } else if (pick < 8) {
            chunk += SEQUENCES[random() % (sizeof SEQUENCES / sizeof SEQUENCES[0])];
        } else {
            chunk += (char)('f' + random() % 6);  // f..k: outside the key table
        }
    }
    return chunk;
}

double flood_seconds() {
    const char* text = getenv("WAVOR_FLOOD_SECONDS");
    return text != nullptr && atof(text) > 0 ? atof(text) : 5.0;
}

TEST(KeyFlood, StaysUpAndActsOnTheLastKey) {
    const double seconds = flood_seconds();
    auto run = WavorSession::in_terminal(
        Launch{{"440"}, {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=/dev/null"}});
    ASSERT_TRUE(pass_start_pages(*run)) << run->output();
    ASSERT_TRUE(run->wait_for("Frequency calculated=")) << run->output();

    std::mt19937 random(8);
    const size_t KEYS_PER_CHUNK = 20;  // every 5 ms: about 4000 keys a second
    long keys_sent = 0;
    long rss_warm = -1, hwm_warm = -1;
    size_t lines_at_start = report_lines(run->output()).size();
    auto start = Clock::now(), next_second = start + 1s;  // memory taken one second in
    for (auto now = start; now - start < std::chrono::duration<double>(seconds);
         now = Clock::now()) {
        std::string chunk = flood_chunk(random, KEYS_PER_CHUNK);
        run->send(chunk);
        keys_sent += (long)KEYS_PER_CHUNK;
        run->pause(5ms);
        if (rss_warm < 0 && now >= next_second) {
            rss_warm = status_kb(run->pid(), "VmRSS");
            hwm_warm = status_kb(run->pid(), "VmHWM");
        }
        ASSERT_TRUE(run->running()) << "the run ended during the flood\n" << run->errors();
    }
    size_t lines_in_flood = report_lines(run->output()).size() - lines_at_start;
    // The last key of the flood, then the loop catches up.
    run->send("w");
    run->pause(500ms);
    long rss_end = status_kb(run->pid(), "VmRSS");
    long hwm_end = status_kb(run->pid(), "VmHWM");
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    printf(
        "key flood: %ld keys in %.1f s (%.0f a second); VmRSS %ld -> %ld kB, VmHWM %ld -> %ld kB; "
        "%zu report lines during the flood\n",
        keys_sent, elapsed, keys_sent / elapsed, rss_warm, rss_end, hwm_warm, hwm_end,
        lines_in_flood);
    std::vector<std::string> lines = report_lines(run->output());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(requested_hundredths(lines.back()),
              requested_hundredths(lines[lines.size() - 2]) + change_of('w'))
        << "the last key was not acted on:\n"
        << lines[lines.size() - 2] << "\n"
        << lines.back();

    // One more key after the flood, on its own: exactly one more report, its effect exact.
    run->send("b");
    ASSERT_TRUE(run->wait_for("Frequency calculated=")) << run->output();
    run->pause(200ms);
    std::vector<std::string> after = report_lines(run->output());
    ASSERT_EQ(after.size(), lines.size() + 1);
    EXPECT_EQ(requested_hundredths(after.back()),
              requested_hundredths(lines.back()) + change_of('b'));

    run->send("\x1b");
    EXPECT_EQ(run->wait_exit(2s), ExitStatus::code(0)) << "Esc after the flood did not end the run";
    EXPECT_TRUE(run->terminal_as_at_start());
}

}  // namespace
}  // namespace e2e
