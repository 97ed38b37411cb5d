// Audacity's label track: a line per label, its start and end in seconds and its text,
// separated by tabs.
#ifndef WAVOR_RECORD_LABEL_TRACK_H
#define WAVOR_RECORD_LABEL_TRACK_H

#include <string>

std::string label_line(double start_seconds, double end_seconds, const std::string& text);

#endif
