/*
 * Describes a run in words: the title repeats the options and words as given, while the comment is
 * composed from the parsed settings. run_tags leaves the comment unset in a help run and otherwise
 * takes it from played, which words the numbers through the two small functions above it.
 */
#include "process/run_tags.h"

#include <stdio.h>

#include <string>

namespace {

std::string hundredths_text(unsigned hundredths, const char* unit) {
    // %g drops trailing zeros: 44000 gives "440 Hz", 1821 gives "18.21 Hz".
    char text[32];
    snprintf(text, sizeof text, "%g %s", hundredths / 100.0, unit);
    return text;
}

// How the sweep's count ends it.
std::string count_text(int16_t cnt) {
    if (cnt < 0) return "turning without end";
    if (cnt == 0) return "for one hold";
    return "until " + std::to_string(cnt) + (cnt == 1 ? " end is" : " ends are") + " reached";
}

std::string played(const HostOptions& options) {
    const RunSettings& s = options.command.settings;
    std::string text;
    if (s.mode == KeyboardMode) {
        text = "a tone of " + hundredths_text(s.start, "Hz");
        // A render answers its prompts and leaves the tone alone.
        if (!options.sound.render) text += ", retuned from the keyboard";
    } else {
        // The tone named first follows the starting direction, so a sweep that sets out downward
        // reads from `ending` to `begin`.
        Centihertz first = s.up ? s.begin : s.ending, last = s.up ? s.ending : s.begin;
        text = "tones from " + hundredths_text(first, "Hz") + " to " + hundredths_text(last, "Hz") +
               " in steps of " + hundredths_text(s.inc, "Hz") + ", each held " +
               hundredths_text((unsigned)s.hold, "s") + ", " + count_text(s.cnt);
    }
    if (options.sound.duration_ns != 0) {
        char seconds[48];
        // A sweep's count may end it sooner, hence "at most".
        snprintf(seconds, sizeof seconds, ", for %s%g s", s.mode == KeyboardMode ? "" : "at most ",
                 options.sound.duration_ns / 1e9);
        text += seconds;
    }
    return text;
}

}  // namespace

RecordingTags run_tags(const HostOptions& options) {
    RecordingTags tags;
    tags.title = "wavor";
    for (const std::string& option : options.sound_shaping) tags.title += " " + option;
    for (const char* word : options.words) tags.title += std::string(" ") + word;
    tags.software = "wavor " WAVOR_VERSION;
    if (!options.command.help) tags.comment = played(options);
    return tags;
}
