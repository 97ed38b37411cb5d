// How far an offline render has come: when standard error is a terminal and the render has
// run for about a second, one line there, cut to the terminal's width, redrawn a few times a
// second (the sound rendered of
// the whole, percent, speed as a multiple of real time, time left), cleared at the end and
// whenever the program writes text of its own. A render cut short by a signal says on standard
// error where it stopped.
#ifndef WAVOR_RENDER_PROGRESS_H
#define WAVOR_RENDER_PROGRESS_H

#include <stdint.h>

#include <string>

// For a render into `file` of `expected_ns` of sound (0: unknown). Registers its end hook.
// `quiet`: no line is drawn (a render stopped by a signal still says where).
void render_progress_begin(int64_t expected_ns, const std::string& file, bool quiet);
// After each stretch of audio rendered: redraws the line when it is due. Cheap when it is not.
void render_progress_tick(void);
// Clears the line if it is shown.
void render_progress_hide(void);
// The program is writing text of its own: the line is cleared first; `ends_at_line_start`
// says whether that text leaves the cursor at the start of a line, where the line may be
// drawn again without covering an unfinished prompt. Output that is not on a terminal says
// true.
void render_progress_before_text(bool ends_at_line_start);

// The progress text: "rendered 0:01:23 of 24:00:00  0.1 %  812x real time  1:28:03 left";
// without a whole, only the time rendered and the speed.
std::string render_progress_text(int64_t rendered_ns, int64_t expected_ns, int64_t wall_ns);
// "H:MM:SS", or "H:MM:SS.hh" with `hundredths`.
std::string clock_text(int64_t ns, bool hundredths);

#endif
