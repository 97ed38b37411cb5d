// Cue points in a finished recording: a marker with a label at each frame given, added to a
// WAV file as its "cue " chunk with an "adtl" list of labels, and to an AIFF file as its
// MARK chunk. libsndfile takes cue points only before the first sample is written, while a
// run's tones are known only as they sound, so the chunks are appended to the closed file.
#ifndef WAVOR_HOST_RECORDING_CUES_H
#define WAVOR_HOST_RECORDING_CUES_H

#include <stdint.h>

#include <string>
#include <vector>

struct CuePoint {
    uint64_t frame;
    std::string label;
};

// Adds `cues` to the recording at `path` when it is a WAV or AIFF file (any other type is
// left as it is and counts as done). False with "cannot add cue points to PATH: reason" in
// `error` when the file cannot take them; the file is then unchanged. A WAV file past 4 GiB
// (RF64), or one the chunks would take past it, is left without them: true, with that said
// in `error`.
bool add_cue_points(const std::string& path, const std::vector<CuePoint>& cues, std::string& error);

#endif
