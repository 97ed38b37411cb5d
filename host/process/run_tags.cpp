#include "process/run_tags.h"

#include <stdio.h>

#include <string>

#include "run/command_line.h"

namespace {

std::string hertz(unsigned centihertz) {
    char text[32];
    snprintf(text, sizeof text, "%g Hz", centihertz / 100.0);
    return text;
}

}  // namespace

RecordingTags run_tags(const std::vector<const char*>& words) {
    RecordingTags tags;
    tags.title = "wavor";
    for (const char* word : words) tags.title += std::string(" ") + word;
    tags.software = "wavor " WAVOR_VERSION;
    int count = (int)words.size();
    if (has_help_switch(count, words.data())) return tags;
    RunSettings settings = parse_command_line(count, words.data());
    if (settings.mode == KeyboardMode) {
        tags.comment = "a tone of " + hertz(settings.start) + ", retuned from the keyboard";
    } else {
        char hold[32];
        snprintf(hold, sizeof hold, "%g s", settings.hold / 100.0);
        tags.comment = "tones from " + hertz(settings.begin) + " to " + hertz(settings.ending) +
                       " in steps of " + hertz(settings.inc) + ", each held " + hold;
    }
    return tags;
}
