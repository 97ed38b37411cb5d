// The largest recording each file type can hold and declare: a render past it is refused
// before anything is made, naming both sizes and the types that hold more. (A recording that
// reaches it stops there, whole: audio_recording_writer_test.)
#include <stdint.h>

#include <string>

#include <gtest/gtest.h>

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

}  // namespace
