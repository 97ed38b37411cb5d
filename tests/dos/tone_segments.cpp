/*
 * Turns a raw stereo recording into a list of steady tones. The left channel's samples are reduced
 * to rising zero crossings, consecutive crossings with similar spacing are grouped into runs, and
 * each run long enough becomes a segment with its start, length and frequency. Segments near a
 * wanted frequency can then be joined into one tone, which makes up for holds that were cut into
 * pieces.
 */
#include "tone_segments.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

std::vector<int16_t> read_left_channel(const std::string& raw_file) {
    std::ifstream in(raw_file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> left;
    // Four bytes make a frame, left sample first. An incomplete frame at the end is dropped, and a
    // file that cannot be opened gives no samples.
    for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
        // The casts to uint8_t stop a low byte of 0x80 or more from being sign-extended over the
        // high byte.
        left.push_back((int16_t)((uint8_t)bytes[i] | ((uint8_t)bytes[i + 1] << 8)));
    }
    return left;
}

std::vector<ToneSegment> tone_segments(const std::vector<int16_t>& samples,
                                       double frames_per_second, double tolerance,
                                       int minimum_periods) {
    // Rising crossings of zero, placed between samples by linear interpolation.
    std::vector<double> crossings;
    for (size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            // From -100 to 300 the crossing lies 0.25 of the way. The divisor is positive, since
            // the first sample is below zero and the second is not.
            double fraction = -(double)samples[i - 1] / ((double)samples[i] - samples[i - 1]);
            crossings.push_back((double)(i - 1) + fraction);
        }
    }
    std::vector<ToneSegment> segments;
    size_t first = 0;  // crossing that opens the current run
    auto close_run = [&](size_t last) {
        int periods = (int)(last - first);
        if (periods < minimum_periods) return;
        double span = crossings[last] - crossings[first];
        segments.push_back({crossings[first] / frames_per_second, span / frames_per_second, periods,
                            periods * frames_per_second / span});
    };
    // A period belongs to the run when it is within the tolerance of the run's mean period, or
    // within 1.5 samples of it: a rendered square wave's crossings jitter by a sample.
    for (size_t k = first + 1; k + 1 < crossings.size(); ++k) {
        // The mean covers only the periods already in the run, so the period under test does not
        // pull it towards itself.
        double mean = (crossings[k] - crossings[first]) / (double)(k - first);
        double period = crossings[k + 1] - crossings[k];
        // With a tolerance of 0.01 the 1.5 samples decide up to a mean of 150 samples, the
        // fraction above that.
        if (std::fabs(period - mean) > std::max(tolerance * mean, 1.5)) {
            close_run(k);
            // Crossing k ends one run and opens the next, so the period that broke the run is the
            // first of the new one.
            first = k;
        }
    }
    // The end of the recording closes the last run. The size test also keeps the subtraction from
    // wrapping when there are no crossings.
    if (crossings.size() > 1) close_run(crossings.size() - 1);
    return segments;
}

ToneSegment tone_near(const std::vector<ToneSegment>& segments, double hertz, double window) {
    ToneSegment tone = {0, 0, 0, 0};
    // Adds up the pieces' own lengths. The gaps between them count in the tone's `seconds` but not
    // in its frequency.
    double timed = 0;
    double end = 0;
    for (const ToneSegment& s : segments) {
        if (std::fabs(s.hertz - hertz) > window * hertz) continue;
        if (tone.periods == 0) tone.start_seconds = s.start_seconds;
        tone.periods += s.periods;
        timed += s.seconds;
        end = s.start_seconds + s.seconds;
    }
    if (tone.periods > 0) {
        tone.hertz = tone.periods / timed;
        tone.seconds = end - tone.start_seconds;
    }
    return tone;
}
