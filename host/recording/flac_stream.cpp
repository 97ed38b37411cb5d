#include "recording/flac_stream.h"

#include <errno.h>
#include <unistd.h>

#include <FLAC/stream_encoder.h>

#include "base/write_all.h"
#include "contract.h"
#include "recording/pcm_encode.h"

namespace {

const unsigned COMPRESSION_LEVEL = 5;  // libFLAC's default

FLAC__StreamEncoder* as_encoder(void* encoder) {
    return static_cast<FLAC__StreamEncoder*>(encoder);
}

}  // namespace

int FlacStream::write_callback(const void*, const uint8_t* bytes, size_t size, unsigned, unsigned,
                               void* self) {
    FlacStream& stream = *static_cast<FlacStream*>(self);
    if (!write_all(stream.fd_, bytes, size, -1, stream.wait_)) {
        stream.write_errno_ = errno;
        return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    }
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

bool FlacStream::open(int fd, int bits, uint32_t sample_rate) {
    CONTRACT(bits == 16 || bits == 24, "FLAC holds 16 or 24 bits as the options allow");
    close();
    fd_ = fd;
    bits_ = bits;
    write_errno_ = 0;
    FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
    encoder_ = encoder;
    bool ready = encoder != nullptr && FLAC__stream_encoder_set_channels(encoder, 1) &&
                 FLAC__stream_encoder_set_bits_per_sample(encoder, (unsigned)bits) &&
                 FLAC__stream_encoder_set_sample_rate(encoder, sample_rate) &&
                 FLAC__stream_encoder_set_compression_level(encoder, COMPRESSION_LEVEL) &&
                 FLAC__stream_encoder_init_stream(
                     encoder, (FLAC__StreamEncoderWriteCallback)write_callback, nullptr, nullptr,
                     nullptr, this) == FLAC__STREAM_ENCODER_INIT_STATUS_OK;
    if (ready) return true;
    int saved = write_errno_ != 0 ? write_errno_ : EINVAL;
    if (encoder != nullptr) FLAC__stream_encoder_delete(encoder);
    encoder_ = nullptr;
    ::close(fd_);
    fd_ = -1;
    errno = saved;
    return false;
}

bool FlacStream::write(const float* samples, size_t frames) {
    pcm_.resize(frames);
    to_pcm(samples, frames, bits_, pcm_.data());
    if (FLAC__stream_encoder_process_interleaved(as_encoder(encoder_), pcm_.data(),
                                                 (unsigned)frames))
        return true;
    errno = write_errno_ != 0 ? write_errno_ : EIO;
    return false;
}

bool FlacStream::close() {
    if (encoder_ == nullptr) return true;
    bool finished = FLAC__stream_encoder_finish(as_encoder(encoder_));
    FLAC__stream_encoder_delete(as_encoder(encoder_));
    encoder_ = nullptr;
    int saved = write_errno_ != 0 ? write_errno_ : EIO;
    bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!finished) errno = saved;
    return finished && closed;
}
