#include "recording/recording_writer.h"

#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <tuple>

#include <sndfile.h>

#include "base/path_extension.h"
#include "base/signals.h"
#include "base/writable_file.h"
#include "contract.h"
#include "recording/flac_stream.h"
#include "recording/pcm_encode.h"
#include "recording/sndfile_encoder.h"
#include "recording/wave_au_file.h"

namespace {

// Twice a second of wall time: a kill finds the header at most this, and one write, behind.
const auto HEADER_INTERVAL = std::chrono::milliseconds(500);
const auto WRITER_POLL = std::chrono::milliseconds(20);
// How often a write waiting on a full FIFO, and the close waiting for it, look again.
const int FULL_PIPE_LOOK_MS = 20;
// Frames a write to the file takes at most, and the writer waits for when it is ahead: 1 MiB
// of float samples, so that a render costs the kernel few calls.
const size_t WRITE_CHUNK = 1 << 18;

// What an encoder is opened with.
struct EncoderSetup {
    uint32_t sample_rate;
    int bits;    // 16, 24 or 32
    int format;  // libsndfile's SF_FORMAT_* for the type
    const RecordingTags& tags;
    WriteWait wait;  // how its writes wait on a stream that takes nothing for a while
};

// Each opener makes its encoder in `encoder` and says whether it opened (if not, errno or the
// encoder's failure() says why).
using FileOpener = bool (*)(std::unique_ptr<RecordingEncoder>& encoder, const std::string& path,
                            const EncoderSetup& setup);
using StreamOpener = bool (*)(std::unique_ptr<RecordingEncoder>& encoder, int fd,
                              const EncoderSetup& setup);

std::vector<InfoText> info_texts(const RecordingTags& tags) {
    return {{"INAM", tags.title},
            {"ISFT", tags.software},
            {"ICMT", tags.comment},
            {"ICRD", recording_date_now()}};
}

// A new encoder of type E in `slot` (the one before it gone), to be opened.
template <class E>
E& fresh(std::unique_ptr<RecordingEncoder>& slot, const EncoderSetup& setup) {
    auto made = std::make_unique<E>();
    E& encoder = *made;
    encoder.wait_with(setup.wait);
    slot = std::move(made);
    return encoder;
}

template <WaveAuFile::Container container>
bool open_wave_au_file(std::unique_ptr<RecordingEncoder>& encoder, const std::string& path,
                       const EncoderSetup& setup) {
    return fresh<WaveAuFile>(encoder, setup)
        .open(path, container, setup.bits, setup.sample_rate, info_texts(setup.tags));
}

bool open_sndfile(std::unique_ptr<RecordingEncoder>& encoder, const std::string& path,
                  const EncoderSetup& setup) {
    return fresh<SndfileEncoder>(encoder, setup)
        .open(path, setup.format, setup.sample_rate, setup.tags);
}

template <WaveAuFile::Container container>
bool open_wave_au_stream(std::unique_ptr<RecordingEncoder>& encoder, int fd,
                         const EncoderSetup& setup) {
    return fresh<WaveAuFile>(encoder, setup)
        .open_stream(fd, container, setup.bits, setup.sample_rate, info_texts(setup.tags));
}

bool open_flac_file(std::unique_ptr<RecordingEncoder>& encoder, const std::string& path,
                    const EncoderSetup& setup) {
    return fresh<FlacStream>(encoder, setup)
        .open_file(path, setup.bits, setup.sample_rate, setup.tags);
}

bool open_flac_stream(std::unique_ptr<RecordingEncoder>& encoder, int fd,
                      const EncoderSetup& setup) {
    return fresh<FlacStream>(encoder, setup).open(fd, setup.bits, setup.sample_rate);
}

// Ogg (Vorbis, Opus) is a stream by nature: libsndfile writes it to a pipe as it is.
bool open_sndfile_stream(std::unique_ptr<RecordingEncoder>& encoder, int fd,
                         const EncoderSetup& setup) {
    return fresh<SndfileEncoder>(encoder, setup)
        .open_stream(fd, setup.format, setup.sample_rate, setup.tags);
}

struct StreamEncoder {
    StreamOpener open;
    // Its writes wait on a full pipe themselves (write_all), so that a FIFO is written
    // non-blocking and a reader that takes nothing can be given up on; libsndfile's take
    // the pipe blocking.
    bool waits_itself;
};

// Each stream type's encoder, in StreamType's order.
const StreamEncoder STREAM_OPENERS[] = {
    {open_wave_au_stream<WaveAuFile::Wave>, true},
    {open_wave_au_stream<WaveAuFile::Au>, true},
    {open_wave_au_stream<WaveAuFile::Raw>, true},
    {open_flac_stream, true},
    {open_sndfile_stream, false},
    {open_sndfile_stream, false},
};
static_assert(sizeof STREAM_OPENERS / sizeof STREAM_OPENERS[0] == (size_t)StreamType::Opus + 1,
              "an encoder for each stream type");

// What each extension is written as. Where a depth can be chosen, 16 and 24 are integer PCM
// and 32 is float; WAV and AU are written by WaveAuFile, the rest by libsndfile.
enum Depths { AnyDepth, UpTo24, NoDepth };

// The most a type's header can declare, where it has a bound: the largest value of its size
// fields, in bytes (AIFF's are 32 bits), or of its count of samples (FLAC's is 36 bits).
// UNBOUNDED where sizes are 64 bits (RF64, W64, CAF; a WAV turns into RF64 past 4 GiB), read
// as "unknown" past their largest (AU) or not kept at all (Ogg).
const uint64_t UNBOUNDED = UINT64_MAX;
const uint64_t SIZE_FIELD_32 = 0xFFFFFFFF;
const uint64_t SAMPLE_COUNT_36 = (uint64_t(1) << 36) - 1;
// Kept free below a size bound for the header, the tags and the cue points added at the end.
const uint64_t HEADER_ROOM = 1 << 20;

struct ExtensionFormat {
    const char* extension;
    int container;  // with the codec, for the containers that have no depth
    Depths depths;
    FileOpener open;
    uint64_t largest_size;    // bytes
    uint64_t largest_frames;  // samples
};

const ExtensionFormat EXTENSION_FORMATS[] = {
    {"wav", SF_FORMAT_WAV, AnyDepth, open_wave_au_file<WaveAuFile::Wave>, UNBOUNDED, UNBOUNDED},
    {"wave", SF_FORMAT_WAV, AnyDepth, open_wave_au_file<WaveAuFile::Wave>, UNBOUNDED, UNBOUNDED},
    {"rf64", SF_FORMAT_RF64, AnyDepth, open_sndfile, UNBOUNDED, UNBOUNDED},
    {"w64", SF_FORMAT_W64, AnyDepth, open_sndfile, UNBOUNDED, UNBOUNDED},
    {"flac", SF_FORMAT_FLAC, UpTo24, open_flac_file, UNBOUNDED, SAMPLE_COUNT_36},
    {"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, NoDepth, open_sndfile, UNBOUNDED, UNBOUNDED},
    {"oga", SF_FORMAT_OGG | SF_FORMAT_VORBIS, NoDepth, open_sndfile, UNBOUNDED, UNBOUNDED},
    {"opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, NoDepth, open_sndfile, UNBOUNDED, UNBOUNDED},
    {"aiff", SF_FORMAT_AIFF, AnyDepth, open_sndfile, SIZE_FIELD_32, UNBOUNDED},
    {"aif", SF_FORMAT_AIFF, AnyDepth, open_sndfile, SIZE_FIELD_32, UNBOUNDED},
    {"aifc", SF_FORMAT_AIFF, AnyDepth, open_sndfile, SIZE_FIELD_32, UNBOUNDED},
    {"au", SF_FORMAT_AU, AnyDepth, open_wave_au_file<WaveAuFile::Au>, UNBOUNDED, UNBOUNDED},
    {"snd", SF_FORMAT_AU, AnyDepth, open_wave_au_file<WaveAuFile::Au>, UNBOUNDED, UNBOUNDED},
    {"caf", SF_FORMAT_CAF, AnyDepth, open_sndfile, UNBOUNDED, UNBOUNDED},
};

const ExtensionFormat* extension_format(const std::string& path, std::string* extension_out) {
    std::string extension = extension_of(path);
    if (extension.empty()) return nullptr;
    extension.erase(0, 1);
    if (extension_out != nullptr) *extension_out = extension;
    for (const ExtensionFormat& entry : EXTENSION_FORMATS) {
        if (strcasecmp(extension.c_str(), entry.extension) == 0) return &entry;
    }
    return nullptr;
}

int depth_format(int bits) {
    return bits == 32 ? SF_FORMAT_FLOAT : bits == 24 ? SF_FORMAT_PCM_24 : SF_FORMAT_PCM_16;
}

}  // namespace

int recording_format_for(const std::string& path, int bits) {
    const ExtensionFormat* entry = extension_format(path, nullptr);
    if (entry == nullptr || !recording_depth_refusal(path, bits).empty()) return 0;
    if (entry->depths == NoDepth) return entry->container;
    return entry->container | depth_format(bits == 0 ? DEFAULT_RECORDING_BITS : bits);
}

std::string recording_depth_refusal(const std::string& path, int bits) {
    std::string extension;
    const ExtensionFormat* entry = extension_format(path, &extension);
    if (entry == nullptr || bits == 0) return "";
    if (entry->depths == NoDepth)
        return "--bits does not apply to ." + extension +
               ": its codec is compressed, with no depth";
    if (entry->depths == UpTo24 && bits > 24)
        return "--bits=" + std::to_string(bits) + " is more than ." + extension +
               " holds: use --bits=16 or --bits=24";
    return "";
}

uint64_t recording_frame_limit(const std::string& path, int bits) {
    const ExtensionFormat* entry = extension_format(path, nullptr);
    if (entry == nullptr) return UNBOUNDED;
    uint64_t frames = entry->largest_frames;
    if (entry->largest_size != UNBOUNDED) {
        uint64_t frame_bytes = uint64_t(bits == 0 ? DEFAULT_RECORDING_BITS : bits) / 8;
        frames = std::min(frames, (entry->largest_size - HEADER_ROOM) / frame_bytes);
    }
    return frames;
}

RecordingWriter::~RecordingWriter() { close(); }

namespace {

bool is_fifo(const std::string& path) {
    struct stat place;
    return stat(path.c_str(), &place) == 0 && S_ISFIFO(place.st_mode);
}

const int64_t FIFO_READER_POLL_NS = 20'000'000;

// Opens a FIFO for writing: this waits until it has a reader, with the sound not yet started;
// a signal or Esc meanwhile ends the run. The stream is then written non-blocking where its
// encoder waits itself, else blocking, as a pipe is.
int open_fifo(const std::string& path, bool nonblocking) {
    for (;;) {
        int fd = open_checked_file(path, O_NONBLOCK);
        if (fd >= 0) {
            if (!nonblocking) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        if (errno != ENXIO && errno != EINTR) return -1;
        wait_outside_ns(FIFO_READER_POLL_NS);
    }
}

}  // namespace

std::string RecordingWriter::opening_failure(const std::string& path) {
    int saved = errno;
    std::string reason = saved != 0 ? strerror(saved) : encoder_->failure();
    encoder_.reset();
    return "cannot write " + path + ": " + reason;
}

bool RecordingWriter::open(const std::string& path, uint32_t sample_rate, std::string& error,
                           size_t queue_frames, int bits) {
    CONTRACT(queue_frames > 0, "the queue's positions wrap around its size");
    path_ = path;
    int stream_fd = stream_fd_;
    StreamType stream_type = stream_type_;
    if (stream_fd < 0 && is_fifo(path)) {
        std::string extension = lower_extension_of(path);
        if (!stream_type_of_extension(extension, stream_type)) {
            error = "cannot write " + path + ": " + pipe_type_refusal(extension);
            return false;
        }
        stream_fd = open_fifo(path, STREAM_OPENERS[(size_t)stream_type].waits_itself);
        if (stream_fd < 0) {
            error = "cannot write " + path + ": " + strerror(errno);
            return false;
        }
    }
    int depth = bits == 0 ? DEFAULT_RECORDING_BITS : bits;
    if (stream_fd >= 0) {
        stream_fd_ = -1;  // taken over by the stream
        EncoderSetup setup = {sample_rate, depth,
                              recording_format_for(stream_stand_in(stream_type), bits), tags_,
                              writes_wait()};
        errno = 0;
        if (!STREAM_OPENERS[(size_t)stream_type].open(encoder_, stream_fd, setup)) {
            error = opening_failure(path);
            return false;
        }
        start_writer_thread(queue_frames);
        return true;
    }
    const ExtensionFormat* entry = extension_format(path, nullptr);
    int format = recording_format_for(path, bits);
    if (format == 0) {
        std::string refusal = recording_depth_refusal(path, bits);
        error = "cannot write " + path + ": " +
                (refusal.empty()
                     ? "unknown file type (use .wav, .flac, .ogg, .opus, .aiff, .au, .caf or .w64)"
                     : refusal);
        return false;
    }
    SF_INFO info = {};
    info.samplerate = (int)sample_rate;
    info.channels = 1;
    info.format = format;
    if (!sf_format_check(&info)) {
        error = "cannot write " + path + ": this file type cannot hold " +
                std::to_string(sample_rate) + " samples a second";
        return false;
    }
    EncoderSetup setup = {sample_rate, depth, format, tags_, writes_wait()};
    errno = 0;
    if (!entry->open(encoder_, path, setup)) {
        error = opening_failure(path);
        return false;
    }
    // A file stops whole at what its type can declare (a stream declares no size).
    uint64_t type_limit = std::min(recording_frame_limit(path, bits), largest_frames_);
    limited_by_type_ = type_limit < frame_limit_;
    if (limited_by_type_) frame_limit_ = type_limit;
    start_writer_thread(queue_frames);
    return true;
}

void RecordingWriter::start_writer_thread(size_t queue_frames) {
    words_ = encoder_->sample_words();
    frame_bytes_ = words_.bits != 0 ? size_t(words_.bits / 8) : sizeof(float);
    ring_holds_floats_ =
        words_.bits == 0 ||
        (words_.bits == 32 && words_.big_endian == (std::endian::native == std::endian::big));
    ring_frames_ = queue_frames;
    ring_.assign((queue_frames * frame_bytes_ + sizeof(float) - 1) / sizeof(float), 0.0f);
    chunk_frames_ = std::max<size_t>(std::min(WRITE_CHUNK, queue_frames / 2), 1);
    head_ = tail_ = 0;
    stopping_ = false;
    failed_ = false;
    writer_done_ = false;
    give_up_ = false;
    full_ = false;
    thread_ = std::thread([this] { run(); });
}

// The ring's positions count on forever; a stretch of them is at most two pieces of the ring.
void RecordingWriter::put_into_ring(uint64_t position, const float* samples, size_t count) {
    size_t at = (size_t)(position % ring_frames_);
    size_t first = count < ring_frames_ - at ? count : ring_frames_ - at;
    for (auto [to, from, n] :
         {std::tuple{at, samples, first}, std::tuple{size_t(0), samples + first, count - first}}) {
        if (n == 0) continue;
        if (ring_holds_floats_) {
            memcpy(ring_at(to), from, n * sizeof(float));
        } else {
            encode_pcm(from, n, words_.bits, words_.big_endian, ring_at(to));
        }
    }
}

size_t RecordingWriter::queued() const {
    return (size_t)(head_.load(std::memory_order_acquire) - tail_.load(std::memory_order_acquire));
}

size_t RecordingWriter::writable() const {
    size_t due = queued();
    // Frames dropped on a full queue were handed in, and never reached its positions.
    uint64_t end = end_after_.load(std::memory_order_acquire);
    uint64_t dropped = frames_dropped_.load(std::memory_order_relaxed);
    uint64_t end_position = end > dropped ? end - dropped : 0;
    uint64_t tail = tail_.load(std::memory_order_acquire);
    uint64_t before_end = end_position > tail ? end_position - tail : 0;
    return before_end < due ? (size_t)before_end : due;
}

uint64_t RecordingWriter::frames_left() const {
    uint64_t limit = std::min(frame_limit_, end_after_.load(std::memory_order_acquire));
    return limit > frames_taken_ ? limit - frames_taken_ : 0;
}

size_t RecordingWriter::take_within_limit(size_t frames) {
    uint64_t left = frames_left();
    size_t take = frames < left ? frames : (size_t)left;
    frames_taken_ += take;
    return take;
}

void RecordingWriter::push_nonblocking(const float* samples, size_t frames) {
    if (!is_open() || failed()) return;
    frames = take_within_limit(frames);
    uint64_t head = head_.load(std::memory_order_relaxed);
    size_t room = ring_frames_ - queued();
    size_t take = frames < room ? frames : room;
    put_into_ring(head, samples, take);
    head_.store(head + take, std::memory_order_release);
    if (take < frames) frames_dropped_.fetch_add(frames - take, std::memory_order_relaxed);
    // No notify here: the writer wakes by itself every few milliseconds, and a notify could
    // take a lock inside the audio callback.
}

bool RecordingWriter::push_waiting(const float* samples, size_t frames) {
    if (!is_open()) return false;
    while (frames > 0) {
        // Straight into the ring, encoded there where it holds the file's words.
        size_t room = wait_for_room(frames);
        if (room == 0) break;
        size_t before = queued();
        uint64_t head = head_.load(std::memory_order_relaxed);
        put_into_ring(head, samples, room);
        frames_taken_ += room;
        head_.store(head + room, std::memory_order_release);
        wake_writer_at_half(before, room);
        samples += room;
        frames -= room;
    }
    return !failed();
}

size_t RecordingWriter::wait_for_room(size_t frames) {
    uint64_t left = frames_left();
    if (left < frames) frames = (size_t)left;
    if (frames == 0) return 0;
    // A full ring is waited on until half of it is free (or all that is asked, if less):
    // the writer then wakes the producer once for many of its writes.
    size_t wanted = std::min(frames, half_ring());
    while (!failed() && ring_frames_ - queued() < wanted) {
        std::unique_lock<std::mutex> hold(wake_lock_);
        producer_waits_.store(true, std::memory_order_relaxed);
        // Either the writer sees the flag after its write, or this sees the room it made.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        wake_writer_.notify_one();
        wake_producer_.wait_for(hold, WRITER_POLL,
                                [&] { return failed() || ring_frames_ - queued() >= wanted; });
        producer_waits_.store(false, std::memory_order_relaxed);
    }
    if (failed()) return 0;
    return std::min(frames, ring_frames_ - queued());
}

void RecordingWriter::wake_writer_at_half(size_t before, size_t pushed) {
    // The writer sleeps until half the ring is waiting (it looks before it sleeps): the push
    // that fills it that far wakes it.
    if (before < ring_frames_ / 2 && before + pushed >= ring_frames_ / 2) {
        std::lock_guard<std::mutex> hold(wake_lock_);
        wake_writer_.notify_one();
    }
}

bool RecordingWriter::write_out(size_t at, size_t frames) {
    bool written = words_.bits != 0
                       ? encoder_->write_words(ring_at(at), frames)
                       : encoder_->write(reinterpret_cast<const float*>(ring_at(at)), frames);
    if (written) {
        frames_written_.fetch_add(frames, std::memory_order_relaxed);
        return true;
    }
    int saved = errno;
    if (saved != 0) {
        fail_by_errno(saved);
    } else {
        fail(encoder_->failure());
    }
    return false;
}

void RecordingWriter::fail_by_errno(int error_number) {
    if (error_number == EPIPE) reader_gone_.store(true, std::memory_order_release);
    fail(error_number == ECANCELED ? "its reader takes nothing" : strerror(error_number));
}

WriteWait RecordingWriter::writes_wait() {
    WriteWait wait;
    wait.most_ms = FULL_PIPE_LOOK_MS;
    wait.go_on = [](void* self) {
        return !static_cast<RecordingWriter*>(self)->give_up_.load(std::memory_order_acquire);
    };
    wait.user = this;
    return wait;
}

void RecordingWriter::update_header() {
    if (!encoder_->update_header()) fail(strerror(errno));
}

void RecordingWriter::fail(const std::string& reason) {
    {
        std::lock_guard<std::mutex> hold(error_lock_);
        error_ = "cannot write " + path_ + ": " + reason;
    }
    failed_.store(true, std::memory_order_release);
    {
        std::lock_guard<std::mutex> hold(wake_lock_);
        wake_producer_.notify_all();
    }
    if (void (*hook)(void) = failure_hook_.load(std::memory_order_acquire)) hook();
}

void RecordingWriter::note_full() {
    if (full_.exchange(true, std::memory_order_acq_rel)) return;
    if (void (*hook)(void) = failure_hook_.load(std::memory_order_acquire)) hook();
}

std::string RecordingWriter::error() const {
    std::lock_guard<std::mutex> hold(error_lock_);
    return error_;
}

void RecordingWriter::keep_header_current() {
    auto now = std::chrono::steady_clock::now();
    if (failed() || now - last_header_ < HEADER_INTERVAL) return;
    if (frames_written() != frames_at_header_) update_header();
    frames_at_header_ = frames_written();
    last_header_ = now;
}

void RecordingWriter::run() {
    // Whichever way it returns, the close waiting for it is told.
    struct Done {
        RecordingWriter& writer;
        ~Done() {
            std::lock_guard<std::mutex> hold(writer.wake_lock_);
            writer.writer_done_.store(true, std::memory_order_release);
            writer.wake_producer_.notify_all();
        }
    } done{*this};
    last_header_ = std::chrono::steady_clock::now();
    frames_at_header_ = 0;
    bool polled = false;  // the last wait ended by its time, not by a chunk waiting
    for (;;) {
        bool stop = stopping_.load(std::memory_order_acquire);
        // Whole chunks, straight from the ring, so the file takes few large writes and the
        // writer wakes once for many; the rest waits for more, unless the writer has waited a
        // whole poll for it or is stopping.
        size_t due = writable();
        if (!stop && !polled) due -= due % chunk_frames_;
        while (due > 0 && !failed()) {
            uint64_t tail = tail_.load(std::memory_order_relaxed);
            size_t at = (size_t)(tail % ring_frames_);
            size_t take = std::min({due, chunk_frames_, ring_frames_ - at});
            errno = 0;
            bool written = write_out(at, take);
            tail_.store(tail + take, std::memory_order_release);
            // A producer waiting for room is woken once half the ring is free.
            std::atomic_thread_fence(std::memory_order_seq_cst);
            if (producer_waits_.load(std::memory_order_relaxed) &&
                ring_frames_ - queued() >= half_ring()) {
                std::lock_guard<std::mutex> hold(wake_lock_);
                wake_producer_.notify_all();
            }
            if (!written) break;
            if (limited_by_type_ && frames_written() == frame_limit_) note_full();
            // A render keeps the queue full: the header is kept current between chunks too.
            keep_header_current();
            due -= take;
        }
        if (failed()) {
            // Whatever still comes is dropped; the producer learns of the failure.
            tail_.store(head_.load(std::memory_order_acquire), std::memory_order_release);
            if (stop) return;
        }
        keep_header_current();
        if (stop && writable() == 0) return;
        std::unique_lock<std::mutex> hold(wake_lock_);
        polled = !wake_writer_.wait_for(
            hold, WRITER_POLL, [this] { return stopping_.load() || queued() >= ring_frames_ / 2; });
    }
}

void RecordingWriter::close() {
    if (thread_.joinable()) {
        {
            std::lock_guard<std::mutex> hold(wake_lock_);
            stopping_.store(true, std::memory_order_release);
            wake_writer_.notify_one();
        }
        // A stream whose reader takes nothing is waited on until the run is to end now.
        for (;;) {
            {
                std::unique_lock<std::mutex> hold(wake_lock_);
                if (wake_producer_.wait_for(hold, std::chrono::milliseconds(FULL_PIPE_LOOK_MS),
                                            [this] { return writer_done_.load(); }))
                    break;
            }
            if (run_end_wanted_now()) give_up_.store(true, std::memory_order_release);
        }
        thread_.join();
    }
    errno = 0;
    if (encoder_ && !encoder_->close() && !failed()) {
        if (errno != 0) {
            fail_by_errno(errno);
        } else {
            fail(encoder_->failure());
        }
    }
    if (stream_fd_ >= 0) {
        ::close(stream_fd_);  // a stream that never began
        stream_fd_ = -1;
    }
}
