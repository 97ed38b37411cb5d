#include "run/run_program.h"

#include "console/console.h"
#include "platform.h"
#include "run/command_line.h"
#include "run/start_up.h"
#include "run/tone_loop.h"
#include "sound/speaker.h"

int16_t run_program(int word_count, const char* const* words) {
    return run_command_line(read_command_line(word_count, words));
}

int16_t run_command_line(const CommandLine& line) {
    // A speaker left sounding by an earlier program is silenced before anything is shown.
    speaker_off();
    // Breaking out used to leave the speaker sounding after the program had ended.
    if (!ignore_break()) {
        console_text("Could NOT SET ignore CTL-C.\n");
        return 0;
    }
    if (line.help) return run_help_path();
    if (!check_increment(line.settings)) return 1;
    if (!run_page_sequence(line.settings)) return 0;
    return run_tone_loop(line.settings);
}
