#include "recording/pcm_encode.h"

#include <string.h>

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
// Four samples as BITS-bit steps, the same as pcm_step's: float holds the scaled sample and
// both ends exactly at either depth, and cvtps2dq rounds as the rounding mode says (to
// nearest, ties to even), as the adding and taking away does. A NaN is found on its bits,
// which no assumption about NaN can fold away.
template <int BITS>
inline __m128i pcm_steps_4(const float* samples) {
    const __m128 full = _mm_set1_ps(float(int32_t(1) << (BITS - 1)));
    const __m128 top = _mm_set1_ps(float((int32_t(1) << (BITS - 1)) - 1));
    const __m128i magnitude = _mm_set1_epi32(0x7FFFFFFF), infinity = _mm_set1_epi32(0x7F800000);
    __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples));
    __m128i nan = _mm_cmpgt_epi32(_mm_and_si128(bits, magnitude), infinity);
    __m128 x = _mm_castsi128_ps(_mm_andnot_si128(nan, bits));
    x = _mm_max_ps(_mm_min_ps(_mm_mul_ps(x, full), top), _mm_sub_ps(_mm_setzero_ps(), full));
    return _mm_cvtps_epi32(x);
}
#endif

template <int BITS>
void steps(const float* __restrict samples, size_t count, int32_t* __restrict out) {
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= count; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), pcm_steps_4<BITS>(samples + i));
#endif
    for (; i < count; ++i) out[i] = pcm_step<BITS>(samples[i]);
}

inline uint16_t in_order(uint16_t word, bool big) {
    return big != (std::endian::native == std::endian::big) ? uint16_t(word << 8 | word >> 8)
                                                            : word;
}

// Eight samples at a time: two rounds of four, packed to 16 bits (the steps are already
// within them, so the pack's saturation never acts) and put in the file's byte order.
template <bool BIG>
void encode_16(const float* __restrict samples, size_t count, uint8_t* __restrict out) {
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= count; i += 8) {
        __m128i words =
            _mm_packs_epi32(pcm_steps_4<16>(samples + i), pcm_steps_4<16>(samples + i + 4));
        if (BIG) words = _mm_or_si128(_mm_slli_epi16(words, 8), _mm_srli_epi16(words, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), words);
    }
#endif
    for (; i < count; ++i) {
        uint16_t word = in_order(uint16_t(pcm_step<16>(samples[i])), BIG);
        memcpy(out + 2 * i, &word, 2);
    }
}

// 24-bit words are rounded in blocks and then laid out three bytes each: each word is stored
// whole, its fourth byte to be overwritten by the next word's first, and the last word of
// all as its three bytes, so that nothing past the end is touched.
template <bool BIG>
void encode_24(const float* samples, size_t count, uint8_t* out) {
    constexpr size_t BLOCK = 256;
    constexpr bool SWAP = BIG != (std::endian::native == std::endian::big);
    int32_t words[BLOCK];
    for (size_t done = 0; done < count; done += BLOCK) {
        size_t n = count - done < BLOCK ? count - done : BLOCK;
        steps<24>(samples + done, n, words);
        size_t whole = done + n < count ? n : n - 1;
        for (size_t i = 0; i < whole; ++i, out += 3) {
            // The three bytes first in memory, in the file's order.
            uint32_t word = uint32_t(words[i]);
            if (SWAP) word = __builtin_bswap32(word << 8);
            memcpy(out, &word, 4);
        }
        if (whole < n) {
            uint32_t word = uint32_t(words[whole]);
            out[BIG ? 2 : 0] = uint8_t(word);
            out[1] = uint8_t(word >> 8);
            out[BIG ? 0 : 2] = uint8_t(word >> 16);
            out += 3;
        }
    }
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
