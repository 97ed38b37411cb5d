#include "recording/recording_cues.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sndfile.h>

#include "base/unique_fd.h"
#include "base/writable_file.h"
#include "base/write_all.h"

namespace {

const uint64_t RIFF_LIMIT = 0xFFFFFFFFull;
const size_t MAX_AIFF_MARKERS = 65535;
const size_t MAX_PSTRING = 255;

void put_le32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += (char)(v >> (8 * i));
}
void put_be32(std::string& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out += (char)(v >> (8 * i));
}
void put_be16(std::string& out, uint16_t v) {
    out += (char)(v >> 8);
    out += (char)v;
}
uint32_t get_le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24);
}
uint32_t get_be32(const unsigned char* p) {
    return ((uint32_t)p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// The "cue " chunk and a LIST chunk of "labl" texts, one per cue, named 1, 2, ...
std::string wav_chunks(const std::vector<CuePoint>& cues) {
    std::string cue = "cue ";
    put_le32(cue, (uint32_t)(4 + 24 * cues.size()));
    put_le32(cue, (uint32_t)cues.size());
    for (size_t i = 0; i < cues.size(); ++i) {
        put_le32(cue, (uint32_t)(i + 1));
        put_le32(cue, (uint32_t)cues[i].frame);  // position in the play order
        cue += "data";
        put_le32(cue, 0);  // chunk start
        put_le32(cue, 0);  // block start
        put_le32(cue, (uint32_t)cues[i].frame);
    }
    std::string labels = "adtl";
    for (size_t i = 0; i < cues.size(); ++i) {
        std::string text = cues[i].label + '\0';
        labels += "labl";
        put_le32(labels, (uint32_t)(4 + text.size()));
        put_le32(labels, (uint32_t)(i + 1));
        labels += text;
        if (text.size() % 2) labels += '\0';
    }
    std::string list = "LIST";
    put_le32(list, (uint32_t)labels.size());
    return cue + list + labels;
}

std::string aiff_chunk(const std::vector<CuePoint>& cues) {
    size_t count = cues.size() < MAX_AIFF_MARKERS ? cues.size() : MAX_AIFF_MARKERS;
    std::string markers;
    put_be16(markers, (uint16_t)count);
    for (size_t i = 0; i < count; ++i) {
        put_be16(markers, (uint16_t)(i + 1));
        put_be32(markers, (uint32_t)cues[i].frame);
        std::string name = cues[i].label.substr(0, MAX_PSTRING);
        markers += (char)name.size();
        markers += name;
        if ((name.size() + 1) % 2) markers += '\0';
    }
    std::string chunk = "MARK";
    put_be32(chunk, (uint32_t)markers.size());
    return chunk + markers;
}

}  // namespace

bool add_cue_points(const std::string& path, const std::vector<CuePoint>& cues,
                    std::string& error) {
    if (cues.empty()) return true;
    auto fail = [&](const std::string& reason) {
        error = "cannot add cue points to " + path + ": " + reason;
        return false;
    };
    // Only a plain file holds chunks: a FIFO or a device the sound was streamed to is not
    // opened again (nor waited on).
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return true;
    UniqueFd file(open_checked_file(path, O_RDWR | O_NONBLOCK));
    if (!file.is_open()) return fail(strerror(errno));
    int fd = file.get();
    unsigned char head[12];
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
              pread(fd, head, sizeof head, 0) == (ssize_t)sizeof head;
    if (!ok) return true;  // not a file that holds chunks (a pipe, a stream): nothing to add to
    uint64_t size = (uint64_t)info.st_size;
    bool riff = memcmp(head, "RIFF", 4) == 0 && memcmp(head + 8, "WAVE", 4) == 0;
    bool aiff = memcmp(head, "FORM", 4) == 0 &&
                (memcmp(head + 8, "AIFF", 4) == 0 || memcmp(head + 8, "AIFC", 4) == 0);
    if (memcmp(head, "RF64", 4) == 0) {
        fail("a WAV file over 4 GiB (RF64) is left without them");
        return true;  // no fault of the file's: said, but the recording is whole
    }
    if (!riff && !aiff) return true;
    // The container's own size must be the file's: anything else is not ours to extend.
    uint64_t declared = (riff ? get_le32(head + 4) : get_be32(head + 4)) + 8ull;
    if (declared != size) return fail("its size does not match its header");
    // A change heard after the last sample (the stop, whose step the file ends before) is
    // marked at the file's end.
    SF_INFO sound = {};
    SNDFILE* reader = sf_open(path.c_str(), SFM_READ, &sound);
    if (reader == nullptr) return fail(sf_strerror(nullptr));
    sf_close(reader);
    std::vector<CuePoint> within = cues;
    for (CuePoint& cue : within) {
        if (cue.frame > (uint64_t)sound.frames) cue.frame = (uint64_t)sound.frames;
    }
    std::string chunks = riff ? wav_chunks(within) : aiff_chunk(within);
    uint64_t at = size % 2 ? size + 1 : size;
    if (at + chunks.size() - 8 > RIFF_LIMIT) {
        fail("the file would grow past 4 GiB");
        return true;  // as for RF64: said, and the recording is whole without them
    }
    if (at > size) chunks.insert(chunks.begin(), '\0');
    std::string new_size;
    uint32_t body = (uint32_t)(size + chunks.size() - 8);
    if (riff)
        put_le32(new_size, body);
    else
        put_be32(new_size, body);
    // No fsync: the samples before the chunks are not forced out either, and forcing out a long
    // recording's pages held up the end of a stopped render by seconds.
    ok = write_all(fd, chunks.data(), chunks.size(), (off_t)size) &&
         write_all(fd, new_size.data(), 4, 4);
    int saved = errno;
    if (!ok) {
        // Back to the file as it was: its old size and length.
        if (ftruncate(fd, (off_t)size) == 0) {
            std::string old;
            if (riff)
                put_le32(old, (uint32_t)(declared - 8));
            else
                put_be32(old, (uint32_t)(declared - 8));
            write_all(fd, old.data(), 4, 4);
        }
    }
    return ok ? true : fail(strerror(saved));
}
