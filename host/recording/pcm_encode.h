// Float samples as the words a recording stores, a whole block at a time: integer PCM rounded
// as libsndfile rounds (full scale is 2^(bits-1) steps; the nearest step, ties to even; beyond
// full scale the largest step each way; NaN as 0), or the floats' own bits. The loops are
// written so the compiler vectorises them (this file is built with the flags that allow it).
#ifndef WAVOR_HOST_PCM_ENCODE_H
#define WAVOR_HOST_PCM_ENCODE_H

#include <stddef.h>
#include <stdint.h>

// `count` samples as `bits`-bit PCM words (16 or 24), one int32_t each.
void to_pcm(const float* samples, size_t count, int bits, int32_t* out);

// `count` samples as the bytes of a file's data: 16- or 24-bit PCM, or for 32 the floats
// themselves, little-endian (WAV) or big-endian (AU). `out` holds count * bits / 8 bytes.
void encode_pcm(const float* samples, size_t count, int bits, bool big_endian, uint8_t* out);

#endif
