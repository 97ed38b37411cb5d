// The largest recording each file type can hold and declare: a render past it is refused
// before anything is made, naming both sizes and the types that hold more; a recording that
// reaches it stops there, whole.
#include <stdint.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "recording/recording_target.h"
#include "recording/recording_writer.h"

namespace {

const uint64_t AIFF_SIZES = 0xFFFFFFFF;  // what a 32-bit size field counts
const uint64_t HEADER_ROOM = 1 << 20;
const uint64_t FLAC_SAMPLES = (uint64_t(1) << 36) - 1;
const uint64_t NO_BOUND = UINT64_MAX;

struct BoundCase {
    const char* name;
    const char* path;
    int bits;
    uint64_t largest;  // frames
};

class RecordingTypeBound : public testing::TestWithParam<BoundCase> {};

TEST_P(RecordingTypeBound, HoldsItsLargestAndRefusesOneFrameMore) {
    const BoundCase c = GetParam();
    EXPECT_EQ(recording_frame_limit(c.path, c.bits), c.largest);
    std::string error;
    // A path in a folder that does not exist: only the type's bound is looked at.
    std::string path = std::string("/nonexistent/") + c.path;
    EXPECT_TRUE(recording_within_type(path, 48000, c.bits, c.largest, error)) << error;
    if (c.largest == NO_BOUND) return;
    EXPECT_FALSE(recording_within_type(path, 48000, c.bits, c.largest + 1, error));
    EXPECT_NE(error.find("use .wav (RF64), .caf or .w64"), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Types, RecordingTypeBound,
    testing::Values(BoundCase{"Aiff16", "x.aiff", 0, (AIFF_SIZES - HEADER_ROOM) / 2},
                    BoundCase{"Aif24", "x.AIF", 24, (AIFF_SIZES - HEADER_ROOM) / 3},
                    BoundCase{"Aifc32", "x.aifc", 32, (AIFF_SIZES - HEADER_ROOM) / 4},
                    BoundCase{"Flac", "x.flac", 24, FLAC_SAMPLES},
                    // A WAV turns into RF64 past 4 GiB; AU's size reads "unknown" past it.
                    BoundCase{"WavThatTurnsIntoRf64", "x.wav", 32, NO_BOUND},
                    BoundCase{"Rf64", "x.rf64", 16, NO_BOUND},
                    BoundCase{"Au", "x.au", 32, NO_BOUND},
                    BoundCase{"Caf", "x.caf", 32, NO_BOUND},
                    BoundCase{"W64", "x.w64", 32, NO_BOUND},
                    BoundCase{"Ogg", "x.ogg", 0, NO_BOUND},
                    BoundCase{"Opus", "x.opus", 0, NO_BOUND}),
    [](const testing::TestParamInfo<BoundCase>& info) { return std::string(info.param.name); });

struct RefusalCase {
    const char* path;
    uint32_t rate;
    int bits;
    uint64_t frames;
    const char* message;
};

class RecordingTypeRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(RecordingTypeRefusal, GivesBothSizesAndTheTypesThatHoldMore) {
    const RefusalCase c = GetParam();
    std::string error;
    EXPECT_FALSE(recording_within_type(c.path, c.rate, c.bits, c.frames, error));
    EXPECT_EQ(error, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, RecordingTypeRefusal,
    testing::Values(
        // 5700 s of float at 192 kHz: 4.4 GB, past what AIFF's sizes count.
        RefusalCase{"big.aiff", 192000, 32, 1094400000,
                    "cannot write big.aiff: the render needs 4.4 GB and a .aiff file holds at "
                    "most 4.3 GB (5591.0 s at --rate=192000 --bits=32): use .wav (RF64), .caf "
                    "or .w64"},
        // Sizes that round alike are given to as many places as tell them apart.
        RefusalCase{"x.aifc", 48000, 24, 1440000000,
                    "cannot write x.aifc: the render needs 4.32 GB and a .aifc file holds at "
                    "most 4.29 GB (29818.8 s at --rate=48000 --bits=24): use .wav (RF64), .caf "
                    "or .w64"},
        RefusalCase{"x.flac", 192000, 16, 76800000000,
                    "cannot write x.flac: the render needs 76800000000 samples and a .flac file "
                    "holds at most 68719476735 samples (357913.9 s at --rate=192000): use .wav "
                    "(RF64), .caf or .w64"}));

std::atomic<int> hook_calls{0};
void count_hook_call(void) { hook_calls.fetch_add(1); }

class Scratch {
public:
    Scratch() {
        char pattern[] = "/tmp/wavor-bound-XXXXXX";
        folder_ = mkdtemp(pattern);
    }
    ~Scratch() { std::filesystem::remove_all(folder_); }
    std::string path(const std::string& name) const { return folder_ + "/" + name; }

private:
    std::string folder_;
};

std::vector<float> ramp(size_t frames) {
    std::vector<float> samples(frames);
    for (size_t i = 0; i < frames; ++i) samples[i] = (float)((int)(i % 1000) - 500) / 1024.0f;
    return samples;
}

std::vector<float> read_back(const std::string& path) {
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) return {};
    std::vector<float> samples((size_t)info.frames);
    samples.resize((size_t)sf_readf_float(file, samples.data(), info.frames));
    sf_close(file);
    return samples;
}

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
    hook_calls = 0;
    writer.set_failure_hook(count_hook_call);
    std::string error;
    ASSERT_TRUE(writer.open(path, 48000, error, 1 << 14)) << error;
    EXPECT_EQ(writer.frame_limit(), SMALL_BOUND);
    std::vector<float> samples = ramp(c.frames);
    for (size_t at = 0; at < samples.size(); at += 1000) {
        size_t frames = std::min<size_t>(1000, samples.size() - at);
        if (c.live) {
            writer.push_nonblocking(samples.data() + at, frames);
        } else {
            EXPECT_TRUE(writer.push_waiting(samples.data() + at, frames));
        }
    }
    writer.close();
    bool reached = c.frames >= SMALL_BOUND;
    EXPECT_FALSE(writer.failed()) << writer.error();
    EXPECT_EQ(writer.full(), reached);
    EXPECT_EQ(hook_calls.load(), reached ? 1 : 0);
    EXPECT_EQ(writer.frames_dropped(), 0u) << "what lies past the bound is not a loss";
    size_t kept = std::min<size_t>(c.frames, SMALL_BOUND);
    EXPECT_EQ(writer.frames_written(), kept);
    samples.resize(kept);
    EXPECT_TRUE(read_back(path) == samples) << "the file declares and holds what was written";
}

INSTANTIATE_TEST_SUITE_P(
    Pushes, RecordingAtItsBound,
    testing::Values(FillCase{"RenderPastTheBound", false, 12000},
                    FillCase{"RenderToTheBound", false, SMALL_BOUND},
                    FillCase{"RenderShortOfTheBound", false, SMALL_BOUND - 1},
                    FillCase{"LivePastTheBound", true, 12000}),
    [](const testing::TestParamInfo<FillCase>& info) { return std::string(info.param.name); });

}  // namespace
