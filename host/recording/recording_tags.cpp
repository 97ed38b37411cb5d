/*
 * Formats the current time in UTC, whatever the machine's time zone is.
 */
#include "recording/recording_tags.h"

#include <time.h>

std::string recording_date_now() {
    time_t now = time(nullptr);
    tm parts;
    gmtime_r(&now, &parts);
    char date[32];
    strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return date;
}
