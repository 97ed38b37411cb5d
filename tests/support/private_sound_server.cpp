/*
 * Starts programs as children with their output in log files, and builds a private bus and
 * PipeWire server from them. The constructor fills env_, waits for the bus to print its address,
 * adds that to env_ and then starts the server, so later clients and captures reach the same bus
 * and runtime folder through env_. Helper collects its child's exit status inside running(), on
 * which stop(), wait() and state() rely. A killed server must be started again before sinks can be
 * added.
 */
#include "private_sound_server.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "child_process.h"

namespace sound_e2e {

using namespace std::chrono_literals;

Helper::Helper(const std::vector<std::string>& words, const std::vector<std::string>& env,
               const std::string& log) {
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ChildLaunch launch;
    launch.words = words;
    launch.env = env;
    launch.in = ChildStream::null();
    // Both streams get the one descriptor opened above, so they share a file offset and do not
    // overwrite each other's lines in the log.
    launch.out = launch.err = ChildStream::descriptor(out);
    pid_ = start_child(launch).pid;
    if (out >= 0) close(out);
}

// Also reaps: when waitpid returns the pid, the status is kept and pid_ becomes -1, so a number
// the system may since have given to another process is not signalled later.
bool Helper::running() {
    if (pid_ <= 0) return false;
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        exit_status_ = status;
        return false;
    }
    return true;
}

void Helper::stop(int signal_number) {
    if (!running()) return;
    kill(pid_, signal_number);
    // 300 rounds of 10 ms give the program about 3 s to end; running() reaps it as soon as it has.
    for (int i = 0; i < 300 && running(); ++i) std::this_thread::sleep_for(10ms);
    if (running()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &exit_status_, 0);
        pid_ = -1;
    }
}

int Helper::wait(std::chrono::milliseconds limit) {
    // Counts sleeps, not clock time: a limit of 5 s is 500 rounds of 10 ms, so the real wait is
    // somewhat longer.
    for (auto waited = 0ms; waited < limit && running(); waited += 10ms)
        std::this_thread::sleep_for(10ms);
    if (running()) stop(SIGKILL);
    return WIFEXITED(exit_status_) ? WEXITSTATUS(exit_status_) : -1;
}

std::string Helper::state() {
    if (running()) return "running";
    if (WIFSIGNALED(exit_status_))
        return "killed by signal " + std::to_string(WTERMSIG(exit_status_));
    return "exit " + std::to_string(WEXITSTATUS(exit_status_));
}

std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

PrivateSoundServer::PrivateSoundServer() {
    std::string runtime = folder_.path("runtime");
    mkdir(runtime.c_str(), 0700);
    env_ = {"XDG_RUNTIME_DIR=" + runtime,
            "HOME=" + folder_.path(""),
            "XDG_CONFIG_HOME=" + folder_.path("config"),
            "XDG_STATE_HOME=" + folder_.path("state"),
            "PIPEWIRE_LOG_SYSTEMD=false",
            "DISABLE_RTKIT=1"};

    // A private session bus: its address is the first line it prints.
    std::string bus_file = folder_.path("bus");
    bus_ = std::make_unique<Helper>(std::vector<std::string>{"dbus-daemon", "--session", "--nofork",
                                                             "--nopidfile", "--print-address=1"},
                                    env_, bus_file);
    std::string address;
    for (int i = 0; i < 300 && address.empty() && bus_->running(); ++i) {
        std::this_thread::sleep_for(10ms);
        std::string text = read_text(bus_file);
        // The address is taken once its newline is there, since a read may catch the line half
        // written.
        if (text.find('\n') != std::string::npos) address = text.substr(0, text.find('\n'));
    }
    if (address.empty()) {
        why_ = "no private D-Bus session bus could be started: " + read_text(bus_file);
        return;
    }
    // Must come before start_server(): a child gets the environment as it stands when it is
    // started.
    env_.push_back("DBUS_SESSION_BUS_ADDRESS=" + address);
    start_server();
}

