#include "process/terminal.h"

#include <errno.h>
#include <unistd.h>

#include "base/run_end.h"

namespace {

bool active = false;
termios normal_settings;

// A job started in the background ("wavor &") is stopped here until it is brought to the
// foreground; the call then fails with EINTR and is made again.
bool apply(const termios& settings) {
    // TCSADRAIN: output already written is shown under the settings it was written for.
    for (;;) {
        if (tcsetattr(STDIN_FILENO, TCSADRAIN, &settings) == 0) return true;
        if (errno != EINTR) return false;
    }
}

}  // namespace

termios raw_settings_from(const termios& normal) {
    termios raw = normal;
    raw.c_lflag &= ~(tcflag_t)(ICANON | ECHO | IEXTEN);
    raw.c_lflag |= NOFLSH;
    raw.c_iflag &= ~(tcflag_t)(ICRNL | INLCR | IGNCR | IXON);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

bool terminal_begin(void) {
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &normal_settings) != 0) return true;
    active = true;
    register_run_hooks({terminal_restore, terminal_restore, terminal_raw_again, terminal_restore});
    return apply(raw_settings_from(normal_settings));
}

void terminal_restore(void) {
    if (active) apply(normal_settings);
}

void terminal_raw_again(void) {
    if (active) apply(raw_settings_from(normal_settings));
}
