#include "run/run_summary.h"

#include "console/console.h"
#include "console/number_text.h"
#include "contract.h"
#include "platform.h"
#include "run/sweep.h"

const int32_t SECONDS_PER_YEAR = 31536000;  // a year of 365 days

int32_t estimated_sweep_seconds(uint32_t begin, uint32_t ending, uint32_t inc, int16_t hold,
                                int16_t cnt) {
    CONTRACT(inc >= 100, "the command line gives every step at least 1 Hz; 0 Hz would divide by 0");
    // Unsigned divisions in this order, then 32-bit products read back as signed.
    uint32_t steps = ((ending - begin) / 100) / (inc / 100);
    uint32_t total = steps * (uint32_t)(int32_t)(hold / 100) * (uint32_t)(int32_t)cnt;
    return (int32_t)total;
}

struct DayBreakdown {
    int32_t days;
    int32_t hours;
    int32_t minutes;
    int32_t seconds;
};

static DayBreakdown break_down_days(int64_t seconds) {
    DayBreakdown parts;
    parts.days = (int32_t)(seconds / 86400);
    int32_t rest = (int32_t)(seconds % 86400);
    parts.hours = rest / 3600;
    rest %= 3600;
    parts.minutes = rest / 60;
    parts.seconds = rest % 60;
    return parts;
}

// The seconds of a breakdown line: the whole seconds left over and the estimate's hundredths.
static const char* seconds_text(char* out, int32_t seconds, uint8_t hundredths) {
    format_hundredths(out, (uint64_t)seconds * 100 + hundredths);
    return out;
}

// The estimate in larger units, each line only when its strict, signed test holds; they add
// up rather than replace. `total` is in whole seconds, `hundredths` the part of a second more.
static void print_breakdown(int64_t total, uint8_t hundredths) {
    char seconds[24];
    if (total > 60) {
        console_print("\tor\t%ld Minutes %s Seconds.\n", (int32_t)(total / 60),
                      seconds_text(seconds, (int32_t)(total % 60), hundredths));
    }
    if (total / 60 > 60) {
        int32_t rest = (int32_t)(total % 3600);
        console_print("\tor\t%ld Hours %ld Minutes %s Seconds.\n", (int32_t)(total / 3600),
                      rest / 60, seconds_text(seconds, rest % 60, hundredths));
    }
    if (total / 3600 > 24) {
        DayBreakdown parts = break_down_days(total);
        console_print("\tor\t%ld Days %ld Hours %ld Minutes %s Seconds.\n", parts.days, parts.hours,
                      parts.minutes, seconds_text(seconds, parts.seconds, hundredths));
    }
    if (total / 86400 > 365) {
        DayBreakdown parts = break_down_days(total % SECONDS_PER_YEAR);
        console_print("\tor\t%ld Years %ld Days %ld Hours %ld Minutes %s Seconds.\n",
                      (int32_t)(total / SECONDS_PER_YEAR), parts.days, parts.hours, parts.minutes,
                      seconds_text(seconds, parts.seconds, hundredths));
    }
}

// The numbers of a sweep's summary as it shows them.
struct SweepTexts {
    char start[24];
    char hold[24];
    char begin[24];
    char ending[24];
    char inc[24];
};

// The DOS words' form: whole hertz and seconds, the fractions cut off.
static SweepTexts whole_texts(const RunSettings& s) {
    SweepTexts texts;
    format_decimal(texts.start, s.start / 100);
    format_decimal(texts.hold, s.hold / 100);
    format_decimal(texts.begin, (int32_t)(s.begin / 100));
    format_decimal(texts.ending, (int32_t)(s.ending / 100));
    format_decimal(texts.inc, (int32_t)(s.inc / 100));
    return texts;
}

// Values given to the hundredth, shown so.
static SweepTexts exact_texts(const RunSettings& s) {
    SweepTexts texts;
    format_hundredths(texts.start, s.start);
    format_hundredths(texts.hold, (uint64_t)s.hold);
    format_hundredths(texts.begin, s.begin);
    format_hundredths(texts.ending, s.ending);
    format_hundredths(texts.inc, s.inc);
    return texts;
}

