#include "process/host_options.h"

#include <errno.h>
#include <math.h>
#include <stdlib.h>

#include <string>
#include <string_view>

#include "audio/recording_target.h"
#include "run/command_line.h"
#include "speaker/pc_speaker.h"

namespace {

// One host option. An option that takes a value accepts "--name=VALUE" and "--name VALUE";
// `apply` returns false (and sets the error) when the value is not acceptable.
struct OptionRule {
    const char* name;  // with its leading dashes
    bool takes_value;
    bool (*apply)(HostOptions& options, std::string_view value);
};

bool show_help(HostOptions& options, std::string_view) {
    options.action = HostOptions::ShowHelp;
    return true;
}

bool show_version(HostOptions& options, std::string_view) {
    options.action = HostOptions::ShowVersion;
    return true;
}

bool refuse(HostOptions& options, std::string message);

bool set_output(HostOptions& o, std::string_view value) {
    if (value.empty()) return refuse(o, "option '--output' needs a file name");
    o.sound.output = std::string(value);
    return true;
}

bool set_rate(HostOptions& o, std::string_view value) {
    std::string text(value);
    char* end = nullptr;
    errno = 0;
    long rate = strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || rate < (long)SoundOptions::LOWEST_RATE ||
        rate > (long)SoundOptions::HIGHEST_RATE) {
        return refuse(o, "option '--rate' needs a sample rate from " +
                             std::to_string(SoundOptions::LOWEST_RATE) + " to " +
                             std::to_string(SoundOptions::HIGHEST_RATE) + ", not '" + text + "'");
    }
    o.sound.rate = (uint32_t)rate;
    return true;
}

bool set_render(HostOptions& o, std::string_view) {
    o.sound.render = true;
    return true;
}

bool set_duration(HostOptions& o, std::string_view value) {
    std::string text(value);
    char* end = nullptr;
    errno = 0;
    double seconds = strtod(text.c_str(), &end);
    // Up to a hundred years; a whole number of nanoseconds.
    if (text.empty() || *end != '\0' || errno != 0 || !isfinite(seconds) || seconds <= 0 ||
        seconds > 3.2e9) {
        return refuse(o,
                      "option '--duration' needs a number of seconds above 0, not '" + text + "'");
    }
    o.sound.duration_ns = (int64_t)llround(seconds * 1e9);
    return true;
}

// The highest --volume, in hundredths of a dB rounded down: at it no sound can clip.
double highest_volume_db() {
    return floor(20.0 * log10(PcSpeaker::highest_peak()) * 100.0) / 100.0;
}

bool set_volume(HostOptions& o, std::string_view value) {
    std::string text(value);
    char* end = nullptr;
    errno = 0;
    double db = strtod(text.c_str(), &end);
    double highest = highest_volume_db();
    if (text.empty() || *end != '\0' || errno != 0 || !isfinite(db) ||
        db < SoundOptions::LOWEST_VOLUME_DB || db > highest) {
        char range[96];
        snprintf(range, sizeof range, "from %.0f to %.2f (higher could clip)",
                 SoundOptions::LOWEST_VOLUME_DB, highest);
        return refuse(o, "option '--volume' needs a peak level in dB " + std::string(range) +
                             ", not '" + text + "'");
    }
    o.sound.volume_db = db;
    return true;
}

bool set_yes(HostOptions& o, std::string_view) {
    o.yes = true;
    return true;
}

bool set_quiet(HostOptions& o, std::string_view) {
    o.quiet = true;
    return true;
}

// A new option is a function that records it and a row here.
const OptionRule OPTION_RULES[] = {
    {"--help", false, show_help},       {"-h", false, show_help},
    {"--version", false, show_version}, {"--output", true, set_output},
    {"--rate", true, set_rate},         {"--render", false, set_render},
    {"--duration", true, set_duration}, {"--yes", false, set_yes},
    {"--quiet", false, set_quiet},      {"--volume", true, set_volume},
};

