/*
 * Measures tones in the time domain and in the spectrum. Both frequency measurements find rising
 * crossings with a hysteresis taken from the signal's own RMS, then fit a line through event
 * times; the edge variant first replaces each crossing with the centre of its edge. The spectral
 * measurement windows a power-of-two stretch, transforms it and sorts the bins into harmonic and
 * other energy. The functions share no changing state, so they can be called in any order.
 */
#include "audio_measure.h"

#include <algorithm>
#include <cmath>
#include <complex>

std::vector<double> rising_crossings(const float* samples, size_t count, double hysteresis) {
    std::vector<double> crossings;
    bool armed = false;
    for (size_t n = 1; n < count; ++n) {
        // Arming needs a sample strictly below the threshold, and each crossing disarms, so a
        // signal that starts above it gives nothing until it has dipped.
        if (samples[n - 1] < -hysteresis) armed = true;
        if (armed && samples[n - 1] < 0.0f && samples[n] >= 0.0f) {
            double a = samples[n - 1], b = samples[n];
            // From -0.25 at sample 10 to 0.75 at sample 11 the line meets zero at 10 + 0.25 / 1.0
            // = 10.25. The divisor is positive because a < 0 <= b.
            crossings.push_back(double(n - 1) + (-a) / (b - a));
            armed = false;
        }
    }
    return crossings;
}

namespace {

// The rate at which the events `t` (in samples) recur: a least-squares line through them,
// time against period number; 0 when there are fewer than three.
double fitted_frequency(const std::vector<double>& t, double sample_rate) {
    if (t.size() < 3) return 0.0;
    // Number the events by period, so a missed one does not bend the line.
    std::vector<double> gaps;
    for (size_t k = 1; k < t.size(); ++k) gaps.push_back(t[k] - t[k - 1]);
    // The median gap stands for one period, as a few missed or extra events barely move it. This
    // reorders `gaps`, so the loop below takes its differences from `t`.
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
    double period = gaps[gaps.size() / 2];

    double sk = 0, st = 0, skk = 0, skt = 0, k = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        double tk = t[i];
        // With a period of 100, a gap of 201 rounds to 2 and skips one number. The minimum of 1
        // keeps the numbers strictly increasing, so the divisor of the slope is not zero.
        if (i > 0) k += std::max(1.0, std::round((tk - t[i - 1]) / period));
        sk += k;
        st += tk;
        skk += k * k;
        skt += k * tk;
    }
    double n = double(t.size());
    // The slope is in samples per period: 100 at 48000 samples a second gives 480 Hz.
    double slope = (n * skt - sk * st) / (n * skk - sk * sk);
    return sample_rate / slope;
}

std::vector<double> crossings_at_quarter_rms(const float* samples, size_t count) {
    double power = 0.0;
    for (size_t n = 0; n < count; ++n) power += double(samples[n]) * samples[n];
    double rms = count ? std::sqrt(power / count) : 0.0;
    return rising_crossings(samples, count, 0.25 * rms);
}

}  // namespace

double measure_frequency(const float* samples, size_t count, double sample_rate) {
    return fitted_frequency(crossings_at_quarter_rms(samples, count), sample_rate);
}

double measure_edge_frequency(const float* samples, size_t count, double sample_rate,
                              size_t half_width) {
    std::vector<double> centres;
    for (double crossing : crossings_at_quarter_rms(samples, count)) {
        size_t at = (size_t)crossing;
        // The sums also read the sample before the first step, hence the extra 1. With a half
        // width of 32, `at` must lie between 33 and count - 33.
        if (at < half_width + 1 || at + half_width >= count) continue;
        double moment = 0, rise = 0;
        for (size_t n = at - half_width; n <= at + half_width; ++n) {
            double step = double(samples[n]) - samples[n - 1];
            moment += double(n) * step;
            rise += step;
        }
        // Step n lies between samples n - 1 and n, so half a sample comes off: a single jump at n
        // = 10 has its centre at 9.5.
        centres.push_back(moment / rise - 0.5);
    }
    return fitted_frequency(centres, sample_rate);
}

namespace {

// In-place radix-2 transform, unscaled; the length must be a power of two.
void fft(std::vector<std::complex<double>>& a) {
    size_t n = a.size();
    // j counts in bit-reversed order beside i: for n = 8, i = 1 goes with 4 and i = 3 with 6.
    // Swapping only when i < j keeps a pair from being swapped back.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        std::complex<double> w_len = std::polar(1.0, -2.0 * M_PI / double(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1.0;
            for (size_t j = 0; j < len / 2; ++j) {
                std::complex<double> u = a[i + j], v = a[i + j + len / 2] * w;
                a[i + j] = u + v;
                a[i + j + len / 2] = u - v;
                w *= w_len;
            }
        }
    }
}

// The 7-term Blackman-Harris window: sidelobes below -180 dB, so that a harmonic's leakage does
// not hide energy 120 dB and more below the fundamental.
const double BLACKMAN_HARRIS_7[] = {0.27105140069342, 0.43329793923448, 0.21812299954311,
                                    0.06592544638803, 0.01081174209837, 0.00077658482522,
                                    0.00001388721735};

}  // namespace

double non_harmonic_db(const float* samples, size_t count, double sample_rate,
                       double fundamental_hz, double guard_hz) {
    size_t n = 1;
    while (n * 2 <= count) n *= 2;
    // With 100000 samples n is 65536 and the stretch starts at 34464, which leaves out the start
    // of the sound.
    const float* x = samples + (count - n);
    std::vector<std::complex<double>> spectrum(n);
    for (size_t i = 0; i < n; ++i) {
        double r = 2.0 * M_PI * double(i) / double(n);
        double w = 0.0;
        for (int t = 0; t < 7; ++t)
            w += (t % 2 ? -1.0 : 1.0) * BLACKMAN_HARRIS_7[t] * std::cos(t * r);
        spectrum[i] = w * double(x[i]);
    }
    fft(spectrum);

    double bin_hz = sample_rate / double(n);
    // At 48000 Hz and n = 65536 a bin is about 0.73 Hz, so eight bins, about 5.9 Hz, override the
    // default guard of 2.
    double guard = std::max(guard_hz, 8.0 * bin_hz);  // the window's main lobe is +-7 bins
    double fundamental = 0.0, other = 0.0;
    for (size_t k = 0; k <= n / 2; ++k) {
        double f = double(k) * bin_hz;
        double harmonic = std::round(f / fundamental_hz);
        double p = std::norm(spectrum[k]);
        if (std::abs(f - harmonic * fundamental_hz) <= guard) {
            // Harmonics other than the first, DC included, count in neither sum.
            if (harmonic == 1.0) fundamental += p;
        } else {
            other += p;
        }
    }
    // The floor keeps the logarithm finite when no other energy is found.
    return 10.0 * std::log10(std::max(other, 1e-300) / fundamental);
}

double amplitude_at(const float* samples, size_t count, double sample_rate, double hz) {
    std::complex<double> sum = 0.0;
    double weight = 0.0;
    double step = 2.0 * M_PI * hz / sample_rate;
    for (size_t i = 0; i < count; ++i) {
        double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(count));
        sum += w * double(samples[i]) * std::polar(1.0, -step * double(i));
        weight += w;
    }
    // A sine of amplitude A puts A / 2 at each of +hz and -hz, scaled by the sum of the window;
    // doubling and dividing by that sum gives A back.
    return 2.0 * std::abs(sum) / weight;
}
