#include "pc/band_limited_buffer.h"

#include <algorithm>
#include <cmath>

#include "contract.h"

namespace {

// The kernel: a sinc cut off at CUTOFF of the sample rate, under a Kaiser window of shape
// KAISER_BETA. Its stopband starts at half the sample rate and lies below -120 dB, so steps
// leave nothing that folds back into the audible band.
constexpr double CUTOFF = 0.42;
constexpr double KAISER_BETA = 12.0;
constexpr int STEPS_PER_PHASE = 8;  // integration steps per table phase

constexpr int WIDTH = BandLimitedBuffer::KERNEL_WIDTH;
constexpr int PHASES = BandLimitedBuffer::PHASES;
constexpr int TAPS = WIDTH + 1;
constexpr int CENTRE_TAP = TAPS / 2;
// One level in fixed point: every row of taps sums to exactly this.
constexpr int64_t UNIT = int64_t(1) << 30;

double bessel_i0(double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 100; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < sum * 1e-17) break;
    }
    return sum;
}

// The kernel's impulse response at `x` samples from its start (0 .. WIDTH).
double impulse(double x) {
    double u = 2.0 * CUTOFF * (x - WIDTH / 2.0);
    double sinc = u == 0.0 ? 1.0 : std::sin(M_PI * u) / (M_PI * u);
    double r = 2.0 * x / WIDTH - 1.0;
    double window =
        bessel_i0(KAISER_BETA * std::sqrt(std::max(0.0, 1.0 - r * r))) / bessel_i0(KAISER_BETA);
    return sinc * window;
}

// The band-limited step g(x) rises from 0 at x = 0 to 1 at x = WIDTH. A step at a fraction f
// past sample i adds g(k - f) - g(k - 1 - f) to sample i + k, k = 1 .. TAPS: row f of the table.
// Rows are tabled for f = p / PHASES, p = 0 .. PHASES, and interpolated between.
struct KernelTable {
    int32_t rows[PHASES + 1][TAPS];
    double peak;             // the step's highest value
    double total_variation;  // the sum of its rises and falls

    KernelTable() {
        const int grid = WIDTH * PHASES;
        std::vector<double> step(grid + 1, 0.0);
        const double h = 1.0 / (PHASES * STEPS_PER_PHASE);
        double sum = 0.0;
        double previous = impulse(0.0);
        for (int j = 1; j <= grid; ++j) {
            for (int s = 1; s <= STEPS_PER_PHASE; ++s) {
                double value = impulse(((j - 1) * STEPS_PER_PHASE + s) * h);
                sum += 0.5 * (previous + value) * h;  // trapezoids
                previous = value;
            }
            step[j] = sum;
        }
        peak = 0.0;
        total_variation = 0.0;
        for (int j = 0; j <= grid; ++j) {
            step[j] /= sum;
            peak = std::max(peak, step[j]);
            if (j > 0) total_variation += std::fabs(step[j] - step[j - 1]);
        }
        auto g = [&](int index) { return index <= 0 ? 0.0 : index >= grid ? 1.0 : step[index]; };

        for (int p = 0; p <= PHASES; ++p) {
            int64_t row_sum = 0;
            for (int k = 1; k <= TAPS; ++k) {
                double tap = g(k * PHASES - p) - g((k - 1) * PHASES - p);
                rows[p][k - 1] = static_cast<int32_t>(std::llround(tap * UNIT));
                row_sum += rows[p][k - 1];
            }
            // Each row adds exactly one level, so the integrated level never drifts.
            rows[p][CENTRE_TAP] += static_cast<int32_t>(UNIT - row_sum);
        }
    }
};

// The table depends on the constants alone: one for every buffer, computed at first use.
const KernelTable& kernel() {
    static const KernelTable table;
    return table;
}

}  // namespace

BandLimitedBuffer::BandLimitedBuffer(uint32_t sample_rate, uint64_t clock_rate, size_t capacity,
                                     float scale)
    : sample_rate_(sample_rate),
      clock_rate_(clock_rate),
      capacity_(capacity),
      scale_(double(scale) / double(UNIT)),
      deltas_(capacity + TAPS, 0) {
    kernel();
}

double BandLimitedBuffer::step_peak() { return kernel().peak; }
double BandLimitedBuffer::total_variation() { return kernel().total_variation; }

void BandLimitedBuffer::add_step(uint64_t clock, int delta) {
    CONTRACT(clock >= step_clock_ && clock >= frame_clock_,
             "samples before the last end_frame() are final, and the level between two "
             "steps is only right if they come in time order");
    step_clock_ = clock;
    unsigned __int128 position = static_cast<unsigned __int128>(clock) * sample_rate_;
    uint64_t sample = static_cast<uint64_t>(position / clock_rate_);
    uint64_t remainder = static_cast<uint64_t>(position % clock_rate_);

    // The step's taps fall on samples sample + 1 ... sample + TAPS.
    size_t first = static_cast<size_t>(sample + 1 - first_sample_);
    CONTRACT(first <= capacity_, "the buffer holds capacity() samples past the first unread");

    // The phase in 1/65536ths of a table step: row p, and t of the way to row p + 1.
    uint64_t fine = (remainder * (uint64_t(PHASES) << 16)) / clock_rate_;
    int p = static_cast<int>(fine >> 16);
    int64_t t = static_cast<int64_t>(fine & 0xFFFF);

    const int32_t* a = kernel().rows[p];
    const int32_t* b = kernel().rows[p + 1];
    int64_t* out = &deltas_[first];
    int64_t row_sum = 0;
    for (int k = 0; k < TAPS; ++k) {
        int64_t tap = a[k] + ((int64_t(b[k] - a[k]) * t) >> 16);
        row_sum += tap;
        out[k] += tap * delta;
    }
    out[CENTRE_TAP] += (UNIT - row_sum) * delta;  // exactly `delta` levels in all
    used_ = std::max(used_, first + TAPS);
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
    int64_t level = level_;
    for (size_t j = 0; j < n; ++j) {
        level += deltas_[j];
        out[j] = static_cast<float>(static_cast<double>(level) * scale_);
    }
    level_ = level;

    size_t used = std::max(used_, n);
    std::copy(deltas_.begin() + n, deltas_.begin() + used, deltas_.begin());
    std::fill(deltas_.begin() + (used - n), deltas_.begin() + used, 0);
    used_ = used - n;
    first_sample_ += n;
    return n;
}
