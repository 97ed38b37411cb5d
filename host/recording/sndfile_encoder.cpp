#include "recording/sndfile_encoder.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <sndfile.h>

#include "base/writable_file.h"

namespace {

SF_INFO mono(int format, uint32_t sample_rate) {
    SF_INFO info = {};
    info.samplerate = (int)sample_rate;
    info.channels = 1;
    info.format = format;
    return info;
}

}  // namespace

bool SndfileEncoder::open(const std::string& path, int format, uint32_t sample_rate,
                          const RecordingTags& tags) {
    close();
    SF_INFO info = mono(format, sample_rate);
    // Opened here, as every file of the run is, so that no link is followed unasked.
    int fd = open_checked_file(path, O_CREAT | O_TRUNC);
    if (fd < 0) return false;
    errno = 0;
    file_ = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
    if (file_ == nullptr) {
        int saved = errno;
        ::close(fd);
        errno = saved;
        return false;
    }
    has_header_ = (format & SF_FORMAT_TYPEMASK) != SF_FORMAT_OGG;
    // A float outside [-1, 1] must never wrap around in an integer file.
    sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    write_tags(tags);
    return true;
}

bool SndfileEncoder::open_stream(int fd, int format, uint32_t sample_rate,
                                 const RecordingTags& tags) {
    close();
    SF_INFO info = mono(format, sample_rate);
    file_ = format == 0 ? nullptr : sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
    if (file_ == nullptr) {
        int saved = errno;
        ::close(fd);
        errno = saved;
        return false;
    }
    write_tags(tags);
    return true;
}

void SndfileEncoder::write_tags(const RecordingTags& tags) {
    // A format without a place for a tag refuses it, which is no fault of the recording.
    const struct {
        int kind;
        const std::string& text;
    } strings[] = {{SF_STR_TITLE, tags.title},
                   {SF_STR_SOFTWARE, tags.software},
                   {SF_STR_COMMENT, tags.comment}};
    for (const auto& s : strings) {
        if (!s.text.empty()) sf_set_string(file_, s.kind, s.text.c_str());
    }
    sf_set_string(file_, SF_STR_DATE, recording_date_now().c_str());
}

bool SndfileEncoder::write(const float* samples, size_t frames) {
    return sf_writef_float(file_, samples, (sf_count_t)frames) == (sf_count_t)frames;
}

bool SndfileEncoder::update_header() {
    if (has_header_) sf_command(file_, SFC_UPDATE_HEADER_NOW, nullptr, 0);
    return true;
}

bool SndfileEncoder::close() {
    if (file_ == nullptr) return true;
    // The encoders that hold samples back (FLAC, Ogg) write them out only here.
    int closed = sf_close(file_);
    file_ = nullptr;
    return closed == 0;
}

// libsndfile's own text says little for a missing folder or a denied file: errno's is the
// one a user can act on, where there is one.
std::string SndfileEncoder::failure() const { return sf_strerror(file_); }
