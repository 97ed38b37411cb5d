/*
 * Turns the command line into one HostOptions. Words that begin with "--" or are exactly "-h" are
 * looked up in a table whose functions check and store one option each; the other words are kept,
 * in order, for the program's own command line. As options may come in any order, whatever depends
 * on two of them waits until the last word is read and tone_command_line has filled `command`. A
 * refusal sets the action to Refuse and leaves its reason in `error`, so a caller has to look at
 * the action before using the rest. The later checks run only while the action is still Run, so
 * the first refusal stands.
 */
#include "process/host_options.h"

#include <errno.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "base/refuse.h"
#include "base/time_units.h"
#include "base/writable_file.h"
#include "pc/mul_div.h"
#include "pc/pc_speaker.h"
#include "process/render_length.h"
#include "recording/recording_target.h"
#include "recording/recording_writer.h"
#include "run/command_line.h"

namespace {

// One host option. An option that takes a value accepts "--name=VALUE" and "--name VALUE";
// `apply` returns false (and sets the error) when the value is not acceptable.
struct OptionRule {
    const char* name;  // with its leading dashes
    // Where this is false, "--name=" is refused even with nothing after the sign, and `apply` is
    // called with an empty value.
    bool takes_value;
    bool (*apply)(HostOptions& options, std::string_view value);
};

bool show_help(HostOptions& options, std::string_view) {
    // Only the action is set and parsing goes on: a bad option later in the line still turns this
    // into a refusal, and of --help, --version and --list-devices the last one given wins.
    options.action = HostOptions::ShowHelp;
    return true;
}

bool show_version(HostOptions& options, std::string_view) {
    options.action = HostOptions::ShowVersion;
    return true;
}

bool list_devices(HostOptions& options, std::string_view) {
    options.action = HostOptions::ListDevices;
    return true;
}

// Declared ahead because the option functions return its result for a bad value, while its body
// stands below the table that names them.
bool refuse(HostOptions& options, std::string message);

// The whole of `value` as a whole number from `lowest` to `highest`.
bool whole_number_in(std::string_view value, long lowest, long highest, long& number) {
    // strtol needs a terminated string, which a string_view does not promise, hence the copy.
    std::string text(value);
    char* end = nullptr;
    // strtol sets errno when the number overflows but does not clear it on success, so an older
    // error would otherwise refuse a good value.
    errno = 0;
    number = strtol(text.c_str(), &end, 10);
    // "48000Hz" fails because `end` stops at the H. The empty text needs its own test: there `end`
    // already stands on the terminator and the number is 0. `number` is written even when the
    // answer is false.
    return !text.empty() && *end == '\0' && errno == 0 && number >= lowest && number <= highest;
}

// The whole of `value` as a finite number.
bool finite_number(std::string_view value, double& number) {
    std::string text(value);
    char* end = nullptr;
    errno = 0;
    number = strtod(text.c_str(), &end);
    // strtod reads "inf" and "nan" without reporting an error, so isfinite has to turn them away;
    // the range comparisons of the callers would let a NaN through.
    return !text.empty() && *end == '\0' && errno == 0 && isfinite(number);
}

bool set_output(HostOptions& o, std::string_view value) {
    // An empty path means no recording, so "--output=" would otherwise drop the recording without
    // a word.
    if (value.empty()) return refuse(o, "option '--output' needs a file name");
    // Only stored here: whether the path can be recorded to also depends on the rate and the type,
    // which may come later in the line.
    o.sound.output = std::string(value);
    return true;
}

bool set_rate(HostOptions& o, std::string_view value) {
    long rate;
    if (!whole_number_in(value, SoundOptions::LOWEST_RATE, SoundOptions::HIGHEST_RATE, rate)) {
        return refuse(o, "option '--rate' needs a sample rate from " +
                             std::to_string(SoundOptions::LOWEST_RATE) + " to " +
                             std::to_string(SoundOptions::HIGHEST_RATE) + ", not '" +
                             std::string(value) + "'");
    }
    // The cast loses nothing, as the number is known to lie between the lowest and highest rates.
    o.sound.rate = (uint32_t)rate;
    return true;
}

bool set_type(HostOptions& o, std::string_view value) {
    if (!stream_type_of_option(std::string(value), o.sound.stream_type))
        return refuse(
            o, "option '--type' needs wav, flac, au or raw, not '" + std::string(value) + "'");
    // The stream type starts out as Wave, so "--type=wav" would look the same as no --type; this
    // flag lets check_sound_options refuse a --type given without --output=-.
    o.type_given = true;
    return true;
}

bool set_render(HostOptions& o, std::string_view) {
    o.sound.render = true;
    return true;
}

// The longest --duration: about a hundred years, well within the nanoseconds the run's clock
// counts in.
const double LONGEST_DURATION_SECONDS = 3.2e9;

// Stores whole nanoseconds: 2.5 becomes 2500000000, and 1e-10, which rounds to 0, is raised to 1.
bool set_duration(HostOptions& o, std::string_view value) {
    double seconds;
    if (!finite_number(value, seconds) || seconds <= 0) {
        return refuse(o, "option '--duration' needs a number of seconds above 0, not '" +
                             std::string(value) + "'");
    }
    // Tested before the conversion: the limit gives 3.2e18 ns, below the 9.2e18 an int64_t holds,
    // while a larger number could leave llround without a valid result.
    if (seconds > LONGEST_DURATION_SECONDS) {
        return refuse(o, "option '--duration' can count up to " +
                             std::to_string((long long)LONGEST_DURATION_SECONDS) +
                             " seconds (about 101 years), not '" + std::string(value) + "'");
    }
    // Never 0, which would mean no --duration: one too short for a sample is refused with the
    // rate, once every option is known.
    o.sound.duration_ns = std::max<int64_t>(1, llround(seconds * 1e9));
    // Kept as typed, for the refusal of a length shorter than one sample, which can only be judged
    // once the rate is settled.
    o.duration_text = std::string(value);
    return true;
}

// The highest --volume, in hundredths of a dB rounded down: at it no sound can clip.
double highest_volume_db() {
    // floor goes toward the lower level for negative numbers too: a limit of -4.203 dB becomes
    // -4.21, where cutting off the digits would give -4.20 and lie above the true limit.
    return floor(20.0 * log10(PcSpeaker::highest_peak()) * 100.0) / 100.0;
}

bool set_volume(HostOptions& o, std::string_view value) {
    double db;
    double highest = highest_volume_db();
    // The limit itself is accepted, and as it is already in whole hundredths, the two decimals
    // printed in the refusal are the exact value that may be typed.
    if (!finite_number(value, db) || db < SoundOptions::LOWEST_VOLUME_DB || db > highest) {
        char range[96];
        snprintf(range, sizeof range, "from %.0f to %.2f (higher could clip)",
                 SoundOptions::LOWEST_VOLUME_DB, highest);
        return refuse(o, "option '--volume' needs a peak level in dB " + std::string(range) +
                             ", not '" + std::string(value) + "'");
    }
    o.sound.volume_db = db;
    return true;
}

bool set_bits(HostOptions& o, std::string_view value) {
    // Compared as text, so other spellings of the same number, such as "+16" or "016", are
    // refused.
    if (value != "16" && value != "24" && value != "32")
        return refuse(
            o, "option '--bits' needs 16, 24 or 32 (float), not '" + std::string(value) + "'");
    // One of the three texts by now, so atoi cannot fail and cannot give 0, which stands for a
    // depth not asked for. Whether the recording's type takes this depth is checked after the last
    // word.
    o.sound.bits = atoi(std::string(value).c_str());
    return true;
}

bool set_yes(HostOptions& o, std::string_view) {
    o.yes = true;
    return true;
}

bool set_quiet(HostOptions& o, std::string_view) {
    // Accepted on its own here, as the --yes or --render it needs may still follow.
    o.quiet = true;
    return true;
}

// A file of the record: written only once the tone starts, so here it is only checked that
// it could be (a file there that can be written, or a folder that a file can be made in).
bool set_record_file(HostOptions& o, std::string_view value, const char* option,
                     std::string& path) {
    // An empty path stands for a file not asked for, so it cannot be accepted as a name.
    if (value.empty()) return refuse(o, std::string("option '") + option + "' needs a file name");
    // "-" names standard output elsewhere; here it would make a file named "-" unasked.
    if (value == "-")
        return refuse(o, std::string("option '") + option +
                             "' writes a file, not standard output (which carries the program's "
                             "text or the sound): give a file name ('./-' for a file named -)");
    path = std::string(value);
    std::string error;
    // The refusal is built only when the check fails, after it has filled `error`; its result then
    // becomes the answer for the option.
    return file_can_be_written(path, error) || refuse(o, error);
}

bool set_log(HostOptions& o, std::string_view value) {
    return set_record_file(o, value, "--log", o.record.log);
}

bool set_labels(HostOptions& o, std::string_view value) {
    return set_record_file(o, value, "--labels", o.record.labels);
}

bool set_plot(HostOptions& o, std::string_view value) {
    std::string text(value);
    // The length is tested first because size() is unsigned: with fewer than four characters the
    // subtraction would wrap and point outside the text. Case does not matter, so "tones.SVG" is
    // accepted.
    if (text.size() < 4 || strcasecmp(text.c_str() + text.size() - 4, ".svg") != 0)
        return refuse(
            o, "option '--plot' draws SVG: give a file name ending in .svg, not '" + text + "'");
    return set_record_file(o, value, "--plot", o.record.plot);
}

bool set_device(HostOptions& o, std::string_view value) {
    // An empty name means the default device, so a value left blank by mistake would play
    // somewhere not asked for.
    if (value.empty())
        return refuse(o, "option '--device' needs a device name (--list-devices shows them)");
    // Not looked up here; a name that does not exist is reported by sound_begin.
    o.sound.device = std::string(value);
    return true;
}

bool set_latency(HostOptions& o, std::string_view value) {
    long ms;
    if (!whole_number_in(value, SoundOptions::LOWEST_LATENCY_MS, SoundOptions::HIGHEST_LATENCY_MS,
                         ms)) {
        return refuse(o, "option '--latency' needs milliseconds from " +
                             std::to_string(SoundOptions::LOWEST_LATENCY_MS) + " to " +
                             std::to_string(SoundOptions::HIGHEST_LATENCY_MS) + ", not '" +
                             std::string(value) + "'");
    }
    // Stays in milliseconds because --rate may still follow; SoundOptions::period_frames combines
    // the two when asked, 20 ms at 48000 giving 20 * 48000 / 3000 = 320 frames.
    o.sound.latency_ms = (uint32_t)ms;
    return true;
}

// A value read by one of the tone options, or the refusal it gives.
bool accept(HostOptions& o, std::string refusal) {
    // The readers of the tone options return an empty text for a value they accept, so only a text
    // with something in it becomes a refusal.
    return refusal.empty() || refuse(o, std::move(refusal));
}

bool set_tone(HostOptions& o, std::string_view value) {
    // --tone, --sweep, --hold and --count all gather in `tones`, which is turned into the command
    // together with the plain words after the last option.
    return accept(o, read_tone_option(o.tones, value));
}

bool set_sweep(HostOptions& o, std::string_view value) {
    return accept(o, read_sweep_option(o.tones, value));
}

bool set_hold(HostOptions& o, std::string_view value) {
    return accept(o, read_hold_option(o.tones, value));
}

bool set_count(HostOptions& o, std::string_view value) {
    long count;
    if (!whole_number_in(value, 1, HIGHEST_COUNT, count)) {
        return refuse(o, "option '--count' needs the number of ends a sweep reaches, from 1 to " +
                             std::to_string(HIGHEST_COUNT) + ", not '" + std::string(value) + "'");
    }
    // The cast relies on HIGHEST_COUNT staying within 32767, the most an int16_t holds.
    o.tones.count = (int16_t)count;
    return true;
}

// A new option is a function that records it and a row here.
const OptionRule OPTION_RULES[] = {
    {"--help", false, show_help},       {"-h", false, show_help},
    {"--version", false, show_version}, {"--output", true, set_output},
    {"--rate", true, set_rate},         {"--render", false, set_render},
    {"--duration", true, set_duration}, {"--yes", false, set_yes},
    {"--quiet", false, set_quiet},      {"--volume", true, set_volume},
    {"--log", true, set_log},           {"--labels", true, set_labels},
    {"--plot", true, set_plot},         {"--latency", true, set_latency},
    {"--device", true, set_device},     {"--list-devices", false, list_devices},
    {"--bits", true, set_bits},         {"--type", true, set_type},
    {"--tone", true, set_tone},         {"--sweep", true, set_sweep},
    {"--hold", true, set_hold},         {"--count", true, set_count},
};

// The options that change what the recording holds, named in its title.
const std::string_view SOUND_SHAPING_OPTIONS[] = {"--tone",   "--sweep", "--hold", "--count",
                                                  "--volume", "--rate",  "--bits", "--duration"};

// Keeps `name=value` among the options that shape the sound (a later one replaces it).
void note_sound_shaping(HostOptions& options, std::string_view name, std::string_view value) {
    // Whole names are compared, so an option outside the list, such as --output, leaves the noted
    // ones untouched.
    bool shapes = false;
    for (std::string_view shaping : SOUND_SHAPING_OPTIONS) shapes = shapes || name == shaping;
    if (!shapes) return;
    std::vector<std::string>& given = options.sound_shaping;
    // Both spellings end up alike: "--rate 44100" is noted as "--rate=44100". The sign belongs to
    // the prefix so that one option's name cannot match a longer one that begins with it.
    std::string prefix = std::string(name) + "=";
    // The replacement goes to the end, not to the old place: --rate=44100 --volume=-9 --rate=48000
    // leaves --volume=-9, then --rate=48000.
    std::erase_if(given, [&](const std::string& word) { return word.starts_with(prefix); });
    given.push_back(prefix + std::string(value));
}

// Two of the run's files under one name would overwrite each other.
void check_distinct_files(HostOptions& options) {
    if (options.action != HostOptions::Run) return;
    struct Named {
        const char* option;
        // Refers to the string inside `options` without copying it, so the table may not outlive
        // this call.
        const std::string& path;
    } files[] = {{"--output", options.sound.output},
                 {"--log", options.record.log},
                 {"--labels", options.record.labels},
                 {"--plot", options.record.plot}};
    // Each pair is compared once, as `k` starts after `i`: six comparisons for the four files. The
    // first clash found is the one reported.
    for (size_t i = 0; i < 4; ++i) {
        for (size_t k = i + 1; k < 4; ++k) {
            // Two options not given both have empty paths and must not count as the same file.
            if (files[i].path.empty() || files[k].path.empty() ||
                !same_file(files[i].path, files[k].path))
                continue;
            refuse(options, std::string(files[i].option) + " and " + files[k].option +
                                " name the same file '" + files[i].path + "'");
            return;
        }
    }
}

// Why a render of a sweep with the negative count `cnt` never ends. A count typed positive
// reads as negative past 32767, as the DOS program read it into 16 bits: that is said.
std::string endless_count_refusal(const std::vector<const char*>& words, int16_t cnt) {
    // The last /C: word from the third on, which the program took the count from.
    const char* count_word = nullptr;
    // Starts at the third word because the first two are the beginning and ending frequencies;
    // there is no break, so the last match is kept.
    for (size_t i = 2; i < words.size(); ++i) {
        if (strncmp(words[i], "/C:", 3) == 0 || strncmp(words[i], "/c:", 3) == 0)
            count_word = words[i];
    }
    // Skips the three characters of "/C:" and reads the number at full width, to tell a wrapped
    // count from one typed negative: 40000 is above 0 here but reads as 40000 - 65536 = -25536 in
    // 16 bits, while -5 gets the plainer message below.
    if (count_word != nullptr && convert_long(count_word + 3) > 0) {
        return "--render of this sweep never ends: " + std::string(count_word) +
               " reads as the count " + std::to_string(cnt) +
               " (counts are 16-bit numbers), and a negative count is never used up; give "
               "--duration=SECONDS or a count from 1 to 1000";
    }
    return "--render of a sweep with a negative count never ends: give --duration=SECONDS";
}

// The options that only make sense together, and the recording's file, checked before any page
// so that a run never meets a refusal at the tone.
void check_sound_options(HostOptions& options) {
    // Help, the version and the device list need no usable recording, so their options are not
    // held to these rules.
    if (options.action != HostOptions::Run) return;
    if (options.quiet && !options.yes && !options.sound.render) {
        refuse(options, "--quiet needs --yes or --render: the pages could not be answered unseen");
        return;
    }
    // 0 means --bits was not given, and nothing needs checking then.
    if (options.sound.bits != 0) {
        if (options.sound.output.empty()) {
            refuse(options, "--bits needs --output=FILE: it sets the recording's samples");
            return;
        }
        // A stream's depth is its --type's (raw samples take any a WAV file does).
        std::string depth =
            recording_depth_refusal(options.sound.output == STREAM_TO_STANDARD_OUTPUT
                                        ? stream_stand_in(options.sound.stream_type)
                                        : options.sound.output,
                                    options.sound.bits);
        if (!depth.empty()) {
            refuse(options, depth);
            return;
        }
    }
    std::string error;
    // Only the path "-" counts as a stream here; a FIFO given by name goes through the checks of a
    // file.
    bool streams = options.sound.output == STREAM_TO_STANDARD_OUTPUT;
    if (options.type_given && !streams) {
        refuse(options, "--type is for --output=- (a file's type follows its extension)");
        return;
    }
    // The rate goes along because a type may not take each one: .opus accepts only some of them.
    if (!options.sound.output.empty() &&
        !check_recording_target(options.sound.output, options.sound.rate, error,
                                options.sound.stream_type)) {
        refuse(options, error);
        return;
    }
    // Duration times rate, over a second's nanoseconds, is the number of samples, so a product
    // below one second's worth is less than one sample: at 48000, 20833 ns gives 999984000 and is
    // refused, 20834 ns gives 1000032000 and passes. The product needs 128 bits, as 3.2e18 *
    // 192000 is far past 64.
    if (options.sound.duration_ns != 0 &&
        (unsigned __int128)options.sound.duration_ns * options.sound.rate < NS_PER_SECOND) {
        std::string rate = std::to_string(options.sound.rate);
        refuse(options, "option '--duration' is shorter than one sample at " + rate +
                            " samples a second (1/" + rate + " s), not '" + options.duration_text +
                            "'");
        return;
    }
    // The rest concerns renders alone: a live tone without a set length can be ended with Esc, but
    // a render answers its own prompts and has no one at the keys.
    if (!options.sound.render) return;
    if (options.sound.output.empty()) {
        refuse(options, "--render needs --output=FILE to render into");
        return;
    }
    const RunSettings& settings = options.command.settings;
    // The program's usage help sounds no tone, so there is no length to weigh.
    if (options.command.help) return;
    // A length of 0 skips both size checks below. Otherwise it is turned into frames rounded up,
    // so a started frame counts whole: 1.5 s at 48000 is 72000 frames. A stream has no file to
    // outgrow.
    int64_t length_ns = expected_render_ns(settings, options.sound.duration_ns);
    // What the file's type can hold first: no file system helps a file past that.
    if (length_ns != 0 && !streams &&
        !recording_within_type(options.sound.output, options.sound.rate, options.sound.bits,
                               mul_div_ceil((uint64_t)length_ns, options.sound.rate, NS_PER_SECOND),
                               error)) {
        refuse(options, error);
        return;
    }
    // The length is made a double before the division; in whole numbers 1.5 s would be passed on
    // as 1.
    if (length_ns != 0 && !streams &&
        !recording_fits(options.sound.output, options.sound.rate, options.sound.bits,
                        (double)length_ns / NS_PER_SECOND, error)) {
        refuse(options, error);
        return;
    }
    // A duration ends any of the runs below, so they are refused only without one.
    if (options.sound.duration_ns != 0) return;
    if (settings.mode == KeyboardMode) {
        refuse(options,
               "--render of a keyboard-controlled tone never ends: give --duration=SECONDS");
    } else if (settings.cnt < 0 && increment_fits(settings)) {
        // A negative count is never used up; rendered at thousands of times real time, such a
        // sweep would fill the disk. (A step too large is the program's own error to report.)
        refuse(options, endless_count_refusal(options.words, settings.cnt));
    }
}

// A single dash is not enough: a word such as "-5" goes to the program unchanged. "--" itself does
// match, and the parser handles it before any rule is looked up.
bool is_host_option(std::string_view word) { return word.starts_with("--") || word == "-h"; }

bool refuse(HostOptions& options, std::string message) {
    // Replaces whatever action was chosen before, so a refusal outranks an earlier --help.
    options.action = HostOptions::Refuse;
    // The leading :: is needed to reach the general refuse, whose name the function here hides.
    return ::refuse(options.error, std::move(message));
}

// Applies the option `word`; `next` is the word after it (or null), taken as the value of
// an option written "--name VALUE" (then `used_next` is set).
bool apply_option(HostOptions& options, std::string_view word, const char* next, bool& used_next) {
    // Cut at the first equals sign, so later ones stay in the value: "--output=a=b.wav" names the
    // file "a=b.wav". Without a sign, find gives npos and the whole word is the name.
    std::string_view name = word.substr(0, word.find('='));
    for (const OptionRule& rule : OPTION_RULES) {
        if (name != rule.name) continue;
        bool has_inline_value = name.size() < word.size();
        if (!rule.takes_value) {
            if (has_inline_value)
                return refuse(options, "option '" + std::string(name) + "' takes no value");
            // Returns without noting the option for the title, which loses nothing, as the options
            // that shape the sound all take a value.
            return rule.apply(options, {});
        }
        if (!has_inline_value && next == nullptr)
            return refuse(options, "option '" + std::string(name) + "' needs a value");
        // The next word is taken whatever it begins with, which is what lets "--volume -9" work.
        used_next = !has_inline_value;
        std::string_view value = has_inline_value ? word.substr(name.size() + 1) : next;
        // A refused value is not noted, so the recording's title can name only values that were
        // accepted.
        if (!rule.apply(options, value)) return false;
        note_sound_shaping(options, name, value);
        return true;
    }
    return refuse(options, "unknown option '" + std::string(word) + "' (try 'wavor --help')");
}

}  // namespace

