// WAV and AU recordings written here rather than through libsndfile, whose headers for these
// two draw warnings from other readers (a float WAV's fmt chunk without its extension, an AU
// header without its annotation) and whose WAV past 4 GiB needs a layout Python's wave and
// `file` do not take.
//
// A WAV file is a plain RIFF WAVE file: fmt first (PCM for 16 and 24 bits; IEEE float with
// the fmt extension and the fact chunk a float file carries), then a JUNK chunk, then the
// data; the INFO list of texts (title, software, comment, date) lies between JUNK and data.
// Should it outgrow the RIFF's 32-bit sizes (4 GiB), the header is rewritten in place as
// RF64: the ds64 chunk with the 64-bit sizes takes the JUNK chunk's room, ahead of fmt, and no
// sample moves. An AU file has the 28-byte header (with its 4-byte annotation); past 4 GiB its
// data size reads "unknown", which AU readers take as "to the end of the file".
//
// One thread at a time; every failure leaves errno saying why.
#ifndef WAVOR_HOST_WAVE_AU_FILE_H
#define WAVOR_HOST_WAVE_AU_FILE_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "recording/recording_encoder.h"

// One text of a WAV file's INFO list: its four-letter id ("INAM", "ISFT", ...) and the text.
struct InfoText {
    const char* id;
    std::string text;
};

class WaveAuFile : public RecordingEncoder {
public:
    // Raw: the samples alone, little-endian, no header (a stream only).
    enum Container { Wave, Au, Raw };

    // `riff_limit`: the largest RIFF size a plain WAV file keeps (smaller only in tests).
    explicit WaveAuFile(uint64_t riff_limit = 0xFFFFFFFF) : riff_limit_(riff_limit) {}
    ~WaveAuFile() override { close(); }
    WaveAuFile(const WaveAuFile&) = delete;
    WaveAuFile& operator=(const WaveAuFile&) = delete;

    // Creates `path` for mono samples at `sample_rate`, `bits` 16 or 24 (integer PCM) or 32
    // (float). A WAV file carries `texts` (the empty ones left out); an AU file has no place.
    bool open(const std::string& path, Container container, int bits, uint32_t sample_rate,
              const std::vector<InfoText>& texts = {});
    // Writes to `fd`, a pipe or standard output, taking it over (it is closed at the end): the
    // header says the length is unknown, as streaming tools write it (the RIFF and data sizes
    // 0xFFFFFFFF; AU's "unknown" size), and is never rewritten; but a regular file written
    // from its start gets the header a file has, kept current as the samples come.
    bool open_stream(int fd, Container container, int bits, uint32_t sample_rate,
                     const std::vector<InfoText>& texts = {});
    bool is_open() const { return fd_ >= 0; }

    // Samples in [-1, 1] (anything beyond is clipped for integer PCM).
    bool write(const float* samples, size_t frames) override;
    SampleWords sample_words() const override { return {bits_, container_ == Au}; }
    // `frames` samples already in the file's words (encode_pcm for sample_words()).
    bool write_words(const uint8_t* words, size_t frames) override;
    // The header made to cover every sample written so far.
    bool update_header() override;
    // The header brought up to date and the file closed. Repeatable.
    bool close() override;

    bool is_rf64() const { return rf64_; }

private:
    // Closes what was open and sets up for a new file or stream.
    void prepare(Container container, int bits, uint32_t sample_rate,
                 const std::vector<InfoText>& texts, bool stream);
    bool start_writing(int fd);
    std::vector<uint8_t> header() const;
    uint64_t data_bytes() const { return frames_ * uint64_t(bits_ / 8); }

    uint64_t riff_limit_;
    int fd_ = -1;
    Container container_ = Wave;
    int bits_ = 16;
    uint32_t sample_rate_ = 0;
    uint64_t frames_ = 0;
    bool rf64_ = false;
    bool stream_ = false;
    std::vector<uint8_t> info_list_;  // the LIST chunk of INFO texts, or nothing
    std::vector<uint8_t> encoded_;
};

#endif
