#include "speaker/band_limited_buffer.h"

#include <algorithm>
#include <cmath>

namespace {

// The kernel: a sinc cut off at CUTOFF of the sample rate, under a Kaiser window of shape
// KAISER_BETA. The stopband starts at half the sample rate, so steps leave nothing that folds
// back into the audible band.
constexpr double CUTOFF = 0.42;
constexpr double KAISER_BETA = 8.0;
constexpr int STEPS_PER_PHASE = 16;  // integration steps per table phase

double bessel_i0(double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 60; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < sum * 1e-17) break;
    }
    return sum;
}

// The kernel's impulse response at `x` samples from its start (0 .. width).
double impulse(double x, int width) {
    double u = 2.0 * CUTOFF * (x - width / 2.0);
    double sinc = u == 0.0 ? 1.0 : std::sin(M_PI * u) / (M_PI * u);
    double r = 2.0 * x / width - 1.0;
    double window =
        bessel_i0(KAISER_BETA * std::sqrt(std::max(0.0, 1.0 - r * r))) / bessel_i0(KAISER_BETA);
    return sinc * window;
}

}  // namespace

BandLimitedBuffer::BandLimitedBuffer(uint32_t sample_rate, uint64_t clock_rate, size_t capacity)
    : sample_rate_(sample_rate),
      clock_rate_(clock_rate),
      capacity_(capacity),
      deltas_(capacity + KERNEL_WIDTH + 1, 0.0f),
      leak_(std::exp(-2.0 * M_PI * DC_BLOCKER_HZ / sample_rate)) {
    build_kernel();
}

// The band-limited step g(x) rises from 0 at x = 0 to 1 at x = KERNEL_WIDTH. A step at a
// fraction f past sample i adds g(k - f) - g(k - 1 - f) to sample i + k, k = 1 .. WIDTH + 1:
// row f of the table. Rows are tabled for f = p / PHASES, p = 0 .. PHASES, and interpolated.
namespace {

std::vector<float> kernel_table() {
    constexpr int KERNEL_WIDTH = BandLimitedBuffer::KERNEL_WIDTH;
    constexpr int PHASES = BandLimitedBuffer::PHASES;
    const int grid = KERNEL_WIDTH * PHASES;
    std::vector<double> step(grid + 1, 0.0);
    const double h = 1.0 / (PHASES * STEPS_PER_PHASE);
    double sum = 0.0;
    double previous = impulse(0.0, KERNEL_WIDTH);
    for (int j = 1; j <= grid; ++j) {
        for (int s = 1; s <= STEPS_PER_PHASE; ++s) {
            double value = impulse(((j - 1) * STEPS_PER_PHASE + s) * h, KERNEL_WIDTH);
            sum += 0.5 * (previous + value) * h;  // trapezoids
            previous = value;
        }
        step[j] = sum;
    }
    for (double& value : step) value /= sum;
    auto g = [&](int index) { return index <= 0 ? 0.0 : index >= grid ? 1.0 : step[index]; };

    const int taps = KERNEL_WIDTH + 1;
    std::vector<float> kernel((PHASES + 1) * taps, 0.0f);
    for (int p = 0; p <= PHASES; ++p) {
        float* row = &kernel[p * taps];
        double row_sum = 0.0;
        for (int k = 1; k <= taps; ++k) {
            row[k - 1] = static_cast<float>(g(k * PHASES - p) - g((k - 1) * PHASES - p));
            row_sum += row[k - 1];
        }
        // Each row adds exactly the step's height, so the integrated level never drifts.
        row[taps / 2] += static_cast<float>(1.0 - row_sum);
    }
    return kernel;
}

}  // namespace

// The table depends on the constants alone: it is computed once and copied into each buffer
// (computing it costs far more than a buffer's whole set-up otherwise).
void BandLimitedBuffer::build_kernel() {
    static const std::vector<float> table = kernel_table();
    kernel_ = table;
}

void BandLimitedBuffer::add_step(uint64_t clock, float delta) {
    if (clock < frame_clock_) clock = frame_clock_;
    unsigned __int128 position = static_cast<unsigned __int128>(clock) * sample_rate_;
    uint64_t sample = static_cast<uint64_t>(position / clock_rate_);
    uint64_t remainder = static_cast<uint64_t>(position % clock_rate_);

    // The step's taps fall on samples sample + 1 ... sample + WIDTH + 1.
    size_t first = static_cast<size_t>(sample + 1 - first_sample_);
    double phase = static_cast<double>(remainder) / static_cast<double>(clock_rate_) * PHASES;
    if (first > capacity_) {
        first = capacity_;
        phase = 0.0;
    }
    int p = std::min(static_cast<int>(phase), PHASES - 1);
    float t = static_cast<float>(phase - p);

    const int taps = KERNEL_WIDTH + 1;
    const float* a = &kernel_[p * taps];
    const float* b = a + taps;
    float* out = &deltas_[first];
    for (int k = 0; k < taps; ++k) out[k] += delta * (a[k] + (b[k] - a[k]) * t);
    used_ = std::max(used_, first + taps);
}

void BandLimitedBuffer::end_frame(uint64_t clock) {
    if (clock < frame_clock_) return;
    frame_clock_ = clock;
    unsigned __int128 position = static_cast<unsigned __int128>(clock) * sample_rate_;
    uint64_t end = static_cast<uint64_t>(position / clock_rate_) + 1;
    end = std::min<uint64_t>(end, first_sample_ + capacity_);
    complete_end_ = std::max(complete_end_, end);
}

size_t BandLimitedBuffer::read_samples(float* out, size_t count) {
    size_t n = std::min(count, samples_available());
    double y = integrator_;
    for (size_t j = 0; j < n; ++j) {
        y = y * leak_ + deltas_[j];
        out[j] = static_cast<float>(std::clamp(y, -1.0, 1.0));
    }
    integrator_ = y;

    size_t used = std::max(used_, n);
    std::copy(deltas_.begin() + n, deltas_.begin() + used, deltas_.begin());
    std::fill(deltas_.begin() + (used - n), deltas_.begin() + used, 0.0f);
    used_ = used - n;
    first_sample_ += n;
    return n;
}

void BandLimitedBuffer::clear() {
    std::fill(deltas_.begin(), deltas_.end(), 0.0f);
    used_ = 0;
    integrator_ = 0.0;
}
