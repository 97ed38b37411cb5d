#include "recording/wave_au_file.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>

#include "base/writable_file.h"
#include "base/write_all.h"
#include "contract.h"
#include "recording/pcm_encode.h"

namespace {

const uint32_t AU_UNKNOWN_SIZE = 0xFFFFFFFF;
const uint32_t RIFF_LIMIT = 0xFFFFFFFF;  // the largest size a 32-bit RIFF field holds
const uint16_t WAVE_FORMAT_PCM = 1;
const uint16_t WAVE_FORMAT_IEEE_FLOAT = 3;
const uint32_t AU_LINEAR_16 = 3, AU_LINEAR_24 = 4, AU_FLOAT = 6;
const uint32_t DS64_SIZE = 28;  // the RIFF, data and sample counts, and an empty table

// A header built byte by byte, in either byte order.
class Bytes {
public:
    explicit Bytes(bool big_endian) : big_(big_endian) {}
    void tag(const char* four) { bytes_.insert(bytes_.end(), four, four + 4); }
    void u16(uint32_t v) { put(v, 2); }
    void u32(uint64_t v) { put(v, 4); }
    void u64(uint64_t v) {
        u32(v & 0xFFFFFFFF);
        u32(v >> 32);
    }
    void zeros(size_t n) { bytes_.insert(bytes_.end(), n, 0); }
    void text(const std::string& t) { bytes_.insert(bytes_.end(), t.begin(), t.end()); }
    std::vector<uint8_t> take() { return std::move(bytes_); }

private:
    void put(uint64_t v, int n) {
        for (int i = 0; i < n; ++i) bytes_.push_back(uint8_t(v >> 8 * (big_ ? n - 1 - i : i)));
    }
    bool big_;
    std::vector<uint8_t> bytes_;
};

// A LIST chunk of INFO texts, each NUL-terminated and padded to an even length.
std::vector<uint8_t> info_list(const std::vector<InfoText>& texts) {
    Bytes body(false);
    body.tag("INFO");
    size_t count = 0;
    for (const InfoText& text : texts) {
        if (text.text.empty()) continue;
        size_t size = text.text.size() + 1;
        body.tag(text.id);
        body.u32(size);
        body.text(text.text);
        body.zeros(1 + size % 2);
        ++count;
    }
    if (count == 0) return {};
    std::vector<uint8_t> inside = body.take();
    Bytes list(false);
    list.tag("LIST");
    list.u32(inside.size());
    std::vector<uint8_t> chunk = list.take();
    chunk.insert(chunk.end(), inside.begin(), inside.end());
    return chunk;
}

}  // namespace

void WaveAuFile::prepare(Container container, int bits, uint32_t sample_rate,
                         const std::vector<InfoText>& texts, bool stream) {
    CONTRACT(bits == 16 || bits == 24 || bits == 32, "the depths the recording options allow");
    close();
    container_ = container;
    bits_ = bits;
    sample_rate_ = sample_rate;
    frames_ = 0;
    rf64_ = false;
    stream_ = stream;
    info_list_ = container == Wave ? info_list(texts) : std::vector<uint8_t>();
}

bool WaveAuFile::open(const std::string& path, Container container, int bits, uint32_t sample_rate,
                      const std::vector<InfoText>& texts) {
    prepare(container, bits, sample_rate, texts, false);
    int fd = open_checked_file(path, O_CREAT | O_TRUNC);
    return fd >= 0 && start_writing(fd);
}

// Standard output redirected into a regular file from its start (`wavor --output=- > f.wav`)
// can be gone back to, as SoX does: it gets a file's header, made true at the end.
static bool is_file_from_its_start(int fd) {
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return false;
    int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && !(flags & O_APPEND) && lseek(fd, 0, SEEK_CUR) == 0;
}

bool WaveAuFile::open_stream(int fd, Container container, int bits, uint32_t sample_rate,
                             const std::vector<InfoText>& texts) {
    prepare(container, bits, sample_rate, texts, !is_file_from_its_start(fd));
    return start_writing(fd);
}

bool WaveAuFile::start_writing(int fd) {
    fd_ = fd;
    std::vector<uint8_t> start = header();
    if (!write_all(fd_, start.data(), start.size(), -1, wait_)) {
        int saved = errno;
        ::close(fd_);
        fd_ = -1;
        errno = saved;
        return false;
    }
    return true;
}