bool PrivateSoundServer::start_server() {
    ready_ = false;
    // A new server has no sinks, so the next add_sink() has to choose the default output again.
    has_default_ = false;
    // A restart needs kill_server() first: make_unique starts the new program before the
    // assignment destroys the old Helper, which is what would stop the old program.
    pipewire_ = std::make_unique<Helper>(std::vector<std::string>{"pipewire"}, env_,
                                         folder_.path("pipewire.log"));
    std::this_thread::sleep_for(200ms);
    wireplumber_ = std::make_unique<Helper>(std::vector<std::string>{"wireplumber"}, env_,
                                            folder_.path("wireplumber.log"));
    pulse_ = std::make_unique<Helper>(std::vector<std::string>{"pipewire-pulse"}, env_,
                                      folder_.path("pipewire-pulse.log"));
    for (int i = 0; i < 50 && !ready_; ++i) {
        std::this_thread::sleep_for(100ms);
        // pactl exits with 0 once the PulseAudio server answers, which needs the processes above
        // to be up.
        ready_ = run_client({"pactl", "info"}, "pactl.log") == 0;
    }
    if (!ready_) {
        why_ = "PipeWire did not start here (pipewire: " + pipewire_->state() +
               ", wireplumber: " + wireplumber_->state() + ", pipewire-pulse: " + pulse_->state() +
               "; exit 127: not installed): " + read_text(folder_.path("pipewire.log")) +
               read_text(folder_.path("pipewire-pulse.log"));
    }
    return ready_;
}

void PrivateSoundServer::kill_server() {
    for (auto* helper : {&pulse_, &wireplumber_, &pipewire_}) {
        if (*helper) (*helper)->stop(SIGKILL);
        helper->reset();
    }
}

// Captures end first, while the server still runs, then the processes in the reverse of their
// starting order. folder_ is declared before the helpers and so destroyed after them, when they no
// longer write into it.
PrivateSoundServer::~PrivateSoundServer() {
    stop_capture();
    if (pulse_) pulse_->stop(SIGTERM);
    if (wireplumber_) wireplumber_->stop(SIGTERM);
    if (pipewire_) pipewire_->stop(SIGTERM);
    if (bus_) bus_->stop(SIGTERM);
}

// The log is truncated on each call, so it holds the last run's words. A client still running
// after about 5 s is killed and gives -1.
int PrivateSoundServer::run_client(const std::vector<std::string>& words, const std::string& log) {
    Helper client(words, env_, folder_.path(log));
    return client.wait(5s);
}

bool PrivateSoundServer::add_sink(const std::string& name, const std::string& description) {
    // A server that has just come up on a busy machine may still turn a module down ("Timeout"):
    // asked again a few times before the failure is said, with the server's own words.
    bool loaded = false;
    for (int attempt = 0; attempt < 5 && !loaded; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(300ms);
        loaded = run_client({"pactl", "load-module", "module-null-sink", "sink_name=" + name,
                             // Quoted, so that a description may hold spaces.
                             "sink_properties='device.description=\"" + description + "\"'"},
                            "load.log") == 0;
    }
    if (!loaded) {
        why_ = "the sink " + name + " could not be added: " + read_text(folder_.path("load.log"));
        return false;
    }
    // has_default_ stays false when pactl fails here, so the next sink added is tried as the
    // default.
    if (!has_default_) {
        if (run_client({"pactl", "set-default-sink", name}, "default.log") != 0) return false;
        has_default_ = true;
    }
    return true;
}

void PrivateSoundServer::start_capture(const std::string& name, const std::string& file) {
    captures_.push_back(std::make_unique<Helper>(
        std::vector<std::string>{"pw-record", "--target", name, "-P", "stream.capture.sink=true",
                                 "--rate", "48000", "--channels", "1", "--format", "f32", file},
        env_, folder_.path("pw-record-" + name + ".log")));
    std::this_thread::sleep_for(500ms);  // the capture stream links up
}

void PrivateSoundServer::stop_capture() {
    if (captures_.empty()) return;
    std::this_thread::sleep_for(300ms);  // what was played reaches the capture
    // pw-record finishes its file on SIGINT.
    for (auto& capture : captures_) capture->stop(SIGINT);
    captures_.clear();
}

std::vector<pid_t> PrivateSoundServer::server_pids() const {
    std::vector<pid_t> pids;
    for (const Helper* helper : {pipewire_.get(), wireplumber_.get(), pulse_.get()}) {
        // pid() does not poll: a process that has died is still listed until a call of running()
        // reaps it.
        if (helper != nullptr && helper->pid() > 0) pids.push_back(helper->pid());
    }
    return pids;
}

}  // namespace sound_e2e
