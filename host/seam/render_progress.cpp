#include "seam/render_progress.h"

#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "base/report.h"
#include "base/run_end.h"
#include "base/time_units.h"
#include "base/write_all.h"
#include "playback/sound.h"

namespace {

const int64_t FIRST_DRAW_AFTER_NS = NS_PER_SECOND;
const int64_t REDRAW_EVERY_NS = 250 * NS_PER_MILLISECOND;

bool active = false;
bool on_terminal = false;
bool shown = false;
bool text_at_line_start = true;
int64_t expected = 0;
std::string file_name;
int64_t started_wall = -1;  // monotonic time of the first tick in the tone
int64_t next_draw = 0;

int64_t rendered_ns(void) {
    int64_t start = sound_tone_start_ns();
    return start < 0 ? 0 : sound_now_ns() - start;
}

void write_stderr(const std::string& text) {
    // A terminal gone: nothing to show it on.
    bool written = write_all(STDERR_FILENO, text.data(), text.size());
    (void)written;
}

// The terminal's width now (it may have been resized since the last drawing); 80 when it
// does not say.
size_t terminal_columns(void) {
    struct winsize size;
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return 80;
    return size.ws_col;
}

void draw(int64_t now) {
    // One column short of the width: a line that reached the last column would wrap, and
    // the next "\r" would then redraw on a line below, leaving this one behind.
    std::string text = render_progress_text(rendered_ns(), expected, now - started_wall);
    size_t room = terminal_columns() - 1;
    if (text.size() > room) text.resize(room);
    write_stderr("\r" + text + "\033[K");
    shown = true;
}

const char* signal_name(int signal_number) {
    switch (signal_number) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        case SIGQUIT: return "SIGQUIT";
        default: return strsignal(signal_number);
    }
}

void at_end(void) {
    render_progress_hide();
    int signal_number = run_ending_signal();
    if (signal_number == 0 || sound_tone_start_ns() < 0) return;
    std::string where = clock_text(rendered_ns(), true);
    if (expected > 0) where += " of " + clock_text(expected, false);
    report_error("render stopped by %s at %s; %s holds what was rendered",
                 signal_name(signal_number), where.c_str(), file_name.c_str());
}

}  // namespace

std::string clock_text(int64_t ns, bool hundredths) {
    if (ns < 0) ns = 0;
    int64_t total = ns / NS_PER_HUNDREDTH;
    char text[48];
    int64_t seconds = total / 100;
    int length = snprintf(text, sizeof text, "%lld:%02lld:%02lld", (long long)(seconds / 3600),
                          (long long)(seconds / 60 % 60), (long long)(seconds % 60));
    if (hundredths)
        snprintf(text + length, sizeof text - length, ".%02lld", (long long)(total % 100));
    return text;
}

std::string render_progress_text(int64_t rendered, int64_t whole, int64_t wall) {
    double speed = wall > 0 ? (double)rendered / (double)wall : 0;
    char figures[96];
    std::string text = "rendered " + clock_text(rendered, false);
    if (whole > 0) {
        // An estimate of a sweep's length can be passed by a hundredth or two: never 100 %
        // before the end.
        double percent = 100.0 * (double)rendered / (double)whole;
        if (percent > 99.9) percent = 99.9;
        int64_t left = rendered < whole && speed > 0 ? (int64_t)((whole - rendered) / speed) : 0;
        snprintf(figures, sizeof figures, "  %.1f %%", percent);
        text += " of " + clock_text(whole, false) + figures;
        snprintf(figures, sizeof figures, "  %.0fx real time  ", speed);
        text += figures + clock_text(left, false) + " left";
    } else {
        snprintf(figures, sizeof figures, "  %.0fx real time", speed);
        text += figures;
    }
    return text;
}

void render_progress_begin(int64_t expected_ns, const std::string& file, bool quiet) {
    active = true;
    on_terminal = !quiet && isatty(STDERR_FILENO) == 1;
    expected = expected_ns;
    file_name = file;
    register_run_hooks({at_end, render_progress_hide, nullptr, nullptr});
}

void render_progress_tick(void) {
    if (!on_terminal) return;
    // Called a hundred times a second of sound: the coarse clock (never ahead of the precise
    // one) says cheaply that a drawing is not yet due.
    if (monotonic_coarse_ns() < next_draw) return;
    int64_t now = monotonic_ns();
    if (now < next_draw) return;
    if (started_wall < 0) {
        if (sound_tone_start_ns() < 0) return;
        started_wall = now;
        next_draw = now + FIRST_DRAW_AFTER_NS;
        return;
    }
    // Over a prompt the program left unfinished, the line would hide it: it waits for a new
    // line of the program's own.
    if (!text_at_line_start) return;
    draw(now);
    next_draw = now + REDRAW_EVERY_NS;
}

void render_progress_before_text(bool ends_at_line_start) {
    text_at_line_start = ends_at_line_start;
    render_progress_hide();
}

void render_progress_hide(void) {
    if (!active || !shown) return;
    shown = false;
    write_stderr("\r\033[K");
}