// `words` keeps the pointers from `argv` and not copies, so `argv` has to stay valid as long as
// the result is used. The name of the program in argv[0] is skipped.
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
            // This first "--" is dropped; a second one is past the end of the options and goes to
            // the program as a word.
            options_ended = true;
            continue;
        }
        bool used_next = false;
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        // Stops at the first bad option, so the message is about the leftmost mistake and later
        // words go unread.
        if (!apply_option(options, word, next, used_next)) return options;
        // Steps over the word just used as a value, which would otherwise be read again as an
        // option or as one of the program's words.
        if (used_next) ++i;
    }
    // Help, the version and the device list leave here with `command` not filled, so wrong tone
    // words do not keep them from being shown.
    if (options.action != HostOptions::Run) return options;
    // Has to come before check_sound_options, which reads the mode, the count and the help flag
    // from the command filled here.
    std::string refusal = tone_command_line(options.tones, options.words, options.command);
    if (!refusal.empty()) {
        refuse(options, refusal);
        return options;
    }
    check_sound_options(options);
    check_distinct_files(options);
    return options;
}

// Read from the table the parser uses, so a new row shows up here by itself. "-h" is a row of its
// own and is listed beside "--help".
std::vector<HostOptionName> known_host_options() {
    std::vector<HostOptionName> names;
    for (const OptionRule& rule : OPTION_RULES) names.push_back({rule.name, rule.takes_value});
    return names;
}

