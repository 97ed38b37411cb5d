// What writes a recording's samples in its file's or stream's type: WaveAuFile (WAV, AU and
// raw samples), FlacStream (FLAC files and streams) or SndfileEncoder (every other type, through
// libsndfile). The recording writer's thread talks to whichever it opened through this alone.
#ifndef WAVOR_HOST_RECORDING_ENCODER_H
#define WAVOR_HOST_RECORDING_ENCODER_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "base/write_all.h"

// Every failure leaves errno saying why; one that leaves it at 0 is the library's, in
// failure().
// How a type's file holds its samples where they are plain words (WAV, AU, raw): 16- or
// 24-bit integers or 32-bit floats, in either byte order. bits 0: not plain words.
struct SampleWords {
    int bits;
    bool big_endian;
};

class RecordingEncoder {
public:
    virtual ~RecordingEncoder() = default;
    // Mono samples in [-1, 1] (beyond is clipped where the type holds integers).
    virtual bool write(const float* samples, size_t frames) = 0;
    // Where the file holds plain words, their form: the recording's queue then holds the
    // words as they are to be written (made by encode_pcm as the samples come in), and
    // write_words() takes them. Otherwise the queue holds the samples, for write().
    virtual SampleWords sample_words() const { return {0, false}; }
    virtual bool write_words(const uint8_t* words, size_t frames) {
        (void)words;
        (void)frames;
        return false;
    }
    // The header made to cover every sample written so far, where the type has one to update.
    virtual bool update_header() = 0;
    // The header brought up to date and the file or stream closed. Repeatable.
    virtual bool close() = 0;
    virtual std::string failure() const { return strerror(errno); }
    // How its writes wait on a stream that takes nothing for a while (a FIFO whose reader
    // does not read): set by the recording's writer, which can have them given up.
    void wait_with(const WriteWait& wait) { wait_ = wait; }

protected:
    WriteWait wait_;
};

#endif
