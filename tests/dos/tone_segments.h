// Steady tones in a recording of the PC speaker: where each starts, how long it lasts and its
// frequency, measured from the spacing of the rising zero crossings.
#ifndef WAVOR_TESTS_TONE_SEGMENTS_H
#define WAVOR_TESTS_TONE_SEGMENTS_H

#include <stdint.h>

#include <string>
#include <vector>

struct ToneSegment {
    double start_seconds;
    double seconds;
    int periods;
    double hertz;  // periods over the time from the first crossing to the last
};

// The left channel of a raw signed 16-bit little-endian stereo file.
std::vector<int16_t> read_left_channel(const std::string& raw_file);

// Runs of periods whose lengths stay within `tolerance` (a fraction, or 1.5 samples when that
// is more) of the run's mean period; runs of fewer than `minimum_periods` are dropped.
std::vector<ToneSegment> tone_segments(const std::vector<int16_t>& samples,
                                       double frames_per_second, double tolerance = 0.01,
                                       int minimum_periods = 3);

// One tone put together from every segment within `window` (a fraction) of `hertz`: DOSBox's
// mixer now and then drops or repeats a few samples, which cuts a hold into pieces. Its
// frequency is all their periods over all their time; `start_seconds` is the first piece's
// start and `seconds` runs to the last piece's end. No periods when nothing is near.
ToneSegment tone_near(const std::vector<ToneSegment>& segments, double hertz,
                      double window = 0.015);

#endif
