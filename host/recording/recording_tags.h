// The tags a recording carries where its format has them (WAV's INFO list, AIFF's text
// chunks, FLAC's and Ogg's comments, ...): set when the file is created, before any sample,
// as some formats take them only then.
#ifndef WAVOR_HOST_RECORDING_TAGS_H
#define WAVOR_HOST_RECORDING_TAGS_H

#include <string>

struct RecordingTags {
    std::string title;     // the command line's words
    std::string software;  // wavor and its version
    std::string comment;   // the tones the run sounds
    // The date is the moment the file is created.
};

// That moment, in UTC, as the tags write it: "2026-01-31T12:00:00Z".
std::string recording_date_now();

#endif
