// The Linux host: the host's own options, the terminal and signals set up, then the
// program with the remaining words. Its result is the exit code.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "base/report.h"
#include "base/run_end.h"
#include "base/signals.h"
#include "playback/audio_driver.h"
#include "playback/sound.h"
#include "process/host_options.h"
#include "process/render_length.h"
#include "process/run_tags.h"
#include "process/terminal.h"
#include "process/version_text.h"
#include "record/run_record.h"
#include "run/run_program.h"
#include "seam/console.h"
#include "seam/keyboard.h"
#include "seam/ports.h"
#include "seam/render_progress.h"
#include "seam/scripted_keys.h"

// --list-devices: the driver on a line of its own, then each output device's name as
// --device takes it, one a line.
static int list_sound_devices(void) {
    std::string error;
    if (!audio_driver_begin(error)) {
        report_error("no sound device: %s", error.c_str());
        return 1;
    }
    printf("audio driver: %s\n", audio_driver_name().c_str());
    for (const std::string& name : audio_output_devices()) printf("%s\n", shown_text(name).c_str());
    audio_driver_end();
    return 0;
}

// --output=-: the sound takes standard output over, and the program's text (its pages, its
// report lines) goes to standard error instead, so that a live run still shows them.
static bool stream_to_standard_output(HostOptions& options) {
    int sound = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (sound < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) return false;
    options.sound.stream_fd = sound;
    return true;
}

int main(int argc, char** argv) {
    HostOptions options = parse_host_options(argc, argv);
    switch (options.action) {
        case HostOptions::ShowHelp: fputs(HOST_USAGE, stdout); return 0;
        case HostOptions::ShowVersion: fputs(VERSION_TEXT, stdout); return 0;
        case HostOptions::ListDevices: return list_sound_devices();
        case HostOptions::Refuse: report_error("%s", options.error.c_str()); return 2;
        case HostOptions::Run: break;
    }

    if (options.sound.output == STREAM_TO_STANDARD_OUTPUT && !stream_to_standard_output(options)) {
        report_error("cannot stream to standard output: %s", strerror(errno));
        return 2;
    }
    install_signal_handlers();
    options.sound.tags = run_tags(options);
    options.record.last_word = !options.quiet;
    options.sound.underruns_noted = !options.record.log.empty();
    options.sound.may_sound = !options.command.help && increment_fits(options.command.settings);
    // Before the sound: the record is completed once the sound has ended.
    run_record_begin(options.record, options.sound.tags.title, options.sound.output,
                     gate_closed_clock);
    std::string sound_error;
    if (!sound_begin(options.sound, sound_error)) {
        report_error("%s", sound_error.c_str());
        return 2;
    }
    scripted_keys_begin(options.sound.duration_ns, options.yes || options.sound.render);
    set_outside_wait_check(end_run_at_esc_while_waiting);
    set_esc_typed_check(esc_typed_while_waiting);
    if (!terminal_begin()) {
        finish_run();
        report_error("cannot set the terminal to raw input");
        return 2;
    }
    console_begin(options.quiet);
    if (options.sound.render) {
        bool streams = options.sound.output == STREAM_TO_STANDARD_OUTPUT;
        render_progress_begin(
            expected_render_ns(options.command.settings, options.sound.duration_ns),
            streams ? "the stream" : options.sound.output, options.quiet);
    }
    int exit_code = run_command_line(options.command);
    finish_run();
    // The program's only error, its message unwritten in a quiet run.
    if (options.quiet && exit_code == 1)
        report_error("the step (/I:) is larger than the sweep's span");
    return run_exit_status(exit_code);
}
