/*
 * Answers, before any sound is rendered, whether a recording can be written to its target, and
 * words the refusal when it cannot. A rate is judged by starting a real encoder on an in-memory
 * sink, and the same test run over a table of rates lists those a refusal offers. Lengths and
 * sizes rest on the bytes one mono frame takes, which come from the libsndfile format word; a
 * result of 0 means that the size cannot be foretold. The checks keep no state between calls, so
 * each can be asked alone and looks at the file system afresh.
 */
#include "recording/recording_target.h"

#include <ctype.h>
#include <math.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <sndfile.h>

#include "base/path_extension.h"
#include "base/refuse.h"
#include "base/writable_file.h"
#include "recording/recording_writer.h"

namespace {

// The rates named when a type refuses the one asked for.
const uint32_t COMMON_RATES[] = {8000,  11025, 12000, 16000, 22050,  24000, 32000,
                                 44100, 48000, 88200, 96000, 176400, 192000};

// A file in memory that takes every byte and keeps none: an encoder can start on it.
struct NullSink {
    sf_count_t position = 0;
    sf_count_t length = 0;
};

sf_count_t sink_length(void* sink) { return static_cast<NullSink*>(sink)->length; }
sf_count_t sink_seek(sf_count_t offset, int whence, void* sink) {
    NullSink& s = *static_cast<NullSink*>(sink);
    s.position = whence == SEEK_SET   ? offset
                 : whence == SEEK_CUR ? s.position + offset
                                      : s.length + offset;
    return s.position;
}
sf_count_t sink_read(void*, sf_count_t, void*) { return 0; }
// Claims the full count, as a short one would read as a failed write. The length grows only when
// the position passes it, so an encoder that seeks back to rewrite its header leaves it as it was.
sf_count_t sink_write(const void*, sf_count_t count, void* sink) {
    NullSink& s = *static_cast<NullSink*>(sink);
    s.position += count;
    if (s.position > s.length) s.length = s.position;
    return count;
}
sf_count_t sink_tell(void* sink) { return static_cast<NullSink*>(sink)->position; }

// "8000, 12000 or 48000"
std::string rates_allowed(int format) {
    // The newest accepted rate waits in `last` until another follows, so that the final one can be
    // joined with "or": 8000, 12000 and 48000 leave "8000, 12000" in `list` and 48000 in `last`.
    // With a single rate `list` stays empty, and with none the result is empty.
    std::string list, last;
    for (uint32_t rate : COMMON_RATES) {
        if (!format_takes_rate(format, rate)) continue;
        if (!last.empty()) list += (list.empty() ? "" : ", ") + last;
        last = std::to_string(rate);
    }
    return list.empty() ? last : list + " or " + last;
}

// 980 kB, 74.2 GB (74.213 GB with `decimals` 3)
std::string size_text(double bytes, int decimals = 1) {
    const char* const UNITS[] = {"bytes", "kB", "MB", "GB", "TB", "PB", "EB"};
    size_t unit = 0;
    // Units are decimal, and the last one is kept however large the number: 4293918719 bytes is
    // divided three times and reads "4.3 GB".
    while (bytes >= 1000 && unit + 1 < sizeof UNITS / sizeof *UNITS) {
        bytes /= 1000;
        ++unit;
    }
    char text[32];
    snprintf(text, sizeof text, "%.*f %s", unit == 0 ? 0 : decimals, bytes, UNITS[unit]);
    return text;
}

// The bytes a frame takes in `path`'s file at `bits`, or 0 where its codec compresses them.
int uncompressed_frame_bytes(const std::string& path, int bits) {
    int format = recording_format_for(path, bits);
    // FLAC's format word carries a PCM depth too, so it has to be ruled out before the depth is
    // read as a size. An unknown type or a refused depth gives format 0, which falls through to 0
    // below.
    if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC) return 0;
    int encoding = format & SF_FORMAT_SUBMASK;
    return encoding == SF_FORMAT_PCM_16   ? 2
           : encoding == SF_FORMAT_PCM_24 ? 3
           : encoding == SF_FORMAT_FLOAT  ? 4
                                          : 0;
}

// "4.3 GB", or "68719476735 samples" where the size follows from no depth.
std::string amount_text(const std::string& path, int bits, uint64_t frames, int decimals) {
    int frame_bytes = uncompressed_frame_bytes(path, bits);
    if (frame_bytes != 0) return size_text((double)frames * frame_bytes, decimals);
    return std::to_string(frames) + " samples";
}

const char* const UNBOUNDED_TYPES = "use .wav (RF64), .caf or .w64";

}  // namespace

namespace {

// The bound, its size given to `decimals` places.
std::string bound_text(const std::string& path, uint32_t sample_rate, int bits, int decimals) {
    uint64_t limit = recording_frame_limit(path, bits);
    char seconds[32];
    // Rounded down, so that the text never promises more than fits: 2146959359 frames at 44100 are
    // 48683.886 s, given as 48683.8 where plain rounding would say 48683.9.
    snprintf(seconds, sizeof seconds, "%.1f", floor((double)limit / sample_rate * 10) / 10);
    std::string depth = uncompressed_frame_bytes(path, bits) != 0
                            ? " --bits=" + std::to_string(bits == 0 ? DEFAULT_RECORDING_BITS : bits)
                            : "";
    return "a " + extension_of(path) + " file holds at most " +
           amount_text(path, bits, limit, decimals) + " (" + seconds + " s at --rate=" +
           std::to_string(sample_rate) + depth + ")";
}

}  // namespace

