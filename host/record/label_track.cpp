#include "record/label_track.h"

#include <stdio.h>

std::string label_line(double start_seconds, double end_seconds, const std::string& text) {
    // Six decimals: finer than a frame at any rate wavor records, so a label's time read back
    // names its frame.
    char times[64];
    snprintf(times, sizeof times, "%.6f\t%.6f\t", start_seconds, end_seconds);
    return times + text + "\n";
}
