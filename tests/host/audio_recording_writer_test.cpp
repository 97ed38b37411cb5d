// The recording writer on its own: formats by extension, what is written reads back exactly,
// the header kept up to date while the file is open, and the two ways of handing samples in.
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "recording/recording_writer.h"
#include "recording/wave_au_file.h"

namespace {

// A temporary folder that lives as long as the object. The tests declare it before their writer or
// file object, so it is destroyed after them and the folder goes only once they are gone.
class Scratch {
public:
    Scratch() {
        // mkdtemp() fills in the X's in place, so the pattern has to be a writable array and not a
        // string literal. The pointer it returns is into this array, and folder_ keeps its own
        // copy.
        char pattern[] = "/tmp/wavor-writer-XXXXXX";
        folder_ = mkdtemp(pattern);
    }
    ~Scratch() { std::filesystem::remove_all(folder_); }
    std::string path(const std::string& name) const { return folder_ + "/" + name; }

private:
    std::string folder_;
};

struct ReadBack {
    // sf_open() in read mode wants the format field zero on entry, which the braces ensure.
    SF_INFO info{};
    std::vector<float> samples;
};

// Reads a whole file through libsndfile, independently of the writer under test. A file that
// cannot be opened gives no samples, so a later comparison of sizes or samples fails instead of
// the helper itself.
ReadBack read_back(const std::string& path) {
    ReadBack result;
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &result.info);
    if (file == nullptr) return result;
    result.samples.resize((size_t)result.info.frames);
    // The second resize cuts the vector to the frames really read, so a file holding less than it
    // declares shows up as too few samples and not as trailing zeros.
    result.samples.resize((size_t)sf_readf_float(file, result.samples.data(), result.info.frames));
    sf_close(file);
    return result;
}

// A ramp that is different at every sample and exactly representable in 16 bits.
std::vector<float> ramp(size_t frames) {
    std::vector<float> samples(frames);
    // The values run from -500/1024 to 499/1024 and start again every 1000 samples. Sample 0 is
    // -500/1024, which is -16000/32768 and so a whole 16-bit step. The cast to int comes before
    // the subtraction because an unsigned i % 1000 - 500 would wrap around.
    for (size_t i = 0; i < frames; ++i) samples[i] = (float)((int)(i % 1000) - 500) / 1024.0f;
    return samples;
}

struct ExtensionCase {
    const char* path;
    int bits;    // 0: not asked
    int format;  // 0: refused
};

class RecordingFormat : public testing::TestWithParam<ExtensionCase> {};

TEST_P(RecordingFormat, FollowsTheExtensionAndTheDepth) {
    const ExtensionCase c = GetParam();
    EXPECT_EQ(recording_format_for(c.path, c.bits), c.format);
    // A known extension that cannot hold the depth says why; any other answer is open()'s.
    bool known = recording_format_for(c.path, 0) != 0;
    // The refusal is empty exactly when a format was found or the extension is unknown even with
    // no depth asked. So a.flac at 32 bits must give a reason, while a.mp3 at 24 bits must not.
    EXPECT_EQ(recording_depth_refusal(c.path, c.bits).empty(), c.format != 0 || !known);
}

