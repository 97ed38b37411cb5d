// How the run's sound goes out: live on the sound device or rendered offline, recorded or not.
#ifndef WAVOR_HOST_SOUND_OPTIONS_H
#define WAVOR_HOST_SOUND_OPTIONS_H

#include <stdint.h>

#include <string>

#include "recording/recording_tags.h"
#include "recording/stream_type.h"

// --output=- : the recording goes to standard output.
inline const char STREAM_TO_STANDARD_OUTPUT[] = "-";

struct SoundOptions {
    static constexpr uint32_t DEFAULT_RATE = 48000;
    static constexpr uint32_t LOWEST_RATE = 8000;
    static constexpr uint32_t HIGHEST_RATE = 192000;
    static constexpr double DEFAULT_VOLUME_DB = -6.0;
    static constexpr double LOWEST_VOLUME_DB = -300.0;
    static constexpr uint32_t DEFAULT_LATENCY_MS = 20;
    static constexpr uint32_t LOWEST_LATENCY_MS = 2;
    static constexpr uint32_t HIGHEST_LATENCY_MS = 200;

    std::string output;  // --output: the recording's path; empty: no recording
    // --output=-: the recording streamed to standard output, as --type (wav, flac, au, raw);
    // the descriptor it goes to (standard output's own, the program's text moved off it).
    StreamType stream_type = StreamType::Wave;
    int stream_fd = -1;
    uint32_t rate = DEFAULT_RATE;  // --rate: samples per second of the sound and the recording
    bool render = false;           // --render: offline, into the recording, as fast as it goes
    int64_t duration_ns = 0;       // --duration: Esc once this much tone has sounded; 0: never
    double volume_db = DEFAULT_VOLUME_DB;  // --volume: the tone's peak in dB of full scale
    RecordingTags tags;                    // what the recording is tagged with
    int bits = 0;        // --bits: the recording's depth, 16, 24 or 32 (float); 0: not asked (16)
    std::string device;  // --device: the sound device's name; empty: the default one
    // False for a run that ends before any tone (the usage help, the step too large): it
    // is not told that there is no sound device.
    bool may_sound = true;
    // --latency: how far ahead of the sound heard it is computed, in milliseconds.
    uint32_t latency_ms = DEFAULT_LATENCY_MS;

    // Each underrun of the device becomes a row of the run's record (--log), instead of a
    // count at the end.
    bool underruns_noted = false;

    // The frames the device is asked for at a time: a third of the latency, as a write made
    // now sounds a period ahead (in the next buffer, at its own offset) and the device holds
    // two more (the one playing and the one handed over).
    uint32_t period_frames() const {
        uint32_t frames = (uint32_t)((uint64_t)latency_ms * rate / 3000);
        return frames > 0 ? frames : 1;
    }
};

#endif
