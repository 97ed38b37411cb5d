#include "recording/pcm_encode.h"

#include <string.h>

#include <algorithm>
#include <bit>

#include "contract.h"

namespace {

// One sample as a BITS-bit step: scaled by a power of two (exact), clipped to the ends (whole
// numbers, so a clip before the rounding gives the steps a clip after it would), then rounded
// to the nearest whole number, ties to even as rintf rounds, by adding and taking away 1.5
// times the type's 2^mantissa. 16-bit steps are worked in float, 24-bit ones in double, whose
// mantissa holds them. This file is built assuming no NaN or infinity, so that the clip is a
// plain min and max: a NaN is made 0 on its bits first, and an infinity comes out of the min
// and max as the end it lies beyond, as the tests hold.
template <int BITS>
struct StepMath {
    using Type = double;
    static constexpr double ROUNDER = 6755399441055744.0;  // 1.5 * 2^52
};
template <>
struct StepMath<16> {
    using Type = float;
    static constexpr float ROUNDER = 12582912.0f;  // 1.5 * 2^23
};

template <int BITS>
inline int32_t pcm_step(float sample) {
    using T = typename StepMath<BITS>::Type;
    constexpr T FULL = T(int32_t(1) << (BITS - 1));
    constexpr T ROUNDER = StepMath<BITS>::ROUNDER;
    if ((std::bit_cast<int32_t>(sample) & 0x7FFFFFFF) > 0x7F800000) sample = 0.0f;  // NaN
    T scaled = std::max(std::min(T(sample) * FULL, FULL - 1), -FULL);
    return int32_t((scaled + ROUNDER) - ROUNDER);
}

template <int BITS>
void steps(const float* __restrict samples, size_t count, int32_t* __restrict out) {
    for (size_t i = 0; i < count; ++i) out[i] = pcm_step<BITS>(samples[i]);
}

template <bool BIG>
void encode_16(const float* __restrict samples, size_t count, uint8_t* __restrict out) {
    for (size_t i = 0; i < count; ++i) {
        uint16_t word = uint16_t(pcm_step<16>(samples[i]));
        if (BIG != (std::endian::native == std::endian::big)) word = uint16_t(word << 8 | word >> 8);
        memcpy(out + 2 * i, &word, 2);
    }
}

// 24-bit words are rounded in blocks (vectorised) and then laid out three bytes each.
template <bool BIG>
void encode_24(const float* samples, size_t count, uint8_t* out) {
    constexpr size_t BLOCK = 256;
    int32_t words[BLOCK];
    for (size_t done = 0; done < count; done += BLOCK) {
        size_t n = count - done < BLOCK ? count - done : BLOCK;
        steps<24>(samples + done, n, words);
        for (size_t i = 0; i < n; ++i, out += 3) {
            uint32_t word = uint32_t(words[i]);
            out[BIG ? 2 : 0] = uint8_t(word);
            out[1] = uint8_t(word >> 8);
            out[BIG ? 0 : 2] = uint8_t(word >> 16);
        }
    }
}

void encode_float(const float* samples, size_t count, bool big_endian, uint8_t* out) {
    if (big_endian == (std::endian::native == std::endian::big)) {
        // An empty block may come with no buffer at all, which memcpy must not be given.
        if (count > 0) memcpy(out, samples, count * 4);
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        uint32_t word = std::bit_cast<uint32_t>(samples[i]);
        word = (word >> 24) | ((word >> 8) & 0xFF00) | ((word << 8) & 0xFF0000) | (word << 24);
        memcpy(out + 4 * i, &word, 4);
    }
}

}  // namespace

void to_pcm(const float* samples, size_t count, int bits, int32_t* out) {
    CONTRACT(bits == 16 || bits == 24, "integer PCM is 16 or 24 bits");
    bits == 16 ? steps<16>(samples, count, out) : steps<24>(samples, count, out);
}

void encode_pcm(const float* samples, size_t count, int bits, bool big_endian, uint8_t* out) {
    CONTRACT(bits == 16 || bits == 24 || bits == 32, "the depths a recording holds");
    switch (bits) {
        case 16:
            big_endian ? encode_16<true>(samples, count, out)
                       : encode_16<false>(samples, count, out);
            break;
        case 24:
            big_endian ? encode_24<true>(samples, count, out)
                       : encode_24<false>(samples, count, out);
            break;
        default: encode_float(samples, count, big_endian, out); break;
    }
}
