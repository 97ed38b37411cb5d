#include "recording/pcm_encode.h"

#include <string.h>

#include <algorithm>
#include <bit>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "contract.h"
#include "pc/wider_loops.h"

namespace {

// One sample as a BITS-bit step: scaled by a power of two (exact), clipped to the ends (whole
// numbers, so a clip before the rounding gives the steps a clip after it would), then rounded
// to the nearest whole number, ties to even as rintf rounds, by adding and taking away 2^23
// with the sample's sign: the sum of a magnitude up to 2^23 and 2^23 has no bit below the
// units, so the addition rounds, and the subtraction is exact. Float holds both depths' steps
// and ends exactly. This file is built assuming no NaN or infinity, so that the clip is a
// plain min and max: a NaN is made 0 on its bits first, and an infinity comes out of the min
// and max as the end it lies beyond, as the tests hold.
template <int BITS>
inline int32_t pcm_step(float sample) {
    constexpr float FULL = float(int32_t(1) << (BITS - 1));
    if ((std::bit_cast<int32_t>(sample) & 0x7FFFFFFF) > 0x7F800000) sample = 0.0f;  // NaN
    float scaled = std::max(std::min(sample * FULL, FULL - 1), -FULL);
    float rounder = std::copysign(8388608.0f, scaled);
    return int32_t((scaled + rounder) - rounder);
}

// The loops below are plain loops over the samples, which the compiler vectorises as wide as
// the processor allows (pc/wider_loops.h): four samples at a time on any x86-64, eight with
// AVX2, sixteen with AVX-512.

WIDER_WHERE_THE_PROCESSOR_HAS_IT void steps_16(const float* __restrict samples, size_t count,
                                               int32_t* __restrict out) {
    for (size_t i = 0; i < count; ++i) out[i] = pcm_step<16>(samples[i]);
}

WIDER_WHERE_THE_PROCESSOR_HAS_IT void steps_24(const float* __restrict samples, size_t count,
                                               int32_t* __restrict out) {
    for (size_t i = 0; i < count; ++i) out[i] = pcm_step<24>(samples[i]);
}

// Each word in the file's byte order, two bytes each or three.
template <bool BIG>
inline void put_16(const float* __restrict samples, size_t count, uint8_t* __restrict out) {
    for (size_t i = 0; i < count; ++i) {
        uint16_t word = uint16_t(pcm_step<16>(samples[i]));
        if (BIG) word = uint16_t(word << 8 | word >> 8);
        memcpy(out + 2 * i, &word, 2);
    }
}

template <bool BIG>
inline void put_24(const float* __restrict samples, size_t count, uint8_t* __restrict out) {
    for (size_t i = 0; i < count; ++i) {
        uint32_t word = uint32_t(pcm_step<24>(samples[i]));
        if (BIG) word = __builtin_bswap32(word << 8);  // its three bytes, highest first
        out[3 * i] = uint8_t(word);
        out[3 * i + 1] = uint8_t(word >> 8);
        out[3 * i + 2] = uint8_t(word >> 16);
    }
}

WIDER_WHERE_THE_PROCESSOR_HAS_IT void encode_16(const float* __restrict samples, size_t count,
                                                bool big, uint8_t* __restrict out) {
    big ? put_16<true>(samples, count, out) : put_16<false>(samples, count, out);
}

WIDER_WHERE_THE_PROCESSOR_HAS_IT void encode_24(const float* __restrict samples, size_t count,
                                                bool big, uint8_t* __restrict out) {
    big ? put_24<true>(samples, count, out) : put_24<false>(samples, count, out);
}

void encode_float(const float* samples, size_t count, bool big_endian, uint8_t* out) {
    if (big_endian == (std::endian::native == std::endian::big)) {
        // An empty block may come with no buffer at all, which memcpy must not be given.
        if (count > 0) memcpy(out, samples, count * 4);
        return;
    }
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= count; i += 4) {
        // Each word's halves swapped, then each half's bytes.
        __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i));
        words = _mm_shufflehi_epi16(_mm_shufflelo_epi16(words, 0xB1), 0xB1);
        words = _mm_or_si128(_mm_slli_epi16(words, 8), _mm_srli_epi16(words, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), words);
    }
#endif
    for (; i < count; ++i) {
        uint32_t word = __builtin_bswap32(std::bit_cast<uint32_t>(samples[i]));
        memcpy(out + 4 * i, &word, 4);
    }
}

}  // namespace

void to_pcm(const float* samples, size_t count, int bits, int32_t* out) {
    CONTRACT(bits == 16 || bits == 24, "integer PCM is 16 or 24 bits");
    bits == 16 ? steps_16(samples, count, out) : steps_24(samples, count, out);
}

void encode_pcm(const float* samples, size_t count, int bits, bool big_endian, uint8_t* out) {
    CONTRACT(bits == 16 || bits == 24 || bits == 32, "the depths a recording holds");
    switch (bits) {
        case 16: encode_16(samples, count, big_endian, out); break;
        case 24: encode_24(samples, count, big_endian, out); break;
        default: encode_float(samples, count, big_endian, out); break;
    }
}
