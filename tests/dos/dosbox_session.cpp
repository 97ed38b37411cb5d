#include "dosbox_session.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "child_process.h"

namespace fs = std::filesystem;

namespace {

// Exit codes up to this are told apart; above it they read as this value.
const int HIGHEST_EXIT_CODE = 8;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string without_carriage_returns_before_newlines(const std::string& text) {
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        result += text[i];
    }
    return result;
}

// KEYS.COM's spelling of keys: "_" for a blank, "~" for Esc.
std::string typed_keys(const std::string& keys) {
    std::string spelled;
    for (char key : keys) spelled += key == ' ' ? '_' : key == '\x1b' ? '~' : key;
    return spelled;
}

struct TemporaryFolders {
    std::mutex lock;  // the host runs in a thread beside DOSBox
    std::vector<fs::path> folders;
    ~TemporaryFolders() {
        if (getenv("WAVOR_KEEP_DOS_FOLDERS") != nullptr) return;
        std::error_code ignored;
        for (const fs::path& folder : folders) fs::remove_all(folder, ignored);
    }
};
TemporaryFolders temporary_folders;

// Runs the child to its end, or kills it after `limit`: its exit code, -1 when it did not
// exit by itself.
int run_to_end(const ChildLaunch& launch, std::chrono::seconds limit) {
    pid_t pid = start_child(launch).pid;
    if (pid < 0) return -1;
    auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::string make_temporary_folder() {
    std::string pattern = (fs::temp_directory_path() / "wavor-dos-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return "";
    std::lock_guard<std::mutex> hold(temporary_folders.lock);
    temporary_folders.folders.push_back(pattern);
    return pattern;
}

std::vector<ProgramResult> run_in_dosbox(const std::vector<DosCommand>& commands,
                                         const std::string& record_file) {
    fs::path folder = make_temporary_folder();
    fs::copy_file(WAVOR_COM_FILE, folder / "WAVOR.COM");
    fs::copy_file(GLIDE_COM_FILE, folder / "GLIDE.COM");
    fs::copy_file(SETTLE_COM_FILE, folder / "SETTLE.COM");
    fs::copy_file(KEYS_COM_FILE, folder / "KEYS.COM");

    // DOSBox 0.74's shell cannot show %ERRORLEVEL%: each run's exit code is caught by
    // IF ERRORLEVEL lines (true for every level up to the code), then "done" marks its return.
    std::string batch = "@ECHO OFF\r\n";
    // A recording starts with a silent second: by then DOSBox's mixer runs at its steady
    // level and times the sound by the emulated machine alone.
    if (!record_file.empty()) batch += "SETTLE.COM\r\n";
    for (size_t i = 0; i < commands.size(); ++i) {
        std::string n = std::to_string(i + 1);
        std::string input;
        if (commands[i].keys_typed) {
            batch += "KEYS.COM " + typed_keys(commands[i].keys) + "\r\n";
        } else {
            write_file(folder / ("KEYS" + n + ".TXT"), commands[i].keys);
            input = " < KEYS" + n + ".TXT";
        }
        batch +=
            commands[i].program + " " + commands[i].arguments + input + " > OUT" + n + ".TXT\r\n";
        for (int level = 1; level <= HIGHEST_EXIT_CODE; ++level) {
            batch += "IF ERRORLEVEL " + std::to_string(level) + " ECHO " + std::to_string(level) +
                     ">>EXIT" + n + ".TXT\r\n";
        }
        batch += "ECHO done>>EXIT" + n + ".TXT\r\n";
    }
    write_file(folder / "RUN.BAT", batch);

    ChildLaunch dosbox;
    dosbox.words = {RUN_DOSBOX, "--timeout", "90"};
    if (!record_file.empty()) dosbox.words.insert(dosbox.words.end(), {"--record", record_file});
    dosbox.words.push_back(folder.string());
    // The script ends DOSBox itself after its timeout; this one only guards against a hang.
    run_to_end(dosbox, std::chrono::seconds(120));

    std::vector<ProgramResult> results;
    for (size_t i = 0; i < commands.size(); ++i) {
        std::string n = std::to_string(i + 1);
        ProgramResult result;
        result.raw_output = read_file(folder / ("OUT" + n + ".TXT"));
        result.output = without_carriage_returns_before_newlines(result.raw_output);
        std::istringstream marks(read_file(folder / ("EXIT" + n + ".TXT")));
        std::string line;
        int code = 0;
        while (std::getline(marks, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line == "done") {
                result.returned = true;
            } else if (!line.empty()) {
                code = std::max(code, std::stoi(line));
            }
        }
        result.exit_code = result.returned ? code : -1;
        results.push_back(result);
    }
    return results;
}

bool host_binary_present() { return WAVOR_HOST_BINARY[0] != '\0' && fs::exists(WAVOR_HOST_BINARY); }

ProgramResult run_on_host(const std::string& arguments, const std::string& keys) {
    ProgramResult result;
    if (!host_binary_present()) return result;
    fs::path folder = make_temporary_folder();
    write_file(folder / "keys", keys);
    ChildLaunch wavor;
    wavor.words = {WAVOR_HOST_BINARY};
    std::istringstream words(arguments);
    for (std::string word; words >> word;) wavor.words.push_back(word);
    // No sound device in tests: SDL's disk driver into nowhere.
    wavor.env = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=/dev/null"};
    wavor.in = ChildStream::read_file((folder / "keys").string());
    wavor.out = ChildStream::write_file((folder / "out").string());
    wavor.folder = folder.string();
    int code = run_to_end(wavor, std::chrono::seconds(90));
    result.output = read_file(folder / "out");
    result.exit_code = code;
    result.returned = code >= 0;
    return result;
}
