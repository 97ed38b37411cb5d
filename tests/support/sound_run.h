// Runs the real wavor binary for the sound tests and the benchmarks: keys from a file, output
// and errors captured, optional limits and a signal sent at a chosen moment, what the run cost
// (CPU time, peak memory), and the recordings it writes read back with libsndfile.
#ifndef WAVOR_TEST_SOUND_RUN_H
#define WAVOR_TEST_SOUND_RUN_H

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace sound_e2e {

struct SoundRun {
    std::vector<std::string> args;      // the words after the program name
    std::vector<std::string> env = {};  // NAME=value added to (or replacing in) the environment
    std::string keys = {};              // standard input (a file: at its end no key is waiting)
    long file_size_limit = -1;          // RLIMIT_FSIZE for the run, in bytes; -1: none
    int signal_number = 0;              // sent after `signal_after`, if not 0
    std::chrono::milliseconds signal_after{0};
    std::chrono::milliseconds timeout{20000};
    int user_id = -1;  // run as this user (and group of the same number); -1: as the test
    // Standard error to this descriptor of the caller's (a terminal's far end) instead of
    // captured; -1: captured.
    int errors_to = -1;
    // When the early peak of memory is read (SoundResult::early_peak_kb).
    std::chrono::milliseconds early_look{1000};
};

struct SoundResult {
    bool exited = false;     // false: killed by a signal (or by the timeout)
    int exit_code = -1;      // when exited
    int killed_by = 0;       // the signal, when not exited
    std::string output;      // standard output
    std::string errors;      // standard error
    double seconds = 0;      // wall time the run took
    double cpu_seconds = 0;  // user and system time of the whole process, every thread
    long peak_kb = 0;        // its peak resident memory at the end (ru_maxrss)
    long early_peak_kb = 0;  // its VmHWM at SoundRun::early_look (0: it ended before)
    long late_peak_kb = 0;   // its VmHWM at the last look before it ended
};

SoundResult run_wavor(const SoundRun& run);

// A fresh empty folder for one test's files, removed with everything in it at the end. A
// folder that cannot be made throws, so the test fails instead of writing elsewhere.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    std::string path(const std::string& name) const { return folder_ + "/" + name; }

private:
    std::string folder_;
};

// A recording read back.
struct Recording {
    bool opened = false;
    int format = 0;  // libsndfile's SF_FORMAT_* word
    int sample_rate = 0;
    int channels = 0;
    std::vector<float> samples;
};
Recording read_recording(const std::string& path);

// Raw 32-bit float mono samples (what SDL's disk audio driver writes).
std::vector<float> read_raw_floats(const std::string& path);

// The samples of exact digital silence `samples` begins with: what a device plays while the
// pages show, before the tone starts.
size_t leading_zeros(const std::vector<float>& samples);

// The four keys that take a run from the title page to the tone: a key at the title page
// and the disclaimer, Enter (no) at the instructions question, a key at the run summary.
inline const char* const START_KEYS = "\r\r\r\r";

}  // namespace sound_e2e

#endif
