// A recording of what the speaker plays, written on a thread of its own by the encoder for
// its type.
//
// Producers hand samples to a bounded single-producer queue: the audio callback (which must
// never wait, so a full queue drops what does not fit and counts it) or the offline renderer
// (which waits for room, so nothing is lost). The writer thread takes them out and writes
// them; it brings the file's header up to date twice a second, so a recording cut off by a
// kill still reads back with less than the last second missing.
//
// The format follows the file's extension, and the depth --bits: 16- or 24-bit integer PCM,
// or 32-bit float, wherever the container holds it (WAV, AIFF, AU, CAF, W64, RF64; FLAC up to
// 24 bits); Ogg is Vorbis or Opus, which have no depth. 16 bits unless asked: what every reader
// reads. WAV and AU files are written by WaveAuFile (plain headers every reader takes; a WAV
// past 4 GiB turns into RF64 in place), FLAC files and streams by FlacStream, the rest by
// libsndfile (SndfileEncoder).
#ifndef WAVOR_HOST_RECORDING_WRITER_H
#define WAVOR_HOST_RECORDING_WRITER_H

#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/write_all.h"

#include "recording/recording_encoder.h"
#include "recording/recording_tags.h"
#include "recording/stream_type.h"

constexpr int DEFAULT_RECORDING_BITS = 16;

// The libsndfile format for `path`'s extension (case-insensitive) at `bits` (16, 24, 32; 0: not
// asked), or 0 when the extension is not one we can write or cannot hold that depth.
int recording_format_for(const std::string& path, int bits = 0);
// Why `path`'s type cannot be written at `bits` (a message for the user), or "" when it can or
// the extension is not known (that is open()'s to say).
std::string recording_depth_refusal(const std::string& path, int bits);
// The most frames a file of `path`'s type at `bits` (0: not asked) can hold and declare: what
// its size fields count less room for its header and cue points, or what its count of
// samples counts; UINT64_MAX for the types without such a bound (and unknown extensions).
uint64_t recording_frame_limit(const std::string& path, int bits);

class RecordingWriter {
public:
    static constexpr size_t DEFAULT_QUEUE_FRAMES = 1 << 17;  // 2.7 s at 48 kHz
    // A render's queue, whatever the rate: it is filled far faster than real time, so what
    // counts is that the writer (which sleeps until half of it waits) wakes seldom.
    static constexpr size_t RENDER_QUEUE_FRAMES = 1 << 20;

    // `largest_frames`: the most frames any file of the writer holds (smaller only in tests,
    // which cannot write a file of 4 GiB to see its type's own bound).
    explicit RecordingWriter(uint64_t largest_frames = UINT64_MAX)
        : largest_frames_(largest_frames) {}
    ~RecordingWriter();  // closes the file if still open
    RecordingWriter(const RecordingWriter&) = delete;
    RecordingWriter& operator=(const RecordingWriter&) = delete;

    // Tags for the file, set when open() creates it.
    void set_tags(const RecordingTags& tags) { tags_ = tags; }

    // Creates the file (mono, `sample_rate`) and starts the writer thread. On failure returns
    // false and sets `error` to "cannot write PATH: reason".
    bool open(const std::string& path, uint32_t sample_rate, std::string& error,
              size_t queue_frames = DEFAULT_QUEUE_FRAMES, int bits = 0);
    bool is_open() const { return encoder_ != nullptr; }
    // Before open(): the recording goes to `fd` (standard output), which is taken over, as a
    // stream of `type`. A FIFO given as the path is written the same way, its type following
    // the extension.
    void stream_to(int fd, StreamType type) {
        stream_fd_ = fd;
        stream_type_ = type;
    }
    // The writing failed because the reader of the stream has gone away (EPIPE).
    bool reader_gone() const { return reader_gone_.load(std::memory_order_acquire); }

    // The recording ends after `frames` frames handed in (a --duration's worth): what comes
    // after them is not written. Set before the first push.
    void set_frame_limit(uint64_t frames) { frame_limit_ = frames; }
    // What the recording takes at most: that limit, or, once open() has made a file whose
    // type holds fewer frames, what the type holds.
    uint64_t frame_limit() const { return frame_limit_; }
    // The file holds all its type can (recording_frame_limit): it is whole, nothing more is
    // written, and the failure hook has been called, for the run to end there.
    bool full() const { return full_.load(std::memory_order_acquire); }
    // The run stopped after `frames` frames handed in: the recording ends there, and what
    // was handed in after them is not written, even if it is already queued. Any thread.
    void end_after(uint64_t frames) { end_after_.store(frames, std::memory_order_release); }

