// The Linux host: the host's own options, the terminal and signals set up, then the
// program with the remaining words. Its result is the exit code.
#include <stdio.h>

#include <string>

#include "audio/sound.h"
#include "base/run_end.h"
#include "process/host_options.h"
#include "process/signals.h"
#include "process/terminal.h"
#include "run/run_program.h"

int main(int argc, char** argv) {
    HostOptions options = parse_host_options(argc, argv);
    switch (options.action) {
        case HostOptions::ShowHelp: fputs(HOST_USAGE, stdout); return 0;
        case HostOptions::ShowVersion: puts("wavor " WAVOR_VERSION); return 0;
        case HostOptions::Refuse: fprintf(stderr, "%s\n", options.error.c_str()); return 2;
        case HostOptions::Run: break;
    }

    install_signal_handlers();
    std::string sound_error;
    if (!sound_begin(options.sound, sound_error)) {
        fprintf(stderr, "wavor: %s\n", sound_error.c_str());
        return 2;
    }
    if (!terminal_begin()) {
        finish_run();
        fputs("wavor: cannot set the terminal to raw input\n", stderr);
        return 2;
    }
    int exit_code = run_program((int)options.words.size(), options.words.data());
    finish_run();
    return exit_code;
}
