// How the run's sound goes out: live on the sound device or rendered offline, recorded or not.
#ifndef WAVOR_HOST_SOUND_OPTIONS_H
#define WAVOR_HOST_SOUND_OPTIONS_H

#include <stdint.h>

#include <string>

#include "audio/recording_tags.h"

struct SoundOptions {
    static constexpr uint32_t DEFAULT_RATE = 48000;
    static constexpr uint32_t LOWEST_RATE = 8000;
    static constexpr uint32_t HIGHEST_RATE = 192000;
    static constexpr double DEFAULT_VOLUME_DB = -6.0;
    static constexpr double LOWEST_VOLUME_DB = -300.0;

    std::string output;            // --output: the recording's path; empty: no recording
    uint32_t rate = DEFAULT_RATE;  // --rate: samples per second of the sound and the recording
    bool render = false;           // --render: offline, into the recording, as fast as it goes
    int64_t duration_ns = 0;       // --duration: Esc once this much tone has sounded; 0: never
    double volume_db = DEFAULT_VOLUME_DB;  // --volume: the tone's peak in dB of full scale
    RecordingTags tags;            // what the recording is tagged with
};

#endif
