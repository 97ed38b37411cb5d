// FLAC written as a stream, to a pipe or standard output that cannot seek: libFLAC's stream
// encoder with no way back, so the STREAMINFO block keeps "length unknown" (libsndfile, given
// a pipe, writes the block again at the end, where a reader finds it as garbage).
#ifndef WAVOR_HOST_FLAC_STREAM_H
#define WAVOR_HOST_FLAC_STREAM_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "recording/recording_encoder.h"

class FlacStream : public RecordingEncoder {
public:
    FlacStream() = default;
    ~FlacStream() override { close(); }
    FlacStream(const FlacStream&) = delete;
    FlacStream& operator=(const FlacStream&) = delete;

    // Starts the stream on `fd` (taken over: closed at the end), mono, `bits` 16 or 24.
    // False with errno set when it cannot be started.
    bool open(int fd, int bits, uint32_t sample_rate);
    bool is_open() const { return encoder_ != nullptr; }
    // Samples in [-1, 1] (beyond is clipped). False with errno set when the stream fails.
    bool write(const float* samples, size_t frames) override;
    // A stream's header is written once, at its start.
    bool update_header() override { return true; }
    // The last frame encoded and the stream closed. Repeatable.
    bool close() override;

private:
    static int write_callback(const void* encoder, const uint8_t* bytes, size_t size,
                              unsigned samples, unsigned frame, void* self);

    void* encoder_ = nullptr;  // libFLAC's FLAC__StreamEncoder (an unnamed struct: no forward name)
    int fd_ = -1;
    int bits_ = 16;
    int write_errno_ = 0;
    std::vector<int32_t> pcm_;
};

#endif
