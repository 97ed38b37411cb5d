// What the record of a run is kept in: the files given by --log, --labels and --plot.
#ifndef WAVOR_RECORD_OPTIONS_H
#define WAVOR_RECORD_OPTIONS_H

#include <string>

struct RecordOptions {
    std::string log;        // --log: a line per event, CSV or JSON Lines (.jsonl); empty: none
    std::string labels;     // --labels: an Audacity label track of the tones; empty: none
    std::string plot;       // --plot: an SVG picture of the tones against time; empty: none
    bool last_word = true;  // a line on a terminal's standard error at the end (not --quiet)
};

#endif
