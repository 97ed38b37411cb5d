// What writes a recording's samples in its file's or stream's type: WaveAuFile (WAV, AU and
// raw samples), FlacStream (FLAC files and streams) or SndfileEncoder (every other type, through
// libsndfile). The recording writer's thread talks to whichever it opened through this alone.
#ifndef WAVOR_HOST_RECORDING_ENCODER_H
#define WAVOR_HOST_RECORDING_ENCODER_H

#include <stddef.h>
#include <string.h>

#include <string>

#include "base/write_all.h"

// Every failure leaves errno saying why; one that leaves it at 0 is the library's, in
// failure().
class RecordingEncoder {
public:
    virtual ~RecordingEncoder() = default;
    // Mono samples in [-1, 1] (beyond is clipped where the type holds integers).
    virtual bool write(const float* samples, size_t frames) = 0;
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
