/*
 * Encodes mono float samples to FLAC and passes libFLAC's output to a descriptor. Both ways of
 * opening meet in start(), where the presence of tags decides whether the target is a seekable
 * file or a plain stream. write() converts samples and hands them to the encoder, which calls back
 * into write_callback() whenever it has bytes ready. The callbacks share the descriptor, the first
 * write error and the sample count with the methods, so update_header() can declare what has
 * really been written. close() must come last, as it flushes the final frame.
 */
#include "recording/flac_stream.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>

#include "base/writable_file.h"
#include "base/write_all.h"
#include "contract.h"
#include "recording/pcm_encode.h"

namespace {

const unsigned COMPRESSION_LEVEL = 5;  // libFLAC's default

// Where STREAMINFO's 36-bit total of samples lies: after "fLaC" and the block's 4-byte header,
// it takes the low 4 bits of the block's byte 13 (whose high 4 are bits per sample less one)
// and bytes 14 to 17.
const off_t TOTAL_SAMPLES_AT = 4 + 4 + 13;

FLAC__StreamEncoder* as_encoder(void* encoder) {
    return static_cast<FLAC__StreamEncoder*>(encoder);
}

// The comments as libsndfile names them, so that it reads them back as it wrote them.
FLAC__StreamMetadata* comments_of(const RecordingTags& tags) {
    FLAC__StreamMetadata* block = FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT);
    if (block == nullptr) return nullptr;
    const struct {
        const char* name;
        std::string value;
    } fields[] = {{"TITLE", tags.title},
                  {"SOFTWARE", tags.software},
                  {"COMMENT", tags.comment},
                  {"DATE", recording_date_now()}};
    // An empty field, or one libFLAC refuses, is left out and does not fail the recording. With
    // copy false the block takes over the entry's memory, so nothing is freed here.
    for (const auto& field : fields) {
        FLAC__StreamMetadata_VorbisComment_Entry entry;
        if (field.value.empty() || !FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair(
                                       &entry, field.name, field.value.c_str()))
            continue;
        FLAC__metadata_object_vorbiscomment_append_comment(block, entry, /*copy=*/false);
    }
    return block;
}

}  // namespace

