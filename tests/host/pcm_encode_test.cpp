#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "recording/pcm_encode.h"

namespace {

// The encoding one sample at a time, as the files were written before the block form: the
// blocks must give these bytes exactly.
int32_t reference_step(float sample, int bits) {
    const float full = float(int32_t(1) << (bits - 1));
    float scaled = rintf(sample * full);
    if (scaled > full - 1) scaled = full - 1;
    if (scaled < -full) scaled = -full;
    return scaled == scaled ? int32_t(scaled) : 0;
}

std::vector<uint8_t> reference_bytes(const std::vector<float>& samples, int bits, bool big) {
    const int size = bits / 8;
    std::vector<uint8_t> out;
    for (float sample : samples) {
        uint32_t word;
        if (bits == 32) {
            memcpy(&word, &sample, 4);
        } else {
            word = uint32_t(reference_step(sample, bits));
        }
        for (int k = 0; k < size; ++k) out.push_back(uint8_t(word >> 8 * (big ? size - 1 - k : k)));
    }
    return out;
}

// Every sample a recording can be handed and then some: full scale and just inside and beyond
// it, every tie between two steps at both depths, the smallest and largest floats, infinities
// and NaN, and random samples in and beyond [-1, 1].
std::vector<float> samples_that_matter() {
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> samples = {0.0f,
                                  -0.0f,
                                  1.0f,
                                  -1.0f,
                                  std::nextafter(1.0f, 0.0f),
                                  std::nextafter(1.0f, 2.0f),
                                  std::nextafter(-1.0f, 0.0f),
                                  std::nextafter(-1.0f, -2.0f),
                                  1e30f,
                                  -1e30f,
                                  std::numeric_limits<float>::max(),
                                  std::numeric_limits<float>::denorm_min(),
                                  -std::numeric_limits<float>::min(),
                                  inf,
                                  -inf,
                                  std::numeric_limits<float>::quiet_NaN()};
    for (int k = -32770; k <= 32770; ++k) samples.push_back((k + 0.5f) / 32768.0f);
    for (int k = -8388610; k <= 8388610; k += 997) samples.push_back(float((k + 0.5) / 8388608.0));
    std::mt19937 random(26);
    std::uniform_real_distribution<float> within(-1.2f, 1.2f);
    for (int i = 0; i < 100000; ++i) samples.push_back(within(random));
    return samples;
}

struct Depth {
    int bits;
    bool big_endian;
};

class PcmEncode : public ::testing::TestWithParam<Depth> {};

TEST_P(PcmEncode, BlocksGiveTheBytesOfTheSampleBySampleEncoding) {
    const Depth depth = GetParam();
    const std::vector<float> samples = samples_that_matter();
    const std::vector<uint8_t> expected = reference_bytes(samples, depth.bits, depth.big_endian);
    std::vector<uint8_t> got(expected.size(), 0xAA);
    encode_pcm(samples.data(), samples.size(), depth.bits, depth.big_endian, got.data());
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i], expected[i]) << "byte " << i << " of sample " << samples[i / (depth.bits / 8)];
    }
}

TEST_P(PcmEncode, EveryBlockLengthEndsAtItsLastSample) {
    // Every length up to a few times the widest vector (sixteen samples, two or four of them a
    // round), and some around larger blocks: the tail is encoded like the body, and not a byte
    // past the end is touched. The samples that matter most (NaN, infinities, full scale and
    // beyond, ties) come round every 19 samples among a sine beyond full scale, so each meets
    // every lane of a vector and every place in a tail.
    const Depth depth = GetParam();
    const size_t size = size_t(depth.bits / 8);
    const float inf = std::numeric_limits<float>::infinity();
    const float special[] = {std::numeric_limits<float>::quiet_NaN(),
                             -std::numeric_limits<float>::quiet_NaN(),
                             inf,
                             -inf,
                             1.0f,
                             -1.0f,
                             std::nextafter(1.0f, 0.0f),
                             1.5f,
                             -1.5f,
                             0.5f / 32768.0f,
                             -1.5f / 32768.0f,
                             32766.5f / 32768.0f,
                             0.5f / 8388608.0f,
                             -8388606.5f / 8388608.0f,
                             -0.0f};
    std::vector<float> samples;
    for (int i = 0; i < 600; ++i)
        samples.push_back(i % 19 < 15 ? special[i % 19] : std::sin(i * 0.37f) * 1.05f);
    std::vector<size_t> counts = {255, 256, 257, 513};
    for (size_t count = 0; count <= 130; ++count) counts.push_back(count);
    for (size_t count : counts) {
        std::vector<float> part(samples.begin(), samples.begin() + long(count));
        std::vector<uint8_t> expected = reference_bytes(part, depth.bits, depth.big_endian);
        expected.resize(expected.size() + 8, 0xAA);
        std::vector<uint8_t> got(count * size + 8, 0xAA);
        encode_pcm(part.data(), count, depth.bits, depth.big_endian, got.data());
        EXPECT_EQ(got, expected) << count << " samples";
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, PcmEncode,
                         ::testing::Values(Depth{16, false}, Depth{16, true}, Depth{24, false},
                                           Depth{24, true}, Depth{32, false}, Depth{32, true}),
                         [](const ::testing::TestParamInfo<Depth>& info) {
                             return std::to_string(info.param.bits) +
                                    (info.param.big_endian ? "BitBigEndian" : "BitLittleEndian");
                         });

TEST(PcmWords, AreTheStepsOfTheBytes) {
    // The words FLAC is given are the same steps the WAV and AU bytes hold.
    const std::vector<float> samples = samples_that_matter();
    for (int bits : {16, 24}) {
        std::vector<int32_t> words(samples.size());
        to_pcm(samples.data(), samples.size(), bits, words.data());
        for (size_t i = 0; i < samples.size(); ++i)
            ASSERT_EQ(words[i], reference_step(samples[i], bits)) << bits << " bits, " << samples[i];
    }
}

}  // namespace