std::string recording_bound_text(const std::string& path, uint32_t sample_rate, int bits) {
    return bound_text(path, sample_rate, bits, 1);
}

std::string recording_bound_remedy(void) { return UNBOUNDED_TYPES; }

bool recording_within_type(const std::string& path, uint32_t sample_rate, int bits,
                           uint64_t frames, std::string& error) {
    // Exactly the limit still fits. Types without a bound have UINT64_MAX as their limit and
    // always leave here.
    if (frames <= recording_frame_limit(path, bits)) return true;
    struct stat target;
    if (stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode)) return true;  // a stream
    // As many places as it takes to tell the two sizes apart.
    uint64_t limit = recording_frame_limit(path, bits);
    int decimals = 1;
    // One 16-bit frame over AIFF's limit is 4293918720 bytes against 4293918718, which differ only
    // at nine places of a GB. Sample counts ignore `decimals` but already differ, so they end the
    // loop at once.
    while (decimals < 9 &&
           amount_text(path, bits, frames, decimals) == amount_text(path, bits, limit, decimals))
        ++decimals;
    return refuse(error, "cannot write " + path + ": the render needs " +
                             amount_text(path, bits, frames, decimals) + " and " +
                             bound_text(path, sample_rate, bits, decimals) + ": " +
                             UNBOUNDED_TYPES);
}

bool format_takes_rate(int format, uint32_t sample_rate) {
    SF_INFO info = {};
    info.samplerate = (int)sample_rate;
    info.channels = 1;
    info.format = format;
    if (!sf_format_check(&info)) return false;
    // The callbacks are matched by position: length, seek, read, write, tell.
    SF_VIRTUAL_IO io = {sink_length, sink_seek, sink_read, sink_write, sink_tell};
    NullSink sink;
    SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &sink);
    if (file == nullptr) return false;
    // Closing may still write to the sink, so it must happen while `sink` is in scope.
    sf_close(file);
    return true;
}

bool check_recording_target(const std::string& path, uint32_t sample_rate, std::string& error,
                            StreamType stream_type) {
    if (path == "-") {
        // Raw samples take any rate a WAV file does.
        int format = recording_format_for(stream_stand_in(stream_type));
        if (!format_takes_rate(format, sample_rate))
            return refuse(error, std::string("--type=") + stream_type_name(stream_type) +
                                     " needs --rate=" + rates_allowed(format));
        if (isatty(STDOUT_FILENO))
            return refuse(error,
                          "--output=- would write the sound onto the terminal: pipe it into "
                          "a program or redirect it to a file");
        return true;
    }
    int format = recording_format_for(path);
    if (format == 0) {
        return refuse(error, "cannot write " + path +
                                 ": unknown file type (use .wav, .flac, .ogg, .opus, .aiff, .au, "
                                 ".caf or .w64)");
    }
    if (!format_takes_rate(format, sample_rate)) {
        return refuse(error, extension_of(path) + " needs --rate=" + rates_allowed(format));
    }
    struct stat target;
    // A path that does not exist yet fails the stat and goes on as an ordinary file. An existing
    // FIFO needs a type that can be streamed, which is a narrower set than the known extensions.
    if (stat(path.c_str(), &target) == 0 && S_ISFIFO(target.st_mode)) {
        std::string type = lower_extension_of(path);
        StreamType streamed;
        if (!stream_type_of_extension(type, streamed))
            return refuse(error, "cannot write " + path + ": " + pipe_type_refusal(type));
    }
    return file_can_be_written(path, error);
}

bool recording_fits(const std::string& path, uint32_t sample_rate, int bits, double seconds,
                    std::string& error) {
    int bytes_per_frame = uncompressed_frame_bytes(path, bits);
    if (bytes_per_frame == 0) return true;
    struct stat target;
    double replaced = 0;
    if (stat(path.c_str(), &target) == 0) {
        if (!S_ISREG(target.st_mode)) return true;
        // st_blocks counts 512-byte units whatever the file system's block size, and gives what
        // the old file really occupies, so a sparse file is not credited with its full length.
        replaced = (double)target.st_blocks * 512;
    }
    size_t slash = path.rfind('/');
    // "take.wav" gives ".", "/take.wav" gives "/" and "out/take.wav" gives "out"; without the
    // middle case a file in the root would yield an empty folder name.
    std::string folder = slash == std::string::npos ? "."
                         : slash == 0               ? "/"
                                                    : path.substr(0, slash);
    struct statvfs place;
    if (statvfs(folder.c_str(), &place) != 0) return true;  // the folder's own check says why
    // f_bavail is what an unprivileged process may use, counted in f_frsize units. Doubles keep
    // the product from overflowing.
    double room = (double)place.f_bavail * (double)place.f_frsize + replaced;
    // Samples only, without header or tags: 3600 s at 48000 and 24 bits is 518400000 bytes, shown
    // as "518.4 MB".
    double needed = seconds * sample_rate * bytes_per_frame;
    if (needed <= room) return true;
    return refuse(error, "cannot write " + path + ": the render needs " + size_text(needed) +
                             " and its file system has " + size_text(room) + " free");
}