// What the sweep will do. `steps` names the step: the DOS form's "increments", or the
// shorter "steps" that keeps a line of two-decimal values within 79 columns.
static void print_sweep_lines(const RunSettings& s, const SweepTexts& texts, const char* steps) {
    console_text("This program will start at a ");
    console_print("%s", texts.start);
    console_text(" Hz tone. \n");
    console_print("This program will hold each tone for %s seconds. \n", texts.hold);
    console_text("This program will first go ");
    if (s.up) {
        console_print("UP from %s Hz to %s", texts.begin, texts.ending);
    } else {
        console_print("DOWN from %s Hz to %s", texts.ending, texts.begin);
    }
    console_print(" Hz in %s Hz %s. \n", texts.inc, steps);
    console_text("This program will change (UP->DOWN, DOWN->UP) ");
    console_print("direction %d times.\n\n", s.cnt - 1);
    console_text("\tThis program will execute for approximately:\n");
}

static void print_automatic_summary(const RunSettings& s) {
    console_text("\n\n\n\n\n\n\n\n\n");
    if (!s.exact) {
        int32_t total = estimated_sweep_seconds(s.begin, s.ending, s.inc, s.hold, s.cnt);
        console_text("\tCount range:        1 Time  to  1000 Times\n");
        console_text("\tSeconds range:      2 Secs  to   300 Secs\n");
        console_text("\tIncrement range:    1 Hz    to   100 Hz\n");
        console_text("\tHertz range:       35 Hz    to   655 Hz\n\n\n");
        print_sweep_lines(s, whole_texts(s), "increments");
        console_print("\t\t%ld Seconds.\n", total);
        print_breakdown(total, 0);
    } else {
        // The sweep's own length: each hold lasts until the first reading past it, a
        // hundredth more than asked.
        uint64_t total = (uint64_t)sweep_holds(s) * (uint64_t)(s.hold + 1);
        char seconds[24];
        console_text("\tCount range:        1 Time  to   1000 Times\n");
        console_text("\tSeconds range:   0.01 Secs  to 327.67 Secs\n");
        console_text("\tIncrement range: 0.01 Hz    to 637.14 Hz\n");
        console_text("\tHertz range:    18.21 Hz    to 655.35 Hz\n\n\n");
        print_sweep_lines(s, exact_texts(s), "steps");
        format_hundredths(seconds, total);
        console_print("\t\t%s Seconds.\n", seconds);
        print_breakdown((int64_t)(total / 100), (uint8_t)(total % 100));
    }
    console_text("\n\n\nEsc = Exit program.");
}

static void print_keyboard_summary(const RunSettings& s) {
    char start[24];
    if (s.exact) {
        format_hundredths(start, s.start);
    } else {
        format_decimal(start, s.start / 100);
    }
    console_text("\n\n\n\n\n\n\n\n\n\n\n\n\n\n");
    console_text("This program will start at a ");
    console_print("%s", start);
    console_text(" Hz tone. By pressing ");
    console_text("certain keys on your");
    console_text("\nkeyboard, you can cause the tone to go UP or DOWN in frequency.");
    console_text("\n\n\n\nThis is the KEYBOARD layout.");
    console_text("\n\n\nEsc = Exit program.\n");
    console_text("\n +100.00  +010.00  +001.00  +000.10  +000.01");
    console_text("\n    Q        W        E        R        T   ");
    console_text("\n -100.00  -010.00  -001.00  -000.10  -000.01");
    console_text("\n    Z        X        C        V        B   ");
}

uint16_t show_run_summary(ToneMode mode, bool up, int16_t hold, int16_t cnt, uint16_t start,
                          uint32_t begin, uint32_t ending, uint32_t inc) {
    RunSettings settings = {begin, ending, inc, hold, cnt, mode, up, start, false};
    return show_summary_of(settings);
}

uint16_t show_summary_of(const RunSettings& settings) {
    if (settings.mode == AutomaticMode) {
        print_automatic_summary(settings);
    } else {
        print_keyboard_summary(settings);
    }
    console_text("\n\nPress ANY key to begin program.");
    return key_read();
}
