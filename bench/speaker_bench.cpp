// Offline rendering speed of the emulated speaker, as a multiple of real time on one core.
#include <benchmark/benchmark.h>

#include <vector>

#include "pc/pc_speaker.h"
#include "speaker_ports.h"

namespace {

// One steady tone; range(0) the divisor, range(1) the frames per render() call.
void BM_RenderTone(benchmark::State& state) {
    const uint32_t rate = 48000;
    PcSpeaker speaker(rate);
    set_divisor(speaker, uint16_t(state.range(0)), 0);
    gate(speaker, true, 0);
    std::vector<float> out(size_t(state.range(1)));
    for (auto _ : state) {
        speaker.render(out.data(), out.size());
        benchmark::DoNotOptimize(out.data());
    }
    double audio_seconds = double(state.iterations()) * double(out.size()) / rate;
    state.counters["x_realtime"] = benchmark::Counter(audio_seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderTone)
    ->ArgNames({"divisor", "frames"})
    ->Args({34090, 4096})
    ->Args({2711, 4096})
    ->Args({1821, 4096})
    ->Args({1821, 256});

// The default sweep 35 -> 45 -> 35 Hz ... (101 holds of 2 s, 202 s of sound) rendered offline:
// each hold retunes as the program does (gate off, new divisor, gate on) at the rendered clock.
void BM_RenderSweep202Seconds(benchmark::State& state) {
    const uint32_t rate = 48000;
    std::vector<float> out(4096);
    for (auto _ : state) {
        PcSpeaker speaker(rate);
        int hertz = 35, step = 1;
        for (int hold = 0; hold < 101; ++hold) {
            uint64_t now = speaker.rendered_clock();
            gate(speaker, false, now);
            set_divisor(speaker, uint16_t(TIMER_CLOCK_X100 / (hertz * 100u)), now);
            gate(speaker, true, now);
            uint64_t end = speaker.rendered_frames() + 2 * rate;
            while (speaker.rendered_frames() < end) {
                size_t frames =
                    size_t(std::min<uint64_t>(out.size(), end - speaker.rendered_frames()));
                speaker.render(out.data(), frames);
                benchmark::DoNotOptimize(out.data());
            }
            if (hertz + step > 45 || hertz + step < 35) step = -step;
            hertz += step;
        }
    }
    state.counters["x_realtime"] =
        benchmark::Counter(202.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderSweep202Seconds)->Unit(benchmark::kMillisecond);

}  // namespace
