// The encoding of a recording's float samples into the words its file holds, on one core: the
// CPU it takes per hour of 48 kHz sound, for each depth and byte order.
#include <benchmark/benchmark.h>

#include <math.h>
#include <stdint.h>

#include <vector>

#include "recording/pcm_encode.h"

namespace {

const double HOUR_FRAMES = 3600.0 * 48000.0;

// range(0) the depth, range(1) big-endian (AU) or not (WAV); a block of 32768 samples, as the
// writer hands the file.
void BM_EncodePcm(benchmark::State& state) {
    const int bits = int(state.range(0));
    const bool big = state.range(1) != 0;
    std::vector<float> samples(32768);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = 0.5f * sinf(float(i) * 0.0576f);
    std::vector<uint8_t> out(samples.size() * size_t(bits / 8));
    for (auto _ : state) {
        encode_pcm(samples.data(), samples.size(), bits, big, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    const double frames = double(state.iterations()) * double(samples.size());
    // Seconds of CPU per hour of sound: the inverse of hours of sound per second.
    state.counters["s_per_hour"] = benchmark::Counter(
        frames / HOUR_FRAMES, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EncodePcm)
    ->ArgNames({"bits", "big"})
    ->Args({16, 0})
    ->Args({16, 1})
    ->Args({24, 0})
    ->Args({24, 1})
    ->Args({32, 0})
    ->Args({32, 1});

}  // namespace
