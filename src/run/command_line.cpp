/*
 * Turns argument words into a RunSettings that the rest of the run only reads. Every path starts
 * from a copy of DEFAULT_SETTINGS, lets options or exact values replace the step, hold and count,
 * and has set_ends derive mode, direction and start from the two frequencies. Words out of range
 * are clamped, not refused; a step wider than the span is left for check_increment, which must run
 * before the sweep does.
 */
#include "run/command_line.h"

#include "console/console.h"

// A word shorter than the prefix fails at its terminating zero, so nothing past its end is read.
static bool starts_with(const char* word, const char* prefix) {
    for (; *prefix != '\0'; ++word, ++prefix) {
        if (*word != *prefix) return false;
    }
    return true;
}

int32_t convert_long(const char* text) {
    while (*text == ' ' || *text == '\t') ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    // Unsigned, because wrap-around is defined there while signed overflow is not.
    uint32_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) value = value * 10u + (uint32_t)(*text - '0');
    if (negative) value = 0u - value;
    return (int32_t)value;
}

int16_t convert_short(const char* text) { return (int16_t)(uint16_t)(uint32_t)convert_long(text); }

bool has_help_switch(int word_count, const char* const* words) {
    for (int i = 0; i < word_count; ++i) {
        if (starts_with(words[i], "/H") || starts_with(words[i], "/h")) return true;
    }
    return false;
}

// A frequency word in whole hertz, clamped as an unsigned number to 35..655, in Centihertz.
static Centihertz frequency_argument(const char* word) {
    // The cast sends negative numbers to the top of the range: -5 becomes 4294967291 and ends as
    // 655, while a word without digits reads as 0 and ends as 35.
    uint32_t hertz = (uint32_t)convert_long(word);
    if (hertz < 35) hertz = 35;
    if (hertz > 655) hertz = 655;
    return hertz * 100;
}

static void read_options(RunSettings& settings, int word_count, const char* const* words) {
    // The first two words are the ends. Unknown words are passed over, and a repeated option
    // overrides the earlier one.
    for (int i = 2; i < word_count; ++i) {
        const char* word = words[i];
        if (starts_with(word, "/S:") || starts_with(word, "/s:")) {
            int16_t seconds = convert_short(word + 3);
            // The clamp sees the 16-bit value: 70000 has become 4464 and gives 300, 40000 has
            // become -25536 and gives 2. The limit of 300 also keeps the product below, 30000,
            // within int16_t.
            if (seconds < 2) seconds = 2;
            if (seconds > 300) seconds = 300;
            settings.hold = (int16_t)(seconds * 100);
        } else if (starts_with(word, "/I:") || starts_with(word, "/i:")) {
            int32_t hertz = convert_long(word + 3);
            // A zero step would make estimated_sweep_seconds divide by zero. A negative one is
            // huge when read as unsigned and becomes 100.
            if (hertz == 0) hertz = 1;
            if ((uint32_t)hertz > 100) hertz = 100;
            settings.inc = (uint32_t)hertz * 100;
        } else if (starts_with(word, "/C:") || starts_with(word, "/c:")) {
            int16_t count = convert_short(word + 3);
            if (count > 1000) count = 1000;
            settings.cnt = count;
        }
    }
}

static const RunSettings DEFAULT_SETTINGS = {3500,         65500, 100,  DEFAULT_HOLD, DEFAULT_COUNT,
                                             KeyboardMode, true,  3500, false};

// The mode, direction and start for two ends: equal ends are a tone under the keys; ends
// given high to low are exchanged, and the sweep starts at the high one going down.
static void set_ends(RunSettings& settings, Centihertz first, Centihertz second) {
    settings.begin = first;
    settings.ending = second;
    // Compared after clamping, so "700 900" is 655 twice and gives a keyboard tone, not a sweep.
    settings.mode = first == second ? KeyboardMode : AutomaticMode;
    settings.up = first <= second;
    if (first > second) {
        settings.begin = second;
        settings.ending = first;
    }
    settings.start = (uint16_t)first;
}

RunSettings parse_command_line(int word_count, const char* const* words) {
    RunSettings settings = DEFAULT_SETTINGS;
    if (word_count >= 2) {
        read_options(settings, word_count, words);
        set_ends(settings, frequency_argument(words[0]), frequency_argument(words[1]));
    } else if (word_count == 1) {
        Centihertz tone = frequency_argument(words[0]);
        set_ends(settings, tone, tone);
    }
    return settings;
}

// Settings are built even when help is asked for; run_command_line tests help first, so a bad
// increment cannot block it.
CommandLine read_command_line(int word_count, const char* const* words) {
    CommandLine line = {has_help_switch(word_count, words), parse_command_line(word_count, words)};
    return line;
}

RunSettings exact_tone_settings(uint16_t tone) {
    RunSettings settings = DEFAULT_SETTINGS;
    set_ends(settings, tone, tone);
    settings.exact = true;
    return settings;
}

RunSettings exact_sweep_settings(uint16_t from, uint16_t to, Centihertz inc, int16_t hold,
                                 int16_t cnt) {
    RunSettings settings = DEFAULT_SETTINGS;
    set_ends(settings, from, to);
    settings.inc = inc;
    settings.hold = hold;
    settings.cnt = cnt;
    // Makes the summary use hundredths and sweep_holds, avoiding estimated_sweep_seconds, which
    // requires a step of at least 1 Hz.
    settings.exact = true;
    return settings;
}

bool increment_fits(const RunSettings& settings) {
    // The unsigned subtraction relies on set_ends having put the lower end in begin. A step equal
    // to the span passes: 35 to 40 accepts 5 but not 6.
    return settings.mode != AutomaticMode || settings.ending - settings.begin >= settings.inc;
}

bool check_increment(const RunSettings& settings) {
    if (increment_fits(settings)) return true;
    uint32_t span = settings.ending - settings.begin;
    console_text("\n\n");
    console_print("The increment of %ld Hertz is TOO large for the range of\n",
                  (int32_t)(settings.inc / 100));
    console_print("%ld Hertz through %ld Hertz. The difference is only %ld Hertz.\n",
                  (int32_t)(settings.begin / 100), (int32_t)(settings.ending / 100),
                  (int32_t)(span / 100));
    console_text("Try another increment please.\n");
    return false;
}
