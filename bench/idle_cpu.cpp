// How much of one core wavor uses while its tone loop idles: in KeyboardMode (the key test
// polled without end) and during the holds of an automatic sweep (the clock polled). Each
// run goes through the start-up pages in a pseudo-terminal, waits for its first report
// line, then measures the process's CPU time over a stretch of wall time.
//
//   idle_cpu [SECONDS [ROUNDS]]     (default 5 seconds, 3 rounds per case)
//
// Prints each round's CPU time / wall time and the median per case; exits 1 when a median
// is 2 % or more.
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "wavor_session.h"

using namespace e2e;

namespace {

// CPU time the process has used, every thread of it (the audio device's and the tick's as
// well as the main line), in nanoseconds: the scheduler's own count of each thread where the
// kernel keeps it, else the process's user + system time in clock ticks.
long long cpu_ns(pid_t pid) {
    std::string folder = "/proc/" + std::to_string(pid);
    long long sum = 0;
    bool counted = false;
    if (DIR* tasks = opendir((folder + "/task").c_str())) {
        while (dirent* task = readdir(tasks)) {
            if (task->d_name[0] == '.') continue;
            std::ifstream schedstat(folder + "/task/" + task->d_name + "/schedstat");
            long long on_cpu = -1;
            if (schedstat >> on_cpu && on_cpu >= 0) {
                sum += on_cpu;
                counted = true;
            }
        }
        closedir(tasks);
    }
    if (counted) return sum;
    std::ifstream stat(folder + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::string fields = text.substr(text.rfind(')') + 2);
    char state;
    long long skip, utime, stime;
    sscanf(fields.c_str(), "%c %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld", &state,
           &skip, &skip, &skip, &skip, &skip, &skip, &skip, &skip, &skip, &skip, &utime, &stime);
    return (utime + stime) * (1'000'000'000LL / sysconf(_SC_CLK_TCK));
}

double measure_percent(const std::vector<std::string>& args, int seconds) {
    auto run = WavorSession::in_terminal(args);
    if (!pass_start_pages(*run) || !run->wait_for("Frequency calculated=")) {
        fprintf(stderr, "idle_cpu: wavor did not reach its tone loop:\n%s\n",
                run->output().c_str());
        exit(2);
    }
    run->pause(std::chrono::milliseconds(200));
    long long cpu_before = cpu_ns(run->pid());
    auto wall_before = std::chrono::steady_clock::now();
    run->pause(std::chrono::seconds(seconds));
    long long cpu_after = cpu_ns(run->pid());
    auto wall = std::chrono::steady_clock::now() - wall_before;
    run->send("\x1b");
    run->wait_exit(std::chrono::seconds(10));
    double wall_ns = (double)std::chrono::duration_cast<std::chrono::nanoseconds>(wall).count();
    return 100.0 * (double)(cpu_after - cpu_before) / wall_ns;
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = argc > 1 ? atoi(argv[1]) : 5;
    int rounds = argc > 2 ? atoi(argv[2]) : 3;
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    const Case cases[] = {{"keyboard loop (wavor 440)", {"440"}},
                          {"sweep holds (wavor 35 45 /S:300)", {"35", "45", "/S:300"}}};
    bool all_under = true;
    for (const Case& c : cases) {
        std::vector<double> percents;
        printf("%s:", c.name);
        for (int round = 0; round < rounds; ++round) {
            percents.push_back(measure_percent(c.args, seconds));
            printf(" %.2f%%", percents.back());
            fflush(stdout);
        }
        std::sort(percents.begin(), percents.end());
        double median = percents[percents.size() / 2];
        printf("  -> median %.2f%% of one core (CPU time / wall time over %d s)\n", median,
               seconds);
        all_under = all_under && median < 2.0;
    }
    printf(all_under ? "idle cost under 2%% of one core\n"
                     : "idle cost NOT under 2%% of one core\n");
    return all_under ? 0 : 1;
}
