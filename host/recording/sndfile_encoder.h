// A recording written by libsndfile: the types WaveAuFile and FlacStream do not write (AIFF,
// CAF, W64 and RF64 files; Ogg Vorbis and Opus, files or streams).
#ifndef WAVOR_HOST_SNDFILE_ENCODER_H
#define WAVOR_HOST_SNDFILE_ENCODER_H

#include <stdint.h>

#include "recording/recording_encoder.h"
#include "recording/recording_tags.h"

class SndfileEncoder : public RecordingEncoder {
public:
    SndfileEncoder() = default;
    ~SndfileEncoder() override { close(); }
    SndfileEncoder(const SndfileEncoder&) = delete;
    SndfileEncoder& operator=(const SndfileEncoder&) = delete;

    // Creates `path` in libsndfile's `format` (SF_FORMAT_*), mono at `sample_rate`, tagged.
    bool open(const std::string& path, int format, uint32_t sample_rate, const RecordingTags& tags);
    // Writes to `fd` (taken over: closed at the end, or at once when it cannot start).
    bool open_stream(int fd, int format, uint32_t sample_rate, const RecordingTags& tags);

    bool write(const float* samples, size_t frames) override;
    bool update_header() override;
    bool close() override;
    std::string failure() const override;

private:
    void write_tags(const RecordingTags& tags);

    struct sf_private_tag* file_ = nullptr;
    // Ogg has no header to bring up to date: each page stands on its own, and libsndfile's
    // update would start the stream again (new header pages, the encoder reset).
    bool has_header_ = false;
};

#endif