std::vector<uint8_t> WaveAuFile::header() const {
    const uint32_t bytes = uint32_t(bits_ / 8);
    const bool is_float = bits_ == 32;
    if (container_ == Raw) return {};
    if (container_ == Au) {
        Bytes b(true);
        b.tag(".snd");
        b.u32(28);
        b.u32(!stream_ && data_bytes() < AU_UNKNOWN_SIZE ? data_bytes() : AU_UNKNOWN_SIZE);
        b.u32(is_float ? AU_FLOAT : bits_ == 24 ? AU_LINEAR_24 : AU_LINEAR_16);
        b.u32(sample_rate_);
        b.u32(1);
        b.zeros(4);  // the annotation
        return b.take();
    }

    // fmt (and fact) first in a plain file, after the ds64 chunk in an RF64 one: the same bytes
    // in all, so the data never moves.
    Bytes fmt(false);
    fmt.tag("fmt ");
    fmt.u32(is_float ? 18 : 16);
    fmt.u16(is_float ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM);
    fmt.u16(1);
    fmt.u32(sample_rate_);
    fmt.u32(sample_rate_ * bytes);
    fmt.u16(bytes);
    fmt.u16(uint32_t(bits_));
    if (is_float) {
        fmt.u16(0);  // no further extension
        fmt.tag("fact");
        fmt.u32(4);
        fmt.u32(!stream_ && frames_ < RIFF_LIMIT ? frames_ : RIFF_LIMIT);
    }
    std::vector<uint8_t> format = fmt.take();

    const uint64_t header_bytes = 12 + 8 + DS64_SIZE + format.size() + info_list_.size() + 8;
    const uint64_t riff_size = header_bytes + data_bytes() - 8;
    Bytes b(false);
    b.tag(rf64_ ? "RF64" : "RIFF");
    b.u32(rf64_ || stream_ ? RIFF_LIMIT : riff_size);
    b.tag("WAVE");
    if (rf64_) {
        b.tag("ds64");
        b.u32(DS64_SIZE);
        b.u64(riff_size);
        b.u64(data_bytes());
        b.u64(frames_);
        b.u32(0);
    }
    std::vector<uint8_t> bytes_so_far = b.take();
    bytes_so_far.insert(bytes_so_far.end(), format.begin(), format.end());
    if (!rf64_) {
        Bytes junk(false);
        junk.tag("JUNK");  // room for the ds64 chunk, should the file outgrow 4 GiB
        junk.u32(DS64_SIZE);
        junk.zeros(DS64_SIZE);
        std::vector<uint8_t> room = junk.take();
        bytes_so_far.insert(bytes_so_far.end(), room.begin(), room.end());
    }
    bytes_so_far.insert(bytes_so_far.end(), info_list_.begin(), info_list_.end());
    Bytes rest(false);
    rest.tag("data");
    rest.u32(rf64_ || stream_ ? RIFF_LIMIT : data_bytes());
    std::vector<uint8_t> tail = rest.take();
    bytes_so_far.insert(bytes_so_far.end(), tail.begin(), tail.end());
    CONTRACT(bytes_so_far.size() == header_bytes, "both forms of the header are the same size");
    return bytes_so_far;
}

bool WaveAuFile::write(const float* samples, size_t frames) {
    const bool big = container_ == Au;
    const uint8_t* words = reinterpret_cast<const uint8_t*>(samples);
    if (bits_ != 32 || big != (std::endian::native == std::endian::big)) {
        // Float samples in the machine's own order are written as they are.
        encoded_.resize(frames * size_t(bits_ / 8));
        encode_pcm(samples, frames, bits_, big, encoded_.data());
        words = encoded_.data();
    }
    return write_words(words, frames);
}

bool WaveAuFile::write_words(const uint8_t* words, size_t frames) {
    if (!write_all(fd_, words, frames * size_t(bits_ / 8), -1, wait_)) {
        // The samples that did reach the file before the failure are counted, so the header
        // covers every whole one of them.
        int saved = errno;
        off_t end = stream_ ? -1 : lseek(fd_, 0, SEEK_CUR);
        off_t before = off_t(header().size() + data_bytes());
        if (end > before) frames_ += uint64_t(end - before) / uint64_t(bits_ / 8);
        errno = saved;
        return false;
    }
    frames_ += frames;
    return true;
}

bool WaveAuFile::update_header() {
    if (fd_ < 0 || stream_) return true;  // a stream's header is never gone back to
    if (container_ == Wave && !rf64_) {
        const uint64_t riff_size = header().size() + data_bytes() - 8;
        rf64_ = riff_size > riff_limit_;
    }
    std::vector<uint8_t> bytes = header();
    return write_all(fd_, bytes.data(), bytes.size(), 0);
}

bool WaveAuFile::close() {
    if (fd_ < 0) return true;
    bool written = update_header();
    int saved = errno;
    bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!written) errno = saved;
    return written && closed;
}
