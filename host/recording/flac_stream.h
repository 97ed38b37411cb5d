// FLAC written by libFLAC's stream encoder, to a pipe, standard output or a file, each frame
// reaching the descriptor in one write, so a kill leaves whole frames. To a pipe the
// STREAMINFO block keeps "length unknown" (libsndfile, given a pipe, writes the block again
// at the end, where a reader finds it as garbage). A file carries the tags and has its
// STREAMINFO made whole at the end (length, frame sizes, MD5), and its length kept current
// meanwhile, so that a killed recording declares nearly all it holds.
#ifndef WAVOR_HOST_FLAC_STREAM_H
#define WAVOR_HOST_FLAC_STREAM_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "recording/recording_encoder.h"
#include "recording/recording_tags.h"

class FlacStream : public RecordingEncoder {
public:
    FlacStream() = default;
    ~FlacStream() override { close(); }
    FlacStream(const FlacStream&) = delete;
    FlacStream& operator=(const FlacStream&) = delete;

    // Starts the stream on `fd` (taken over: closed at the end), mono, `bits` 16 or 24.
    // False with errno set when it cannot be started.
    bool open(int fd, int bits, uint32_t sample_rate);
    // Creates the file at `path` and starts it there, tagged.
    bool open_file(const std::string& path, int bits, uint32_t sample_rate,
                   const RecordingTags& tags);
    bool is_open() const { return encoder_ != nullptr; }
    // Samples in [-1, 1] (beyond is clipped). False with errno set when the stream fails.
    bool write(const float* samples, size_t frames) override;
    // A file's STREAMINFO made to declare the samples of every frame written so far; a
    // stream's header is written once, at its start.
    bool update_header() override;
    // The last frame encoded and the stream closed. Repeatable.
    bool close() override;

private:
    bool start(int fd, int bits, uint32_t sample_rate, const RecordingTags* tags);
    static int write_callback(const void* encoder, const uint8_t* bytes, size_t size,
                              unsigned samples, unsigned frame, void* self);
    static int seek_callback(const void* encoder, uint64_t offset, void* self);
    static int tell_callback(const void* encoder, uint64_t* offset, void* self);

    void* encoder_ = nullptr;  // libFLAC's FLAC__StreamEncoder (an unnamed struct: no forward name)
    void* tags_ = nullptr;     // libFLAC's FLAC__StreamMetadata of the comments, while open
    int fd_ = -1;
    int bits_ = 16;
    bool file_ = false;
    int write_errno_ = 0;
    uint64_t samples_written_ = 0;   // in the frames written whole
    uint64_t samples_declared_ = 0;  // what STREAMINFO says
    std::vector<int32_t> pcm_;
};

#endif
