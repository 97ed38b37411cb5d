#include "pc/band_limited_buffer.h"

#include <algorithm>
#include <cstring>

#include "contract.h"
#include "pc/band_limited_kernel.h"
#include "pc/wider_loops.h"

namespace {

constexpr int PHASES = KernelTable::PHASES;
constexpr int TAPS = KernelTable::TAPS;
constexpr int CENTRE_TAP = KernelTable::CENTRE_TAP;
constexpr int64_t UNIT = KernelTable::UNIT;
// A gap between two kernels' spans this short, or shorter, is read as part of them.
constexpr uint64_t SHORT_GAP = 16;
// A position's fraction of a sample: PHASE_BITS pick the table's row, the FRACTION_BITS below
// them how far it is to the next row.
constexpr int PHASE_BITS = 8;
constexpr int FRACTION_BITS = 16;
constexpr int FINE_BITS = PHASE_BITS + FRACTION_BITS;
static_assert(PHASES == 1 << PHASE_BITS);

// `clocks` * `sample_rate` as whole samples and a remainder in clocks times the sample rate.
// The product fits 64 bits for the first years of a run, where the divide is the processor's own.
struct SamplePosition {
    uint64_t sample, remainder;
};
SamplePosition sample_position(uint64_t clocks, uint32_t sample_rate, uint64_t clock_rate) {
    if (clocks <= UINT64_MAX / sample_rate) {
        uint64_t position = clocks * sample_rate;
        return {position / clock_rate, position % clock_rate};
    }
    unsigned __int128 position = static_cast<unsigned __int128>(clocks) * sample_rate;
    return {static_cast<uint64_t>(position / clock_rate),
            static_cast<uint64_t>(position % clock_rate)};
}

// The taps, the same for every buffer, kept as data (pc/band_limited_kernel.h).
const KernelTable& kernel() { return BAND_LIMITED_KERNEL; }

// The sample loops below are compiled for several processors (pc/wider_loops.h); each version
// computes the same numbers.

// Adds `delta` times the step at `t` 65536ths of the way from table row `a` to row `b` to the
// differences out[0 .. TAPS). Each tap is a + floor((b - a) * t / 65536), worked in 32 bits: the
// difference is split at bit 16, and the low half's product fits unsigned. The differences are
// kept modulo 2^32, so the row's sum and the products may wrap.
WIDER_WHERE_THE_PROCESSOR_HAS_IT void add_kernel(uint32_t* out, const int32_t* a, const int32_t* b,
                                                 int32_t t, int32_t delta) {
    uint32_t row_sum = 0;
    for (int k = 0; k < TAPS; ++k) {
        int32_t d = b[k] - a[k];
        int32_t low = static_cast<int32_t>((static_cast<uint32_t>(d & 0xFFFF) * uint32_t(t)) >> 16);
        uint32_t tap = static_cast<uint32_t>(a[k] + (d >> 16) * t + low);
        row_sum += tap;
        out[k] += tap * uint32_t(delta);
    }
    // The centre tap takes what the row lacks of exactly one level.
    out[CENTRE_TAP] += (uint32_t(UNIT) - row_sum) * uint32_t(delta);
}

// Eight differences or levels side by side, as the compiler's vector types (the processor's
// vector registers where it has them, plain arrays where not).
typedef uint32_t Lanes __attribute__((vector_size(32)));
typedef int32_t SignedLanes __attribute__((vector_size(32)));
typedef double DoubleLanes __attribute__((vector_size(64)));
typedef float FloatLanes __attribute__((vector_size(32)));

// Reads `count` samples of a kernel's span: each the running sum of the differences, after
// `level`, as a sample; leaves the differences 0 and returns the level after the last.
WIDER_WHERE_THE_PROCESSOR_HAS_IT uint32_t integrate(uint32_t* __restrict d, size_t count,
                                                    uint32_t level, double scale,
                                                    float* __restrict out) {
    const Lanes zero = {};
    Lanes carried = zero + level;  // the level before the next eight, in every lane
    size_t j = 0;
    for (; j + 8 <= count; j += 8) {
        // The running sum of eight in three additions: each lane adds the lane 1, then 2,
        // then 4 before it (zero where there is none), and then the level before them.
        Lanes x;
        memcpy(&x, d + j, sizeof x);
        x += __builtin_shufflevector(zero, x, 0, 8, 9, 10, 11, 12, 13, 14);
        x += __builtin_shufflevector(zero, x, 0, 1, 8, 9, 10, 11, 12, 13);
        x += __builtin_shufflevector(zero, x, 0, 1, 2, 3, 8, 9, 10, 11);
        x += carried;
        carried = __builtin_shufflevector(x, x, 7, 7, 7, 7, 7, 7, 7, 7);
        memcpy(d + j, &zero, sizeof zero);
        // A level within 2^31 is exact as a double; the product is rounded to double and then
        // to float, as for every sample.
        FloatLanes samples = __builtin_convertvector(
            __builtin_convertvector(SignedLanes(x), DoubleLanes) * scale, FloatLanes);
        memcpy(out + j, &samples, sizeof samples);
    }
    level = carried[0];
    for (; j < count; ++j) {
        level += d[j];
        d[j] = 0;
        out[j] = static_cast<float>(static_cast<double>(static_cast<int32_t>(level)) * scale);
    }
    return level;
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
    CONTRACT(clock_rate > 0 && clock_rate < (uint64_t(1) << 32),
             "a remainder in clocks, FINE_BITS further on, fits 64 bits");
}

// Exact both ways: UNIT is a power of two.
float BandLimitedBuffer::scale() const { return static_cast<float>(scale_ * double(UNIT)); }

double BandLimitedBuffer::step_peak() { return kernel().peak; }
double BandLimitedBuffer::total_variation() { return kernel().total_variation; }
const int32_t* BandLimitedBuffer::kernel_row(int phase) { return kernel().rows[phase]; }

BandLimitedBuffer::Position BandLimitedBuffer::position_of(uint64_t clocks) const {
    auto [sample, remainder] = sample_position(clocks, sample_rate_, clock_rate_);
    uint64_t fine = remainder << FINE_BITS;
    return {sample, static_cast<uint32_t>(fine / clock_rate_), fine % clock_rate_};
}

void BandLimitedBuffer::move_step_to(uint64_t clock) {
    if (!stepped_) {
        step_at_ = position_of(clock);
        step_clock_ = clock;
        stepped_ = true;
        return;
    }
    uint64_t clocks = clock - step_clock_;
    Distance* distance = distances_[0].clocks == clocks   ? &distances_[0]
                         : distances_[1].clocks == clocks ? &distances_[1]
                                                          : nullptr;
    if (distance == nullptr) {
        distance = &distances_[next_distance_];
        next_distance_ ^= 1;
        *distance = Distance{clocks, position_of(clocks)};
    }
    // The sum of the two positions, each part carried into the next.
    Position& at = step_at_;
    const Position& by = distance->position;
    at.rest += by.rest;
    uint32_t carry = at.rest >= clock_rate_;
    if (carry) at.rest -= clock_rate_;
    at.fine += by.fine + carry;
    at.sample += by.sample + (at.fine >> FINE_BITS);
    at.fine &= (1u << FINE_BITS) - 1;
    step_clock_ = clock;
}

void BandLimitedBuffer::add_step(uint64_t clock, int delta) {
    CONTRACT(clock >= step_clock_ && clock >= frame_clock_,
             "samples before the last end_frame() are final, and the level between two "
             "steps is only right if they come in time order");
    steps_level_ += delta;
    CONTRACT(steps_level_ >= -1 && steps_level_ <= 1,
             "the levels are -1, 0 and +1: the band-limited level then stays within 2^31 in "
             "fixed point, and its differences are kept in 32 bits");
    move_step_to(clock);
    const Position& at = step_at_;

    // The step's taps fall on samples sample + 1 ... sample + TAPS.
    size_t first = static_cast<size_t>(at.sample + 1 - first_sample_);
    CONTRACT(first <= capacity_, "the buffer holds capacity() samples past the first unread");
    int p = static_cast<int>(at.fine >> FRACTION_BITS);
    int32_t t = static_cast<int32_t>(at.fine & ((1u << FRACTION_BITS) - 1));
    const KernelTable& table = kernel();
    add_kernel(&deltas_[first], table.rows[p], table.rows[p + 1], t, delta);
    used_ = std::max(used_, first + TAPS);
    note_span(at.sample + 1);
}

void BandLimitedBuffer::note_span(uint64_t begin) {
    // Steps come in time order, so a kernel begins at or after the last one began. A gap of a
    // few samples is summed with the spans on either side of it: summing its zeros costs less
    // than ending one span and starting the next.
    if (span_count_ > 0) {
        Span& last = spans_[span_index(span_head_ + span_count_ - 1)];
        if (begin <= last.end + SHORT_GAP) {
            last.end = begin + TAPS;
            return;
        }
    }
    CONTRACT(span_count_ < spans_.size(), "the spans within the buffer's reach fit its ring");
    spans_[span_index(span_head_ + span_count_)] = Span{begin, begin + TAPS};
    ++span_count_;
}

void BandLimitedBuffer::end_frame(uint64_t clock) {
    if (clock < frame_clock_) return;
    frame_clock_ = clock;
    uint64_t end = sample_position(clock, sample_rate_, clock_rate_).sample + 1;
    end = std::min<uint64_t>(end, first_sample_ + capacity_);
    complete_end_ = std::max(complete_end_, end);
}

void BandLimitedBuffer::start_at(uint64_t sample, int level) {
    CONTRACT(level >= -1 && level <= 1, "the levels are -1, 0 and +1");
    // What is left unread (kernels reaching past the last read) belongs to no stretch now.
    std::fill(deltas_.begin(), deltas_.begin() + used_, 0);
    used_ = 0;
    span_head_ = span_count_ = 0;
    // The first step to add may sit TAPS samples before `sample`, its kernel beginning on
    // the sample after it.
    first_sample_ = complete_end_ = sample >= TAPS - 1 ? sample - (TAPS - 1) : 0;
    frame_clock_ = step_clock_ = 0;
    stepped_ = false;
    steps_level_ = level;
    // Each step adds exactly its height in levels once its kernel is over, so the steps
    // before have added this.
    level_ = uint32_t(level) * uint32_t(UNIT);
}

uint64_t BandLimitedBuffer::first_clock_reaching(uint64_t sample) const {
    // A step's kernel covers the TAPS samples after its place, its clock in samples rounded
    // down: it reaches `sample` from the place sample - TAPS on.
    if (sample < TAPS) return 0;
    unsigned __int128 clocks =
        (unsigned __int128)(sample - TAPS) * clock_rate_ + (sample_rate_ - 1);
    return static_cast<uint64_t>(clocks / sample_rate_);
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
                level_ = integrate(&deltas_[j], stop - j, level_, scale_, out + j);
                if (first_sample_ + stop == span.end) {
                    span_head_ = span_index(span_head_ + 1);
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
        std::fill(out + j, out + stop,
                  sample_of(static_cast<int32_t>(level_)));  // a plateau: the level held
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
