#include "pc/band_limited_buffer.h"

#include <algorithm>
#include <bit>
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
constexpr int TAPS = BandLimitedBuffer::TAPS;
constexpr int CENTRE_TAP = TAPS / 2;
// One level in fixed point: every row of taps sums to exactly this.
constexpr int64_t UNIT = int64_t(1) << 30;
// The most levels the steps may sum to: the integrated sum then stays within 2^51 (a step
// varies by at most twice its height), where it converts to double exactly as below.
constexpr int64_t LEVEL_LIMIT = int64_t(1) << 20;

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
    static const double window_peak = bessel_i0(KAISER_BETA);  // the same for every x
    double window = bessel_i0(KAISER_BETA * std::sqrt(std::max(0.0, 1.0 - r * r))) / window_peak;
    return sinc * window;
}

// A clock as a sample position: the sample at or before it, and how far past it in clocks
// times the sample rate. The product fits 64 bits for the first years of a run, where the
// divide is the processor's own.
struct SamplePosition {
    uint64_t sample, remainder;
};
SamplePosition sample_position(uint64_t clock, uint32_t sample_rate, uint64_t clock_rate) {
    if (clock <= UINT64_MAX / sample_rate) {
        uint64_t position = clock * sample_rate;
        return {position / clock_rate, position % clock_rate};
    }
    unsigned __int128 position = static_cast<unsigned __int128>(clock) * sample_rate;
    return {static_cast<uint64_t>(position / clock_rate),
            static_cast<uint64_t>(position % clock_rate)};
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
            for (int k = 0; k < TAPS; ++k)
                CONTRACT(std::abs(rows[p][k]) < UNIT - TAPS,
                         "a tap, and so one between two rows, is less than one level");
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
      deltas_(capacity + TAPS, 0),
      // Spans at least TAPS long with a gap between each two, in capacity + TAPS samples.
      spans_((capacity + TAPS) / (TAPS + 1) + 2) {
    kernel();
}

double BandLimitedBuffer::step_peak() { return kernel().peak; }
double BandLimitedBuffer::total_variation() { return kernel().total_variation; }
const int32_t* BandLimitedBuffer::kernel_row(int phase) { return kernel().rows[phase]; }

void BandLimitedBuffer::add_step(uint64_t clock, int delta) {
    CONTRACT(clock >= step_clock_ && clock >= frame_clock_,
             "samples before the last end_frame() are final, and the level between two "
             "steps is only right if they come in time order");
    step_clock_ = clock;
    steps_level_ += delta;
    CONTRACT(steps_level_ >= -LEVEL_LIMIT && steps_level_ <= LEVEL_LIMIT,
             "the levels stay within 2^20, where every sum converts to a sample exactly");
    auto [sample, remainder] = sample_position(clock, sample_rate_, clock_rate_);

    // The step's taps fall on samples sample + 1 ... sample + TAPS.
    size_t first = static_cast<size_t>(sample + 1 - first_sample_);
    CONTRACT(first <= capacity_, "the buffer holds capacity() samples past the first unread");

    // The phase in 1/65536ths of a table step: row p, and t of the way to row p + 1.
    uint64_t fine = (remainder * (uint64_t(PHASES) << 16)) / clock_rate_;
    int p = static_cast<int>(fine >> 16);
    int32_t t = static_cast<int32_t>(fine & 0xFFFF);

    // Each tap is a + floor((b - a) * t / 65536), worked in 32 bits so that the loop is
    // vectorised: the difference is split at bit 16, and the low half's product fits
    // unsigned. The row's sum wraps around 2^32, but it lies within TAPS of UNIT.
    const int32_t* a = kernel().rows[p];
    const int32_t* b = kernel().rows[p + 1];
    int32_t taps[TAPS];
    uint32_t row_sum = 0;
    for (int k = 0; k < TAPS; ++k) {
        int32_t d = b[k] - a[k];
        int32_t low = static_cast<int32_t>((static_cast<uint32_t>(d & 0xFFFF) * uint32_t(t)) >> 16);
        taps[k] = a[k] + (d >> 16) * t + low;
        row_sum += static_cast<uint32_t>(taps[k]);
    }
    taps[CENTRE_TAP] += static_cast<int32_t>(uint32_t(UNIT) - row_sum);  // exactly one level
    // Added in parts of at most two levels: a tap is less than one level, so a tap times a part
    // fits 32 bits, and the loop is vectorised.
    int64_t* out = &deltas_[first];
    for (int left = delta; left != 0;) {
        int32_t part = std::clamp(left, -2, 2);
        for (int k = 0; k < TAPS; ++k) out[k] += taps[k] * part;
        left -= part;
    }
    used_ = std::max(used_, first + TAPS);
    note_span(sample + 1);
}

void BandLimitedBuffer::note_span(uint64_t begin) {
    // Steps come in time order, so a kernel begins at or after the last one began.
    if (span_count_ > 0) {
        Span& last = spans_[(span_head_ + span_count_ - 1) % spans_.size()];
        if (begin <= last.end) {
            last.end = begin + TAPS;
            return;
        }
    }
    CONTRACT(span_count_ < spans_.size(), "the spans within the buffer's reach fit its ring");
    spans_[(span_head_ + span_count_) % spans_.size()] = Span{begin, begin + TAPS};
    ++span_count_;
}

void BandLimitedBuffer::end_frame(uint64_t clock) {
    if (clock < frame_clock_) return;
    frame_clock_ = clock;
    uint64_t end = sample_position(clock, sample_rate_, clock_rate_).sample + 1;
    end = std::min<uint64_t>(end, first_sample_ + capacity_);
    complete_end_ = std::max(complete_end_, end);
}

size_t BandLimitedBuffer::read_samples(float* out, size_t count) {
    size_t n = std::min(count, samples_available());
    for (size_t j = 0; j < n;) {
        uint64_t at = first_sample_ + j;
        size_t stop = n;
        if (span_count_ > 0) {
            Span& span = spans_[span_head_];
            if (span.begin <= at) {
                stop = static_cast<size_t>(std::min<uint64_t>(span.end, first_sample_ + n) -
                                           first_sample_);
                integrate(j, stop, out);
                if (first_sample_ + stop == span.end) {
                    span_head_ = (span_head_ + 1) % spans_.size();
                    --span_count_;
                } else {
                    span.begin = first_sample_ + stop;
                }
                j = stop;
                continue;
            }
            stop = static_cast<size_t>(std::min<uint64_t>(span.begin, first_sample_ + n) -
                                       first_sample_);
        }
        std::fill(out + j, out + stop, sample_of(level_));  // a plateau: the level held
        j = stop;
    }

    // Every difference read is 0 again: the ones after them move to the front.
    size_t used = std::max(used_, n);
    std::copy(deltas_.begin() + n, deltas_.begin() + used, deltas_.begin());
    std::fill(deltas_.begin() + std::max(n, used - n), deltas_.begin() + used, 0);
    used_ = used - n;
    first_sample_ += n;
    return n;
}

namespace {

// `level` as a double, for |level| < 2^51: its bits added to those of 1.5 * 2^52 make that
// number plus `level` (the mantissa holds it), and taking 1.5 * 2^52 away leaves `level`
// exactly, as a conversion would, but in a form the vectoriser takes without AVX-512.
inline double exact_double(int64_t level) {
    constexpr double OFFSET = 6755399441055744.0;  // 1.5 * 2^52
    return std::bit_cast<double>(static_cast<uint64_t>(level) + std::bit_cast<uint64_t>(OFFSET)) -
           OFFSET;
}

}  // namespace

void BandLimitedBuffer::integrate(size_t from, size_t to, float* out) {
    int64_t* __restrict d = deltas_.data();
    int64_t level = level_;
    for (size_t j = from; j < to; ++j) {
        level += d[j];
        d[j] = level;  // for the moment, the level itself
    }
    level_ = level;
    const double scale = scale_;
    for (size_t j = from; j < to; ++j) {
        out[j] = static_cast<float>(exact_double(d[j]) * scale);
        d[j] = 0;
    }
}
