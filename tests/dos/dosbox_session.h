// Running DOS programs in DOSBox (through run-dosbox) and the host wavor, with keys from a
// file, and collecting what they print and their exit codes.
#ifndef WAVOR_TESTS_DOSBOX_SESSION_H
#define WAVOR_TESTS_DOSBOX_SESSION_H

#include <string>
#include <vector>

struct DosCommand {
    std::string program;    // WAVOR.COM or GLIDE.COM
    std::string arguments;  // the command tail
    std::string keys;       // standard input, redirected from a file
    // The keys typed on the keyboard instead (into the BIOS buffer, at most 15): standard
    // input stays the console.
    bool keys_typed = false;
};

struct ProgramResult {
    std::string output;  // standard output, CR LF turned into LF
    std::string raw_output;
    int exit_code = -1;
    bool returned = false;  // the program came back to the DOS prompt (or exited on the host)
};

// Runs the commands one after the other in one DOSBox session. With `record_file`, what the
// speaker plays is recorded there (raw signed 16-bit stereo, 44,100 frames a second).
std::vector<ProgramResult> run_in_dosbox(const std::vector<DosCommand>& commands,
                                         const std::string& record_file = "");

// Runs the host wavor with the same arguments and keys; false in `returned` when there is no
// host binary.
ProgramResult run_on_host(const std::string& arguments, const std::string& keys);
bool host_binary_present();

// A fresh folder under the system's temporary folder, removed at the end of the test program.
std::string make_temporary_folder();

#endif