// The options that only make sense together, and the recording's file, checked before any page
// so that a run never meets a refusal at the tone.
void check_sound_options(HostOptions& options) {
    if (options.action != HostOptions::Run) return;
    if (options.quiet && !options.yes && !options.sound.render) {
        refuse(options, "--quiet needs --yes or --render: the pages could not be answered unseen");
        return;
    }
    std::string error;
    if (!options.sound.output.empty() &&
        !check_recording_target(options.sound.output, options.sound.rate, error)) {
        refuse(options, error);
        return;
    }
    if (!options.sound.render) return;
    if (options.sound.output.empty()) {
        refuse(options, "--render needs --output=FILE to render into");
        return;
    }
    int count = (int)options.words.size();
    const char* const* words = options.words.data();
    if (options.sound.duration_ns != 0 || has_help_switch(count, words)) return;
    RunSettings settings = parse_command_line(count, words);
    if (settings.mode == KeyboardMode) {
        refuse(options,
               "--render of a keyboard-controlled tone never ends: give --duration=SECONDS");
    } else if (settings.cnt < 0 && settings.ending - settings.begin >= settings.inc) {
        // A negative count is never used up; rendered at thousands of times real time, such a
        // sweep would fill the disk. (A step too large is the program's own error to report.)
        refuse(options,
               "--render of a sweep with a negative count never ends: give --duration=SECONDS");
    }
}

bool is_host_option(std::string_view word) { return word.starts_with("--") || word == "-h"; }

bool refuse(HostOptions& options, std::string message) {
    options.action = HostOptions::Refuse;
    options.error = std::move(message);
    return false;
}

// Applies the option `word`; `next` is the word after it (or null), taken as the value of
// an option written "--name VALUE" (then `used_next` is set).
bool apply_option(HostOptions& options, std::string_view word, const char* next, bool& used_next) {
    std::string_view name = word.substr(0, word.find('='));
    for (const OptionRule& rule : OPTION_RULES) {
        if (name != rule.name) continue;
        bool has_inline_value = name.size() < word.size();
        if (!rule.takes_value) {
            if (has_inline_value)
                return refuse(options, "option '" + std::string(name) + "' takes no value");
            return rule.apply(options, {});
        }
        if (has_inline_value) return rule.apply(options, word.substr(name.size() + 1));
        if (next == nullptr)
            return refuse(options, "option '" + std::string(name) + "' needs a value");
        used_next = true;
        return rule.apply(options, next);
    }
    return refuse(options, "unknown option '" + std::string(word) + "' (try 'wavor --help')");
}

}  // namespace

HostOptions parse_host_options(int argc, const char* const* argv) {
    HostOptions options;
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view word = argv[i];
        if (options_ended || !is_host_option(word)) {
            options.words.push_back(argv[i]);
            continue;
        }
        if (word == "--") {
            options_ended = true;
            continue;
        }
        bool used_next = false;
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!apply_option(options, word, next, used_next)) return options;
        if (used_next) ++i;
    }
    check_sound_options(options);
    return options;
}

std::vector<HostOptionName> known_host_options() {
    std::vector<HostOptionName> names;
    for (const OptionRule& rule : OPTION_RULES) names.push_back({rule.name, rule.takes_value});
    return names;
}

const char HOST_USAGE[] =
    "Usage: wavor [HOST OPTION]... [BEGIN [ENDING] [/S:sec] [/I:inc] [/C:cnt]] [/H]\n"
    "Sounds a steady tone of an exact frequency on an emulated PC speaker.\n"
    "\n"
    "  wavor 440          a tone of 440 Hz, retuned with Q W E R T / Z X C V B, Esc stops\n"
    "  wavor 35 45 /S:3   a sweep from 35 Hz to 45 Hz, each tone held 3 seconds\n"
    "  wavor /H           the program's own usage help\n"
    "\n"
    "Host options:\n"
    "  -h, --help         show this help and exit\n"
    "  --version          show the version and exit\n"
    "  --output=FILE      record the sound into FILE, made when the tone starts; its\n"
    "                     type follows the extension: .wav .flac .ogg .opus .aiff\n"
    "                     .au .caf .w64 (.opus: --rate=8000, 12000, 16000, 24000\n"
    "                     or 48000)\n"
    "  --rate=N           samples per second, 8000 to 192000 (default 48000)\n"
    "  --render           no sound device and no waiting: render the run into the\n"
    "                     --output file as fast as it goes; every prompt is answered\n"
    "                     with Enter and the tone is left alone\n"
    "  --volume=DB        the tone's peak in dB of full scale, its edges' overshoot\n"
    "                     included (default -6; at most -4.21, so nothing clips)\n"
    "  --duration=SECONDS end the run as if Esc were pressed once the tone has sounded\n"
    "                     that long (a sweep then stops after its current hold)\n"
    "  --yes              answer every page with Enter, so the tone starts at once\n"
    "  --quiet            write none of the program's text (with --yes or --render)\n"
    "  --                 pass every later word to the program unchanged\n";