int FlacStream::write_callback(const void*, const uint8_t* bytes, size_t size, unsigned samples,
                               unsigned, void* self) {
    FlacStream& stream = *static_cast<FlacStream*>(self);
    if (!write_all(stream.fd_, bytes, size, -1, stream.wait_)) {
        // libFLAC reports only that a write failed, so the reason is kept here for write(),
        // start() and close() to put back in errno.
        stream.write_errno_ = errno;
        return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    }
    // Zero for metadata, so only the samples of finished frames are counted.
    stream.samples_written_ += samples;
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

// With tell_callback(), lets libFLAC go back at the end and rewrite STREAMINFO in a file.
int FlacStream::seek_callback(const void*, uint64_t offset, void* self) {
    FlacStream& stream = *static_cast<FlacStream*>(self);
    return lseek(stream.fd_, (off_t)offset, SEEK_SET) < 0 ? FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR
                                                          : FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
}

int FlacStream::tell_callback(const void*, uint64_t* offset, void* self) {
    FlacStream& stream = *static_cast<FlacStream*>(self);
    off_t at = lseek(stream.fd_, 0, SEEK_CUR);
    if (at < 0) return FLAC__STREAM_ENCODER_TELL_STATUS_ERROR;
    *offset = (uint64_t)at;
    return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}

bool FlacStream::open(int fd, int bits, uint32_t sample_rate) {
    return start(fd, bits, sample_rate, nullptr);
}

bool FlacStream::open_file(const std::string& path, int bits, uint32_t sample_rate,
                           const RecordingTags& tags) {
    // Opened here, as every file of the run is, so that no link is followed unasked.
    int fd = open_checked_file(path, O_CREAT | O_TRUNC);
    // start() has not run yet, so a stream already open is left as it was.
    if (fd < 0) return false;
    return start(fd, bits, sample_rate, &tags);
}

// Owns `fd` from here on and closes it on failure too. Null `tags` means a stream that is never
// sought.
bool FlacStream::start(int fd, int bits, uint32_t sample_rate, const RecordingTags* tags) {
    CONTRACT(bits == 16 || bits == 24, "FLAC holds 16 or 24 bits as the options allow");
    // Ends any earlier stream before its descriptor and encoder are overwritten.
    close();
    fd_ = fd;
    bits_ = bits;
    file_ = tags != nullptr;
    write_errno_ = 0;
    samples_written_ = samples_declared_ = 0;
    FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
    encoder_ = encoder;
    FLAC__StreamMetadata* comments = tags != nullptr ? comments_of(*tags) : nullptr;
    // The encoder keeps a pointer to this block, so it has to live until the encoder is gone.
    tags_ = comments;
    bool ready = encoder != nullptr && (tags == nullptr || comments != nullptr) &&
                 FLAC__stream_encoder_set_channels(encoder, 1) &&
                 FLAC__stream_encoder_set_bits_per_sample(encoder, (unsigned)bits) &&
                 FLAC__stream_encoder_set_sample_rate(encoder, sample_rate) &&
                 FLAC__stream_encoder_set_compression_level(encoder, COMPRESSION_LEVEL) &&
                 (comments == nullptr || FLAC__stream_encoder_set_metadata(encoder, &comments, 1));
    // Initialising already writes the header through write_callback(), so the descriptor and
    // counters must be set before this.
    ready = ready && FLAC__stream_encoder_init_stream(
                         encoder, (FLAC__StreamEncoderWriteCallback)write_callback,
                         file_ ? (FLAC__StreamEncoderSeekCallback)seek_callback : nullptr,
                         file_ ? (FLAC__StreamEncoderTellCallback)tell_callback : nullptr, nullptr,
                         this) == FLAC__STREAM_ENCODER_INIT_STATUS_OK;
    if (ready) return true;
    // A setting libFLAC refuses leaves no write error, hence EINVAL. It is saved because the
    // clean-up below may change errno.
    int saved = write_errno_ != 0 ? write_errno_ : EINVAL;
    if (encoder != nullptr) FLAC__stream_encoder_delete(encoder);
    encoder_ = nullptr;
    if (comments != nullptr) FLAC__metadata_object_delete(comments);
    tags_ = nullptr;
    ::close(fd_);
    fd_ = -1;
    errno = saved;
    return false;
}

// Needs an open stream. Success may mean only that the samples are buffered: libFLAC writes once a
// block is full, so samples_written_ can lag behind.
bool FlacStream::write(const float* samples, size_t frames) {
    pcm_.resize(frames);
    to_pcm(samples, frames, bits_, pcm_.data());
    if (FLAC__stream_encoder_process_interleaved(as_encoder(encoder_), pcm_.data(),
                                                 (unsigned)frames))
        return true;
    errno = write_errno_ != 0 ? write_errno_ : EIO;
    return false;
}

bool FlacStream::update_header() {
    if (fd_ < 0 || !file_ || samples_written_ == samples_declared_) return true;
    // Kept to 36 bits so that the total's top four bits cannot spill into the sample depth beside
    // them.
    uint64_t total = samples_written_ & ((1ULL << 36) - 1);
    // For 24 bits and 48000 samples (0xBB80) the bytes are 70 00 00 BB 80. The depth's fifth bit
    // lies in the byte before and stays untouched.
    uint8_t bytes[5] = {(uint8_t)(((bits_ - 1) & 0xF) << 4 | (total >> 32)), (uint8_t)(total >> 24),
                        (uint8_t)(total >> 16), (uint8_t)(total >> 8), (uint8_t)total};
    if (!write_all(fd_, bytes, sizeof bytes, TOTAL_SAMPLES_AT)) return false;
    // Set only after the write succeeds, so a failed update is tried again.
    samples_declared_ = samples_written_;
    return true;
}

bool FlacStream::close() {
    if (encoder_ == nullptr) return true;
    // Encodes the last partial block and may still write and seek, so the descriptor and the tags
    // are released only afterwards.
    bool finished = FLAC__stream_encoder_finish(as_encoder(encoder_));
    FLAC__stream_encoder_delete(as_encoder(encoder_));
    encoder_ = nullptr;
    if (tags_ != nullptr) FLAC__metadata_object_delete(static_cast<FLAC__StreamMetadata*>(tags_));
    tags_ = nullptr;
    int saved = write_errno_ != 0 ? write_errno_ : EIO;
    bool closed = ::close(fd_) == 0;
    fd_ = -1;
    // A failed finish outranks ::close() in errno; otherwise errno is what ::close() left.
    if (!finished) errno = saved;
    return finished && closed;
}
