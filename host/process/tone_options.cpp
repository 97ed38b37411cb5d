/*
 * Turns the text of --tone, --sweep and --hold into whole hundredths, then settles what the run
 * sounds. The read functions each check one value and store it in ToneOptions only when it passes,
 * returning an empty string for success and a message otherwise. tone_command_line comes after
 * them, since it judges the options together: which may be combined, and whether the program's own
 * words may stand beside them. It then fills the settings from the words, the tone or the sweep.
 */
#include "process/tone_options.h"

#include "console/number_text.h"
#include "run/command_line.h"

namespace {

// The whole of `text` as a decimal number of hundredths: digits, and after a point one or
// two more ("20", "18.5", "0.25", ".5"); false for anything else, three decimals included.
bool read_hundredths(std::string_view text, uint32_t& hundredths) {
    // Without a point, `point` is npos and the substr below takes the whole text.
    size_t point = text.find('.');
    std::string_view whole = text.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
    // Six whole digits and two decimals make at most 99999999, which fits 32 bits. Refused here
    // are an empty text, a lone "." and a trailing point as in "20.".
    if ((whole.empty() && fraction.empty()) || whole.size() > 6 || fraction.size() > 2 ||
        (point != std::string_view::npos && fraction.empty()))
        return false;
    uint32_t value = 0;
    for (char c : whole) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (uint32_t)(c - '0');
    }
    // A missing decimal counts as zero, so the value is in hundredths however it was written:
    // "18.5" goes from 18 to 185 to 1850.
    for (size_t i = 0; i < 2; ++i) {
        char c = i < fraction.size() ? fraction[i] : '0';
        if (c < '0' || c > '9') return false;
        value = value * 10 + (uint32_t)(c - '0');
    }
    hundredths = value;
    return true;
}

// A tone within what the tuning keys reach.
bool read_tone(std::string_view text, uint16_t& tone) {
    uint32_t hundredths;
    // The range is checked in 32 bits before the cast below, so a large number is refused and
    // cannot wrap into a valid tone.
    if (!read_hundredths(text, hundredths) || hundredths < LOWEST_TONE || hundredths > HIGHEST_TONE)
        return false;
    tone = (uint16_t)hundredths;
    return true;
}

const char TONE_RANGE[] = "from 18.21 to 655.35 Hz, to the hundredth";

std::string hertz_text(uint32_t hundredths) {
    char text[24];
    format_hundredths(text, hundredths);
    return std::string(text) + " Hz";
}

}  // namespace

std::string read_tone_option(ToneOptions& options, std::string_view value) {
    uint16_t tone;
    if (!read_tone(value, tone)) {
        return "option '--tone' needs a frequency " + std::string(TONE_RANGE) + ", not '" +
               std::string(value) + "'";
    }
    options.tone = tone;
    return "";
}

std::string read_sweep_option(ToneOptions& options, std::string_view value) {
    std::string refusal = "option '--sweep' needs FROM:TO or FROM:TO:STEP, each frequency " +
                          std::string(TONE_RANGE) + ", not '" + std::string(value) + "'";
    size_t first = value.find(':');
    if (first == std::string_view::npos) return refusal;
    size_t second = value.find(':', first + 1);
    ToneOptions::Sweep sweep = {0, 0, 100};
    // With a single colon `second` is npos and the length computed from it is huge; substr cuts it
    // to what is left, so "20:30" yields "30" for the upper part.
    if (!read_tone(value.substr(0, first), sweep.from) ||
        !read_tone(value.substr(first + 1, second - first - 1), sweep.to))
        return refusal;
    if (sweep.from == sweep.to)
        return "option '--sweep' needs two different frequencies, not '" + std::string(value) + "'";
    // The larger end comes first, so a downward sweep has a positive span too: 30:20 and 20:30
    // both give 1000.
    uint32_t span = sweep.from > sweep.to ? sweep.from - sweep.to : sweep.to - sweep.from;
    if (second != std::string_view::npos) {
        std::string_view step = value.substr(second + 1);
        // A step equal to the span is accepted: 20:30:10 passes, 20:30:10.01 does not. A second
        // colon with nothing after it is refused as an empty number.
        if (!read_hundredths(step, sweep.step) || sweep.step == 0 || sweep.step > span) {
            return "option '--sweep' needs a STEP from 0.01 Hz up to the span of " +
                   hertz_text(span) + ", to the hundredth, not '" + std::string(step) + "'";
        }
    } else if (sweep.step > span) {
        // Reached only with the default step of 100: 20:20.5 has a span of 50 and needs a STEP of
        // its own.
        return "option '--sweep' has a span of " + hertz_text(span) +
               ", less than its step of 1 Hz: give a STEP up to the span";
    }
    options.sweep = sweep;
    return "";
}

std::string read_hold_option(ToneOptions& options, std::string_view value) {
    uint32_t hold;
    // The upper bound also keeps the cast to int16_t below from changing the value.
    if (!read_hundredths(value, hold) || hold == 0 || hold > (uint32_t)LONGEST_HOLD) {
        return "option '--hold' needs seconds from 0.01 to 327.67, to the hundredth, not '" +
               std::string(value) + "'";
    }
    options.hold = (int16_t)hold;
    return "";
}

std::string tone_command_line(const ToneOptions& options, const std::vector<const char*>& words,
                              CommandLine& line) {
    int count = (int)words.size();
    // Set before any return, so `line.help` is valid even when a message comes back.
    line.help = has_help_switch(count, words.data());
    if (!options.tone && !options.sweep) {
        if (options.hold || options.count)
            return std::string(options.hold ? "--hold" : "--count") +
                   " needs --sweep=FROM:TO[:STEP]: it shapes a sweep";
        line.settings = parse_command_line(count, words.data());
        return "";
    }
    if (options.tone && options.sweep) return "--tone and --sweep cannot go together: give one";
    const char* option = options.tone ? "--tone" : "--sweep";
    if (options.tone && (options.hold || options.count))
        return std::string(options.hold ? "--hold" : "--count") +
               " needs --sweep, not --tone: a tone is held until Esc";
    // Each word is tested alone, so that one help switch does not let the others through and the
    // message can name the offender.
    for (const char* word : words) {
        if (!has_help_switch(1, &word))
            return std::string(option) + " cannot be mixed with the program's own words ('" + word +
                   "'): only /H can stand beside it";
    }
    if (options.tone) {
        line.settings = exact_tone_settings(*options.tone);
    } else {
        line.settings = exact_sweep_settings(
            options.sweep->from, options.sweep->to, options.sweep->step,
            options.hold.value_or(DEFAULT_HOLD), options.count.value_or(DEFAULT_COUNT));
    }
    return "";
}
