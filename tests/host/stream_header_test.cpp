// A recording streamed into a pipe: the header says the length is unknown, as streaming tools
// write it, and nothing is ever written back over it.
#include <stdint.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recording/wave_au_file.h"

namespace {

// What `container` at `bits` streams for `frames` samples of silence, read from the pipe.
std::vector<uint8_t> streamed(WaveAuFile::Container container, int bits, size_t frames) {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    WaveAuFile file;
    EXPECT_TRUE(file.open_stream(ends[1], container, bits, 48000));
    std::vector<float> silence(frames, 0.0f);
    EXPECT_TRUE(file.write(silence.data(), silence.size()));
    EXPECT_TRUE(file.close());
    std::vector<uint8_t> bytes(1 << 16);
    ssize_t got = read(ends[0], bytes.data(), bytes.size());
    close(ends[0]);
    bytes.resize(got > 0 ? (size_t)got : 0);
    return bytes;
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | (uint32_t)b[at + 3] << 24;
}

TEST(StreamHeader, WavSizesAreUnknown) {
    std::vector<uint8_t> bytes = streamed(WaveAuFile::Wave, 16, 100);
    ASSERT_GT(bytes.size(), 44u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(le32(bytes, 4), 0xFFFFFFFFu);
    std::string text(bytes.begin(), bytes.end());
    size_t data = text.find("data");
    ASSERT_NE(data, std::string::npos);
    EXPECT_EQ(le32(bytes, data + 4), 0xFFFFFFFFu);
    EXPECT_EQ(bytes.size(), data + 8 + 200);  // the samples follow, and nothing after them
}

TEST(StreamHeader, AuSizeIsUnknown) {
    std::vector<uint8_t> bytes = streamed(WaveAuFile::Au, 24, 10);
    ASSERT_EQ(bytes.size(), 28u + 30u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), ".snd");
    EXPECT_EQ(bytes[8] & bytes[9] & bytes[10] & bytes[11], 0xFF);
}

TEST(StreamHeader, RawIsTheSamplesAlone) {
    EXPECT_EQ(streamed(WaveAuFile::Raw, 32, 25).size(), 100u);
}

}  // namespace