// Besides the depths, the paths pin how the extension is found: its case does not matter, only the
// part after the last dot counts (a.tar.au is AU), and a dot in a folder's name is no extension
// (dir.wav/file is refused).
INSTANTIATE_TEST_SUITE_P(
    Extensions, RecordingFormat,
    testing::Values(ExtensionCase{"a.wav", 0, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                    ExtensionCase{"dir/A.WAV", 24, SF_FORMAT_WAV | SF_FORMAT_PCM_24},
                    ExtensionCase{"a.wav", 32, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
                    ExtensionCase{"a.flac", 0, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
                    ExtensionCase{"a.flac", 24, SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
                    ExtensionCase{"a.flac", 32, 0},
                    ExtensionCase{"a.ogg", 0, SF_FORMAT_OGG | SF_FORMAT_VORBIS},
                    ExtensionCase{"a.ogg", 16, 0}, ExtensionCase{"a.opus", 32, 0},
                    ExtensionCase{"a.aiff", 0, SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
                    ExtensionCase{"a.aif", 32, SF_FORMAT_AIFF | SF_FORMAT_FLOAT},
                    ExtensionCase{"a.caf", 24, SF_FORMAT_CAF | SF_FORMAT_PCM_24},
                    ExtensionCase{"a.tar.au", 0, SF_FORMAT_AU | SF_FORMAT_PCM_16},
                    ExtensionCase{"a.mp3", 0, 0}, ExtensionCase{"a.mp3", 24, 0},
                    ExtensionCase{"wav", 0, 0}, ExtensionCase{"a.", 0, 0},
                    ExtensionCase{"dir.wav/file", 0, 0}));

struct RoundTripCase {
    const char* name;
    const char* extension;
    int bits;
    int format;  // read back
    bool exact;  // lossless: every sample back as written
};

class RecordingRoundTrip : public testing::TestWithParam<RoundTripCase> {};

// Sends 30000 samples through the queue and the writer, then checks the finished file with
// libsndfile. The inner block ends the writer's life before the file is read.
TEST_P(RecordingRoundTrip, ReadsBackWithItsLengthRateAndSamples) {
    const RoundTripCase c = GetParam();
    Scratch scratch;
    std::string path = scratch.path(std::string("x.") + c.extension);
    std::vector<float> samples = ramp(30000);
    {
        RecordingWriter writer;
        std::string error;
        // A queue smaller than what is pushed: the producer waits for the writer.
        ASSERT_TRUE(writer.open(path, 44100, error, 4096, c.bits)) << error;
        // 30000 is a multiple of 1000, so the last block ends exactly at the end of the samples.
        for (size_t at = 0; at < samples.size(); at += 1000) {
            ASSERT_TRUE(writer.push_waiting(samples.data() + at, 1000));
        }
        // Up to 4096 frames may still be queued after the last push, so the count of written
        // frames can be compared with the total only after close().
        writer.close();
        EXPECT_EQ(writer.frames_written(), samples.size());
        EXPECT_FALSE(writer.failed());
    }
    ReadBack back = read_back(path);
    // The mask keeps the container and the sample encoding and drops the byte-order bits, which
    // the table does not list.
    EXPECT_EQ(back.info.format & (SF_FORMAT_TYPEMASK | SF_FORMAT_SUBMASK), c.format);
    EXPECT_EQ(back.info.samplerate, 44100);
    EXPECT_EQ(back.info.channels, 1);
    ASSERT_EQ(back.samples.size(), samples.size());
    // Vorbis is lossy, so for it only the format, rate, channel count and length are checked.
    if (c.exact) {
        EXPECT_TRUE(back.samples == samples);
    }
}

// The last argument turns each case's name into the test's suffix, so names must be unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Formats, RecordingRoundTrip,
    testing::Values(RoundTripCase{"Wav16", "wav", 0, SF_FORMAT_WAV | SF_FORMAT_PCM_16, true},
                    RoundTripCase{"Wav24", "wav", 24, SF_FORMAT_WAV | SF_FORMAT_PCM_24, true},
                    RoundTripCase{"WavFloat", "wav", 32, SF_FORMAT_WAV | SF_FORMAT_FLOAT, true},
                    RoundTripCase{"Au16", "au", 16, SF_FORMAT_AU | SF_FORMAT_PCM_16, true},
                    RoundTripCase{"Au24", "au", 24, SF_FORMAT_AU | SF_FORMAT_PCM_24, true},
                    RoundTripCase{"AuFloat", "au", 32, SF_FORMAT_AU | SF_FORMAT_FLOAT, true},
                    RoundTripCase{"Flac", "flac", 0, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, true},
                    RoundTripCase{"Flac24", "flac", 24, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, true},
                    RoundTripCase{"Aiff", "aiff", 0, SF_FORMAT_AIFF | SF_FORMAT_PCM_16, true},
                    RoundTripCase{"AiffFloat", "aiff", 32, SF_FORMAT_AIFF | SF_FORMAT_FLOAT, true},
                    RoundTripCase{"W64", "w64", 24, SF_FORMAT_W64 | SF_FORMAT_PCM_24, true},
                    RoundTripCase{"Vorbis", "ogg", 0, SF_FORMAT_OGG | SF_FORMAT_VORBIS, false}),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

TEST(WaveAuFile, AWavFilePastItsRiffLimitTurnsIntoRf64InPlace) {
    // With the limit brought down from 4 GiB to a few kilobytes: the same conversion.
    Scratch scratch;
    std::string path = scratch.path("big.wav");
    std::vector<float> samples = ramp(20000);
    WaveAuFile file(10000);
    ASSERT_TRUE(file.open(path, WaveAuFile::Wave, 16, 48000));
    ASSERT_TRUE(file.write(samples.data(), 4000));  // 8080 bytes: still a plain WAV file
    // The file is still open for writing here. The header has to be brought up to date before
    // read_back() can find the 4000 frames declared.
    ASSERT_TRUE(file.update_header());
    EXPECT_FALSE(file.is_rf64());
    EXPECT_EQ(read_back(path).info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // The other 16000 frames bring the samples to 40000 bytes, well past the limit of 10000. No
    // update_header() follows, so the change to RF64 has to be complete once close() returns.
    ASSERT_TRUE(file.write(samples.data() + 4000, samples.size() - 4000));
    ASSERT_TRUE(file.close());
    EXPECT_TRUE(file.is_rf64());
    ReadBack back = read_back(path);
    EXPECT_EQ(back.info.format, SF_FORMAT_RF64 | SF_FORMAT_PCM_16);
    EXPECT_TRUE(back.samples == samples);
}

TEST(WaveAuFile, AWavFileCarriesItsTextsThroughTheTurnIntoRf64) {
    Scratch scratch;
    std::string path = scratch.path("tagged.wav");
    std::vector<float> samples = ramp(20000);
    WaveAuFile file(50000);  // 30000 bytes of samples first, then 60000
    ASSERT_TRUE(file.open(path, WaveAuFile::Wave, 24, 48000,
                          {{"INAM", "wavor 440"}, {"ICMT", ""}, {"ISFT", "wavor 0.1.0"}}));
    // The first pass stays under the limit and the second crosses it. The same texts are looked
    // for after each, so they have to survive the conversion of a file that already carried them.
    for (bool rf64 : {false, true}) {
        // Both passes write the same first 10000 samples. The ramp repeats every 1000, so this
        // half equals the other one and the final comparison with all 20000 samples still holds.
        ASSERT_TRUE(file.write(samples.data(), samples.size() / 2));
        ASSERT_TRUE(file.update_header());
        EXPECT_EQ(file.is_rf64(), rf64);
        SF_INFO info{};
        SNDFILE* in = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_NE(in, nullptr);
        EXPECT_STREQ(sf_get_string(in, SF_STR_TITLE), "wavor 440");
        EXPECT_STREQ(sf_get_string(in, SF_STR_SOFTWARE), "wavor 0.1.0");
        // The comment was given as an empty text, and an empty text must leave no entry in the
        // file rather than an empty one.
        EXPECT_EQ(sf_get_string(in, SF_STR_COMMENT), nullptr);
        sf_close(in);
    }
    ASSERT_TRUE(file.close());
    EXPECT_TRUE(read_back(path).samples == samples);
}

TEST(WaveAuFile, APlainWavFileHasItsFormatFirst) {
    // Where `file` and other quick readers look for it: the format tag at byte 20.
    Scratch scratch;
    std::string path = scratch.path("plain.wav");
    WaveAuFile file;
    ASSERT_TRUE(file.open(path, WaveAuFile::Wave, 16, 48000));
    ASSERT_TRUE(file.close());
    // 80 bytes is the whole header of a file without samples: the data tag starts at byte 72 and
    // its size takes the last four. This is also where the 8080 bytes for 4000 16-bit frames come
    // from.
    std::vector<unsigned char> bytes(80);
    FILE* in = fopen(path.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(fread(bytes.data(), 1, bytes.size(), in), bytes.size());
    fclose(in);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "fmt ");
    EXPECT_EQ(bytes[20], 1);  // PCM
    EXPECT_EQ(std::string(bytes.begin() + 72, bytes.begin() + 76), "data");
}

TEST(RecordingWriter, FileThatCannotBeCreatedIsAClearError) {
    Scratch scratch;
    RecordingWriter writer;
    std::string error;
    std::string path = scratch.path("no/such/folder.wav");
    EXPECT_FALSE(writer.open(path, 48000, error));
    EXPECT_EQ(error, "cannot write " + path + ": No such file or directory");
    EXPECT_FALSE(writer.is_open());
}

// Refused before the FIFO is opened: opening it would wait for a reader of a type that
// cannot be streamed.
TEST(RecordingWriter, FifoOfATypeNoStreamTakesIsRefusedWithoutWaitingForAReader) {
    Scratch scratch;
    std::string path = scratch.path("live.aiff");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    RecordingWriter writer;
    std::string error;
    // The FIFO has no reader, so if open() tried to open it for writing and waited, the test would
    // hang here instead of failing an expectation.
    EXPECT_FALSE(writer.open(path, 48000, error));
    EXPECT_EQ(error,
              "cannot write " + path + ": a pipe takes .wav, .flac, .au, .ogg or .opus, not .aiff");
    EXPECT_FALSE(writer.is_open());
}

TEST(RecordingWriter, RateTheFormatCannotHoldIsRefused) {
    Scratch scratch;
    RecordingWriter writer;
    std::string error;
    // FLAC's rates stop at 655350 Hz.
    EXPECT_FALSE(writer.open(scratch.path("x.flac"), 700000, error));
    EXPECT_NE(error.find("cannot write"), std::string::npos);
}

// The RIFF size in a WAV file's header, and the file's real size.
std::pair<uint64_t, uint64_t> riff_and_file_size(const std::string& path) {
    std::string bytes;
    if (FILE* file = fopen(path.c_str(), "rb")) {
        char buffer[65536];
        size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
        fclose(file);
    }
    // A file that is missing or too short to hold the size field reports a RIFF size of 0, which
    // lets a caller polling a growing file simply try again.
    if (bytes.size() < 8) return {0, bytes.size()};
    // Little-endian, byte by byte. The casts to uint8_t stop bytes above 127 from being
    // sign-extended, and the top byte is widened to uint32_t first because shifting it as an int
    // could overflow.
    uint32_t riff = (uint8_t)bytes[4] | (uint8_t)bytes[5] << 8 | (uint8_t)bytes[6] << 16 |
                    (uint32_t)(uint8_t)bytes[7] << 24;
    // The field leaves out the RIFF tag and itself, 8 bytes in all: a file of 8080 bytes declares
    // 8072.
    return {riff + 8ull, bytes.size()};
}

TEST(RecordingWriter, HeaderIsBroughtUpToDateWhileTheFileIsStillOpen) {
    Scratch scratch;
    std::string path = scratch.path("open.wav");
    RecordingWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open(path, 48000, error)) << error;
    std::vector<float> samples = ramp(48000);
    ASSERT_TRUE(writer.push_waiting(samples.data(), samples.size()));
    // Within a little over a second the header covers what has been written, as a reader of
    // a file whose writer was killed then would find it.
    auto [riff, size] = riff_and_file_size(path);
    // Both conditions are needed, since a header can match the file's size before all the samples
    // are in. The samples alone take 96000 bytes, and 40 tries of 50 ms wait about two seconds.
    for (int tries = 0; tries < 40 && !(size >= 2 * samples.size() && riff == size); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::tie(riff, size) = riff_and_file_size(path);
    }
    EXPECT_GE(size, 2 * samples.size());
    EXPECT_EQ(riff, size);
    // Closed only after the checks, so the sizes seen above cannot be the work of close().
    writer.close();
}

// Ogg has no header to update: the writer's updates while the file is open leave it one
// stream, read back whole.
class OggRecordingKeptOpen : public testing::TestWithParam<const char*> {};

TEST_P(OggRecordingKeptOpen, ReadsBackWholeAfterTheHeaderUpdates) {
    Scratch scratch;
    std::string path = scratch.path(GetParam());
    RecordingWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open(path, 48000, error)) << error;
    std::vector<float> samples = ramp(4800);
    const size_t pushes = 15;  // 1.5 s of sound over as long: the header is due several times
    for (size_t i = 0; i < pushes; ++i) {
        ASSERT_TRUE(writer.push_waiting(samples.data(), samples.size()));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    writer.close();
    ASSERT_FALSE(writer.failed()) << writer.error();
    ReadBack back = read_back(path);
    // Both codecs are lossy, so only the length is compared: 15 pushes of 4800 frames make 72000.
    EXPECT_EQ(back.info.frames, (sf_count_t)(pushes * samples.size()));
}

INSTANTIATE_TEST_SUITE_P(Codecs, OggRecordingKeptOpen, testing::Values("open.ogg", "open.opus"));

TEST(RecordingWriter, CallbackSideNeverWaitsAndCountsWhatItDrops) {
    Scratch scratch;
    RecordingWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open(scratch.path("drop.wav"), 48000, error, 1024)) << error;
    std::vector<float> samples = ramp(300);
    const size_t pushes = 200;
    // 60000 frames are pushed without a pause at a queue of 1024. How many are dropped depends on
    // how fast the writer empties it, so the test fixes only the sum of written and dropped.
    for (size_t i = 0; i < pushes; ++i) writer.push_nonblocking(samples.data(), samples.size());
    writer.close();
    EXPECT_EQ(writer.frames_written() + writer.frames_dropped(), pushes * samples.size());
    EXPECT_EQ(read_back(scratch.path("drop.wav")).samples.size(), writer.frames_written());
}

// The hook is a plain function without arguments, so its count has to be global. It is atomic so
// that calls from another thread are counted properly too.
std::atomic<int> hook_calls{0};
void count_hook_call(void) { hook_calls.fetch_add(1); }

// The bound brought down from gigabytes to a few thousand frames: the same stop.
const uint64_t SMALL_BOUND = 5000;

struct FillCase {
    const char* name;
    bool live;      // handed in from the audio callback's side, which never waits
    size_t frames;  // handed in
};

class RecordingAtItsBound : public testing::TestWithParam<FillCase> {};

TEST_P(RecordingAtItsBound, StopsWholeAtTheLastFrameThatFitsAndSaysSoOnce) {
    const FillCase c = GetParam();
    Scratch scratch;
    std::string path = scratch.path("full.aiff");
    RecordingWriter writer(SMALL_BOUND);
    // The counter is shared by all the cases and has to start from zero in each.
    hook_calls = 0;
    writer.set_failure_hook(count_hook_call);
    std::string error;
    // The queue of 16384 frames is larger than the 12000 of the longest case, so a push that never
    // waits cannot lose frames for want of room, and the expectation of no drops holds whatever
    // the writer's speed.
    ASSERT_TRUE(writer.open(path, 48000, error, 1 << 14)) << error;
    EXPECT_EQ(writer.frame_limit(), SMALL_BOUND);
    std::vector<float> samples = ramp(c.frames);
    for (size_t at = 0; at < samples.size(); at += 1000) {
        size_t frames = std::min<size_t>(1000, samples.size() - at);
        if (c.live) {
            writer.push_nonblocking(samples.data() + at, frames);
        } else {
            // A push past the bound still succeeds: with 12000 frames, the blocks after the fifth
            // are accepted although nothing of them is kept.
            EXPECT_TRUE(writer.push_waiting(samples.data() + at, frames));
        }
    }
    writer.close();
    // Filling the file exactly counts as reaching the bound: 5000 frames make it full and call the
    // hook once, 4999 do neither.
    bool reached = c.frames >= SMALL_BOUND;
    EXPECT_FALSE(writer.failed()) << writer.error();
    EXPECT_EQ(writer.full(), reached);
    EXPECT_EQ(hook_calls.load(), reached ? 1 : 0);
    EXPECT_EQ(writer.frames_dropped(), 0u) << "what lies past the bound is not a loss";
    size_t kept = std::min<size_t>(c.frames, SMALL_BOUND);
    EXPECT_EQ(writer.frames_written(), kept);
    // Cuts the expected samples to what fits, so the file is compared with the first 5000 of 12000
    // and must not hold a partial or later block.
    samples.resize(kept);
    EXPECT_TRUE(read_back(path).samples == samples) << "the file declares and holds what was written";
}

INSTANTIATE_TEST_SUITE_P(
    Pushes, RecordingAtItsBound,
    testing::Values(FillCase{"RenderPastTheBound", false, 12000},
                    FillCase{"RenderToTheBound", false, SMALL_BOUND},
                    FillCase{"RenderShortOfTheBound", false, SMALL_BOUND - 1},
                    FillCase{"LivePastTheBound", true, 12000}),
    [](const testing::TestParamInfo<FillCase>& info) { return std::string(info.param.name); });

}  // namespace
