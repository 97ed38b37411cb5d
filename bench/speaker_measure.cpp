// Measures the emulated speaker on its own output: the fundamental of rendered tones against
// 1,193,180 / divisor, and the energy away from the harmonics (aliases) next to a naive,
// point-sampled square wave of the same tone.
#include <stdint.h>
#include <stdio.h>

#include <vector>

#include "audio_measure.h"
#include "sound/speaker.h"
#include "pc/mul_div.h"
#include "pc/pc_speaker.h"
#include "pc/timer_channel2.h"
#include "speaker_ports.h"

namespace {

constexpr double SETTLE_SECONDS = 1.0;  // left out, so every tone is measured on the same stretch

// The divisor goes in before the gate opens, both at clock 0, so the tone runs on the wanted
// divisor from the first rendered sample.
void start_tone(PcSpeaker& speaker, uint16_t divisor) {
    set_divisor(speaker, divisor, 0);
    gate(speaker, true, 0);
}

// `seconds` must be at least SETTLE_SECONDS, or the start of the returned range would lie past its
// end. 11 s at 48000 renders 528000 samples, drops 48000 and returns 480000.
std::vector<float> render_tone(uint16_t divisor, uint32_t rate, double seconds) {
    PcSpeaker speaker(rate);
    start_tone(speaker, divisor);
    std::vector<float> out(size_t(seconds * rate));
    speaker.render(out.data(), out.size());
    size_t skip = size_t(SETTLE_SECONDS * rate);
    return std::vector<float>(out.begin() + skip, out.end());
}

// The same tone as common synthesizers make it: the timer's level read at each sample's time.
std::vector<float> naive_tone(uint16_t divisor, uint32_t rate, double seconds) {
    TimerChannel2 timer;
    // Level changes are discarded, because this version looks at the level only at sample times.
    auto ignore = [](LevelTransition) {};
    timer.write_control(CHANNEL2_SQUARE_WAVE, ignore);
    // The count goes in low byte first: 2711 is 0x0A97, so 0x97 and then 0x0A.
    timer.write_count(divisor & 0xFF, ignore);
    timer.write_count(divisor >> 8, ignore);
    timer.set_port61(SPEAKER_BITS, ignore);
    std::vector<float> out(size_t(seconds * rate));
    for (size_t n = 0; n < out.size(); ++n) {
        // The clock is worked out afresh from n, so rounding never accumulates: at 48000, samples
        // 1 and 2 fall on clocks 24 and 49 (24.86 and 49.72 floored). The product n *
        // TIMER_CLOCK_HZ outgrows 32 bits from n = 3600.
        timer.advance(mul_div_floor(n, TIMER_CLOCK_HZ, rate), ignore);
        out[n] = 0.45f * timer.level();
    }
    size_t skip = size_t(SETTLE_SECONDS * rate);
    return std::vector<float>(out.begin() + skip, out.end());
}

}  // namespace

int main() {
    // After the settling second 10 s remain, 441000 samples at 44.1 kHz and 960000 at 96 kHz,
    // enough for the 2^18 and 2^19 samples of the FFT. Below about 7 s the 44.1 kHz tones would be
    // too short.
    const double seconds = 11.0;
    printf(
        "Fundamental of rendered tones: %.0f s rendered through PcSpeaker (the driver's port\n"
        "writes at clock 0), the first %.0f s dropped; rising zero crossings interpolated\n"
        "linearly between samples, then a least-squares line of crossing time against\n"
        "period number; frequency = sample rate / slope.\n",
        seconds, SETTLE_SECONDS);
    printf("  %-8s %-8s %-7s %-16s %-16s %s\n", "request", "divisor", "rate", "exact Hz",
           "measured Hz", "error ppm");
    struct Tone {
        const char* name;
        uint16_t divisor;
    };
    const Tone tones[] = {{"35 Hz", 34090}, {"440 Hz", 2711}, {"655 Hz", 1821}};
    for (uint32_t rate : {48000u, 44100u, 96000u}) {
        for (const Tone& tone : tones) {
            std::vector<float> x = render_tone(tone.divisor, rate, seconds);
            // The reference is what the divisor really gives, not the rounded name: 2711 gives
            // about 440.125 Hz.
            double exact = double(TIMER_CLOCK_HZ) / tone.divisor;
            double measured = measure_frequency(x.data(), x.size(), rate);
            printf("  %-8s %-8u %-7u %-16.6f %-16.6f %+.3f\n", tone.name, tone.divisor, rate, exact,
                   measured, (measured / exact - 1.0) * 1e6);
        }
    }

    printf(
        "\nEnergy away from the harmonics relative to the fundamental: FFT of the last 2^18\n"
        "samples (2^19 at 96 kHz) under a 7-term Blackman-Harris window; bins within 2 Hz\n"
        "(at least 8 bins) of a multiple of %u/divisor, DC included, belong to a\n"
        "harmonic; the rest is summed and divided by the fundamental's bins. The naive\n"
        "square is the same timer's level point-sampled at each sample's time.\n",
        (unsigned)TIMER_CLOCK_HZ);
    printf("  %-8s %-7s %-14s %s\n", "tone", "rate", "band-limited", "naive square");
    for (uint32_t rate : {48000u, 44100u, 96000u}) {
        for (const Tone& tone : tones) {
            // Harmonics are placed by the exact frequency: with 440 in place of 440.125 Hz, the
            // 20th would be 2.5 Hz off, outside its 2 Hz band, and count as alias energy.
            double f0 = double(TIMER_CLOCK_HZ) / tone.divisor;
            std::vector<float> good = render_tone(tone.divisor, rate, seconds);
            std::vector<float> naive = naive_tone(tone.divisor, rate, seconds);
            printf("  %-8s %-7u %8.1f dB    %8.1f dB\n", tone.name, rate,
                   non_harmonic_db(good.data(), good.size(), rate, f0),
                   non_harmonic_db(naive.data(), naive.size(), rate, f0));
        }
    }
    return 0;
}
