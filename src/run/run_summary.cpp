#include "run/run_summary.h"

#include "console/console.h"
#include "contract.h"
#include "platform.h"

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

static DayBreakdown break_down_days(int32_t seconds) {
    DayBreakdown parts;
    parts.days = seconds / 86400;
    int32_t rest = seconds % 86400;
    parts.hours = rest / 3600;
    rest %= 3600;
    parts.minutes = rest / 60;
    parts.seconds = rest % 60;
    return parts;
}

static void print_automatic_summary(bool up, int16_t hold, int16_t cnt, uint16_t start,
                                    uint32_t begin, uint32_t ending, uint32_t inc) {
    int32_t total = estimated_sweep_seconds(begin, ending, inc, hold, cnt);
    console_text("\n\n\n\n\n\n\n\n\n");
    console_text("\tCount range:        1 Time  to  1000 Times\n");
    console_text("\tSeconds range:      2 Secs  to   300 Secs\n");
    console_text("\tIncrement range:    1 Hz    to   100 Hz\n");
    console_text("\tHertz range:       35 Hz    to   655 Hz\n\n\n");
    console_text("This program will start at a ");
    console_print("%d", start / 100);
    console_text(" Hz tone. \n");
    console_print("This program will hold each tone for %d seconds. \n", hold / 100);
    console_text("This program will first go ");
    if (up) {
        console_print("UP from %ld Hz to %ld", (int32_t)(begin / 100), (int32_t)(ending / 100));
    } else {
        console_print("DOWN from %ld Hz to %ld", (int32_t)(ending / 100), (int32_t)(begin / 100));
    }
    console_print(" Hz in %ld Hz increments. \n", (int32_t)(inc / 100));
    console_text("This program will change (UP->DOWN, DOWN->UP) ");
    console_print("direction %d times.\n\n", cnt - 1);
    console_text("\tThis program will execute for approximately:\n");
    console_print("\t\t%ld Seconds.\n", total);

    // Each line only when its strict, signed test holds; they add up rather than replace.
    if (total > 60) {
        console_print("\tor\t%ld Minutes %ld Seconds.\n", total / 60, total % 60);
    }
    if (total / 60 > 60) {
        int32_t rest = total % 3600;
        console_print("\tor\t%ld Hours %ld Minutes %ld Seconds.\n", total / 3600, rest / 60,
                      rest % 60);
    }
    if (total / 3600 > 24) {
        DayBreakdown parts = break_down_days(total);
        console_print("\tor\t%ld Days %ld Hours %ld Minutes %ld Seconds.\n", parts.days,
                      parts.hours, parts.minutes, parts.seconds);
    }
    if (total / 86400 > 365) {
        DayBreakdown parts = break_down_days(total % SECONDS_PER_YEAR);
        console_print("\tor\t%ld Years %ld Days %ld Hours %ld Minutes %ld Seconds.\n",
                      total / SECONDS_PER_YEAR, parts.days, parts.hours, parts.minutes,
                      parts.seconds);
    }
    console_text("\n\n\nEsc = Exit program.");
}

static void print_keyboard_summary(uint16_t start) {
    console_text("\n\n\n\n\n\n\n\n\n\n\n\n\n\n");
    console_text("This program will start at a ");
    console_print("%d", start / 100);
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
    if (mode == AutomaticMode) {
        print_automatic_summary(up, hold, cnt, start, begin, ending, inc);
    } else {
        print_keyboard_summary(start);
    }
    console_text("\n\nPress ANY key to begin program.");
    return key_read();
}
