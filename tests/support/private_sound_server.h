// A real sound server of the test's own: a private PipeWire (with its session manager and its
// PulseAudio server) on a private D-Bus, in a scratch runtime folder, with null sinks to play
// into and pw-record to capture what is played into them. Every process it starts is ended
// by its PID when it goes.
#ifndef WAVOR_TEST_PRIVATE_SOUND_SERVER_H
#define WAVOR_TEST_PRIVATE_SOUND_SERVER_H

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "sound_run.h"

namespace sound_e2e {

// A program started with the server's environment, its output (both streams) to a file.
class Helper {
public:
    Helper(const std::vector<std::string>& words, const std::vector<std::string>& env,
           const std::string& log);
    ~Helper() { stop(SIGTERM); }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    bool running();
    pid_t pid() const { return pid_; }
    // Ends it by `signal_number` and waits for it; a helper that does not go is killed.
    void stop(int signal_number);
    // Waits for it to end by itself; its exit code, or -1.
    int wait(std::chrono::milliseconds limit);
    // "running", or how it ended ("exit 127": the program was not found or could not start).
    std::string state();

private:
    pid_t pid_ = -1;
    int exit_status_ = 0;
};

std::string read_text(const std::string& path);

class PrivateSoundServer {
public:
    // Starts the server; ready() says whether it came up (why() says why not).
    PrivateSoundServer();
    ~PrivateSoundServer();

    bool ready() const { return ready_; }
    const std::string& why() const { return why_; }
    // The environment that reaches the server (add it to a client's).
    const std::vector<std::string>& env() const { return env_; }
    std::string path(const std::string& name) const { return folder_.path(name); }

    // A null sink called `name`, shown to clients (SDL's device name) as `description`. The
    // first one made is the default output. True when it was made.
    bool add_sink(const std::string& name, const std::string& description);
    // A short client of the server run to its end; its exit code.
    int run_client(const std::vector<std::string>& words, const std::string& log);

    // Captures what is played into sink `name` into `file` (mono 32-bit float at 48 kHz),
    // until stop_capture().
    void start_capture(const std::string& name, const std::string& file);
    void stop_capture();

    // The processes of the server (PipeWire, WirePlumber, PipeWire's PulseAudio server).
    std::vector<pid_t> server_pids() const;
    // The server killed (SIGKILL, as a crash ends it; the bus stays), and started again on the
    // same runtime folder: a new server with no sinks, ready() saying whether it came up.
    void kill_server();
    bool start_server();

private:
    ScratchFolder folder_;
    std::vector<std::string> env_;
    std::unique_ptr<Helper> bus_, pipewire_, wireplumber_, pulse_;
    std::vector<std::unique_ptr<Helper>> captures_;
    bool ready_ = false;
    bool has_default_ = false;
    std::string why_;
};

}  // namespace sound_e2e

#endif