    // From the audio callback: never waits; whatever does not fit is dropped (and counted).
    void push_nonblocking(const float* samples, size_t frames);
    // From the offline renderer: waits for room. Returns false once writing has failed.
    bool push_waiting(const float* samples, size_t frames);

    // Writes everything queued, closes the file and ends the thread. Repeatable.
    void close();

    // A write has failed: the file is closed at what was written, and error() says why.
    bool failed() const { return failed_.load(std::memory_order_acquire); }
    std::string error() const;

    const std::string& path() const { return path_; }
    uint64_t frames_written() const { return frames_written_.load(std::memory_order_relaxed); }
    uint64_t frames_dropped() const { return frames_dropped_.load(std::memory_order_relaxed); }

    // Called (on the writer thread) once when a write fails or the file is full, e.g. to end
    // the run.
    void set_failure_hook(void (*hook)(void)) {
        failure_hook_.store(hook, std::memory_order_release);
    }

private:
    // An empty ring of `queue_frames` and the thread that writes it out.
    void start_writer_thread(size_t queue_frames);
    void run();
    size_t queued() const;
    size_t half_ring() const { return std::max<size_t>(ring_frames_ / 2, 1); }
    uint8_t* ring_at(size_t frame) {
        return reinterpret_cast<uint8_t*>(ring_.data()) + frame * frame_bytes_;
    }
    // Puts `count` samples into the ring from `position` on, as its words or as they are.
    void put_into_ring(uint64_t position, const float* samples, size_t count);
    // Waits until the ring has room for some of the next `frames` (half the ring, or all of
    // them if fewer); returns how many fit, 0 once the recording takes no more.
    size_t wait_for_room(size_t frames);
    // The push has made `before` waiting frames into `before + pushed`.
    void wake_writer_at_half(size_t before, size_t pushed);
    bool write_out(size_t at, size_t frames);
    void update_header();
    // On the writer thread: the header updated once half a second of wall time has passed.
    void keep_header_current();
    void fail(const std::string& reason);
    void note_full();
    void fail_by_errno(int error_number);
    // How the encoder's writes wait on a full pipe: until give_up_.
    WriteWait writes_wait();
    // "cannot write PATH: why" for the encoder that did not open, which goes.
    std::string opening_failure(const std::string& path);
    // Frames the recording may still take: up to its type's limit and the run's stop.
    uint64_t frames_left() const;
    size_t take_within_limit(size_t frames);
    // The frames queued that may still be written: those before the end_after() frame.
    size_t writable() const;

    std::string path_;
    RecordingTags tags_;
    std::unique_ptr<RecordingEncoder> encoder_;  // while open
    int stream_fd_ = -1;
    StreamType stream_type_ = StreamType::Wave;
    std::atomic<bool> reader_gone_{false};
    // The queue: ring_frames_ frames, each as the file's words (frame_bytes_ each) where
    // words_ says the file holds plain words, or else as the float samples; a push encodes
    // the samples into it where they are words.
    std::vector<float> ring_;
    size_t ring_frames_ = 0;
    SampleWords words_ = {0, false};
    size_t frame_bytes_ = sizeof(float);
    bool ring_holds_floats_ = true;
    size_t chunk_frames_ = 1;        // what one write takes, at most
    std::atomic<uint64_t> head_{0};  // frames pushed, ever
    std::atomic<uint64_t> tail_{0};  // frames taken by the writer, ever
    std::mutex wake_lock_;
    std::condition_variable wake_writer_, wake_producer_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> producer_waits_{false};  // for room, until half the ring is free
    std::atomic<bool> failed_{false};
    std::atomic<bool> writer_done_{false};  // its thread has returned
    std::atomic<bool> give_up_{false};      // a write waiting on a full pipe is given up
    std::atomic<uint64_t> frames_written_{0};
    std::atomic<uint64_t> frames_dropped_{0};
    uint64_t frame_limit_ = UINT64_MAX;  // frames the recording may take
    uint64_t largest_frames_;
    bool limited_by_type_ = false;  // frame_limit_ is what the file's type holds
    std::atomic<bool> full_{false};
    uint64_t frames_taken_ = 0;                    // frames handed in so far (by the one producer)
    std::atomic<uint64_t> end_after_{UINT64_MAX};  // frames handed in that the run kept
    mutable std::mutex error_lock_;
    std::string error_;
    std::atomic<void (*)(void)> failure_hook_{nullptr};
    std::chrono::steady_clock::time_point last_header_;  // the writer thread's
    uint64_t frames_at_header_ = 0;
    std::thread thread_;
};

#endif