// The limits and defaults are typed out here and do not follow the constants: a change to
// SoundOptions, HIGHEST_COUNT or the speaker's highest peak needs the same change in this text.
// The default flat level follows from the default volume: -6 - 1.41 = -7.41 dB.
const char HOST_USAGE[] =
    "Usage: wavor [HOST OPTION]... [BEGIN [ENDING] [/S:sec] [/I:inc] [/C:cnt]] [/H]\n"
    "Sounds a steady tone of an exact frequency on an emulated PC speaker.\n"
    "\n"
    "  wavor 440          a tone of 440 Hz, retuned with Q W E R T / Z X C V B, Esc stops\n"
    "  wavor 35 45 /S:3   a sweep from 35 Hz to 45 Hz, each tone held 3 seconds\n"
    "  wavor --tone=18.5  a tone of 18.5 Hz, below what the words reach\n"
    "  wavor --sweep=18.5:30:0.5 --hold=0.5\n"
    "                     a sweep from 18.5 Hz to 30 Hz in steps of 0.5 Hz\n"
    "  wavor /H           the program's own usage help\n"
    "\n"
    "Host options:\n"
    "  -h, --help         show this help and exit\n"
    "  --version          show the version and exit\n"
    "  --output=FILE      record the sound into FILE, made when the tone starts; its\n"
    "                     type follows the extension: .wav .flac .ogg .opus .aiff\n"
    "                     .au .caf .w64 (.opus: --rate=8000, 12000, 16000, 24000\n"
    "                     or 48000)\n"
    "  --output=-         stream the sound to standard output (the program's text\n"
    "                     then goes to standard error); a FIFO named NAME.wav,\n"
    "                     .flac, .au, .ogg or .opus is written the same way\n"
    "  --type=TYPE        with --output=-: wav (the default; its length \"unknown\",\n"
    "                     made true at the end in a regular file), flac, au or raw\n"
    "                     (the samples alone, little-endian)\n"
    "  --rate=N           samples per second, 8000 to 192000 (default 48000)\n"
    "  --render           no sound device and no waiting: render the run into the\n"
    "                     --output file as fast as it goes; every prompt is answered\n"
    "                     with Enter and the tone is left alone; Ctrl-C stops it with\n"
    "                     the file complete up to there\n"
    "  --bits=N           the recording's samples: 16 or 24-bit integers, or 32-bit\n"
    "                     floats (default 16; Ogg and Opus have no depth to set)\n"
    "  --volume=DB        the tone's peak in dB of full scale, its edges' overshoot\n"
    "                     included (default -6; at most -4.21, so nothing clips);\n"
    "                     its flat level (and RMS) is 1.41 dB lower: -7.41 by default\n"
    "  --tone=HZ          a tone of HZ to the hundredth, 18.21 to 655.35 (the words\n"
    "                     reach whole hertz from 35 to 655), retuned from the keys\n"
    "  --sweep=FROM:TO[:STEP]\n"
    "                     a sweep from FROM to TO in steps of STEP (default 1 Hz),\n"
    "                     in Hz to the hundredth, 18.21 to 655.35, the step at most\n"
    "                     the span\n"
    "  --hold=SECONDS     with --sweep: each tone held 0.01 to 327.67 s (default 2)\n"
    "  --count=N          with --sweep: stop at the Nth end, 1 to 1000 (default 10)\n"
    "                     (--tone and --sweep take no frequencies or /S: /I: /C:)\n"
    "  --duration=SECONDS end the run as if Esc were pressed once the tone has sounded\n"
    "                     that long (a sweep then stops after its current hold); a\n"
    "                     recording holds exactly that much tone, to the sample\n"
    "  --yes              answer every page with Enter, so the tone starts at once\n"
    "  --quiet            write none of the program's text (with --yes or --render)\n"
    "  --log=FILE         a line per tone as it sounds: when (UTC, and seconds by the\n"
    "                     audio clock), why (start, key, sweep step, turn, stop), the\n"
    "                     frequency asked for and produced, the recording's frame;\n"
    "                     CSV, or JSON Lines when FILE ends in .jsonl\n"
    "  --labels=FILE      the tones as an Audacity label track, in the recording's time\n"
    "  --plot=FILE.svg    a picture of the tones against time, as SVG\n"
    "                     (--log, --labels and --plot take files, not -)\n"
    "  --latency=MS       how far ahead the sound is computed, 2 to 200 ms (default 20):\n"
    "                     a retune is heard within about that time; more costs less CPU\n"
    "                     and survives a busier machine\n"
    "  --device=NAME      play on the sound device NAME instead of the default one\n"
    "  --list-devices     show the audio driver in use and its output devices, and exit\n"
    "  --                 pass every later word to the program unchanged\n";
