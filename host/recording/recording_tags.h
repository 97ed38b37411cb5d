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

#endif
