// Makes pc/band_limited_kernel_table.cpp: the band-limited kernel's table of taps
// (pc/band_limited_kernel.h) computed from its constants and written as C++ data.
//
//     make_kernel_table FILE
//
// The build has a target for it: `cmake --build build --target kernel_table_source` writes the
// file in the source tree. A test runs this program and fails while the file kept there is not
// exactly what it writes.
#include <math.h>
#include <stdio.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "pc/band_limited_kernel.h"

namespace {

constexpr double CUTOFF = KernelTable::CUTOFF;
constexpr double KAISER_BETA = KernelTable::KAISER_BETA;
constexpr int STEPS_PER_PHASE = KernelTable::STEPS_PER_PHASE;
constexpr int WIDTH = KernelTable::WIDTH;
constexpr int PHASES = KernelTable::PHASES;
constexpr int TAPS = KernelTable::TAPS;
constexpr int CENTRE_TAP = KernelTable::CENTRE_TAP;
constexpr int64_t UNIT = KernelTable::UNIT;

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

// The step g as the integral of the impulse response on a grid of PHASES points per sample,
// normalised to end at 1, and the table's rows from it.
void compute(KernelTable& table) {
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
    table.peak = 0.0;
    table.total_variation = 0.0;
    for (int j = 0; j <= grid; ++j) {
        step[j] /= sum;
        table.peak = std::max(table.peak, step[j]);
        if (j > 0) table.total_variation += std::fabs(step[j] - step[j - 1]);
    }
    auto g = [&](int index) { return index <= 0 ? 0.0 : index >= grid ? 1.0 : step[index]; };

    for (int p = 0; p <= PHASES; ++p) {
        int32_t* row = table.rows[p];
        int64_t row_sum = 0;
        for (int k = 1; k <= TAPS; ++k) {
            double tap = g(k * PHASES - p) - g((k - 1) * PHASES - p);
            row[k - 1] = static_cast<int32_t>(std::llround(tap * UNIT));
            row_sum += row[k - 1];
        }
        // The centre tap takes the rounding's error, so that the row adds exactly one level.
        row[CENTRE_TAP] += static_cast<int32_t>(UNIT - row_sum);
    }
}

void append(std::string& text, const char* format, auto... values) {
    char line[200];
    snprintf(line, sizeof line, format, values...);
    text += line;
}

// The table as the source file: the constants it was made from checked against the header's,
// the rows, the step's figures, and the contracts checked on the data.
std::string source(const KernelTable& table) {
    std::string text;
    text +=
        "// The band-limited kernel's table of taps (pc/band_limited_kernel.h), made by\n"
        "// tools/make_kernel_table.cpp: not to be edited by hand. After a change to that\n"
        "// program or to the constants below, make it again with\n"
        "//     cmake --build build --target kernel_table_source\n"
        "// clang-format off\n"
        "#include \"pc/band_limited_kernel.h\"\n"
        "\n"
        "// The constants the table was made from.\n";
    append(text, "static_assert(KernelTable::CUTOFF == %a);  // %g\n", CUTOFF, CUTOFF);
    append(text, "static_assert(KernelTable::KAISER_BETA == %a);  // %g\n", KAISER_BETA,
           KAISER_BETA);
    append(text, "static_assert(KernelTable::STEPS_PER_PHASE == %d);\n", STEPS_PER_PHASE);
    append(text, "static_assert(KernelTable::WIDTH == %d);\n", WIDTH);
    append(text, "static_assert(KernelTable::PHASES == %d);\n", PHASES);
    append(text, "static_assert(KernelTable::TAPS == %d);\n", TAPS);
    append(text, "static_assert(KernelTable::CENTRE_TAP == %d);\n", CENTRE_TAP);
    append(text, "static_assert(KernelTable::UNIT == %lld);\n", static_cast<long long>(UNIT));
    text += "\nconstexpr KernelTable BAND_LIMITED_KERNEL = {\n    .rows = {\n";
    constexpr int PER_LINE = 7;
    for (int p = 0; p <= PHASES; ++p) {
        append(text, "        {  // phase %d / %d\n", p, PHASES);
        for (int k = 0; k < TAPS; ++k) {
            if (k % PER_LINE == 0) text += "           ";
            append(text, " %10d,", table.rows[p][k]);
            if (k % PER_LINE == PER_LINE - 1 || k == TAPS - 1) text += "\n";
        }
        text += "        },\n";
    }
    text += "    },\n";
    append(text, "    .peak = %a,  // %.17g\n", table.peak, table.peak);
    append(text, "    .total_variation = %a,  // %.17g\n", table.total_variation,
           table.total_variation);
    text +=
        "};\n"
        "\n"
        "static_assert(rows_add_one_level(BAND_LIMITED_KERNEL));\n"
        "static_assert(taps_are_below_one_level(BAND_LIMITED_KERNEL));\n"
        "static_assert(variation_fits_32_bits(BAND_LIMITED_KERNEL));\n";
    return text;
}

// Writes `text` to `path` whole (through a file beside it, renamed into place) or not at all.
bool write_whole(const std::string& path, const std::string& text) {
    std::string partial = path + ".partial";
    FILE* file = fopen(partial.c_str(), "wb");
    if (file == nullptr) return false;
    bool written = fwrite(text.data(), 1, text.size(), file) == text.size();
    written = fclose(file) == 0 && written;
    if (written && rename(partial.c_str(), path.c_str()) == 0) return true;
    remove(partial.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: make_kernel_table FILE\n");
        return 2;
    }
    static KernelTable table;
    compute(table);
    const char* broken = !rows_add_one_level(table)         ? "a row does not add one level"
                         : !taps_are_below_one_level(table) ? "a tap is not below one level"
                         : !variation_fits_32_bits(table)
                             ? "the step varies too much for the level to fit 32 bits"
                             : nullptr;
    if (broken != nullptr) {
        fprintf(stderr, "make_kernel_table: %s\n", broken);
        return 1;
    }
    if (!write_whole(argv[1], source(table))) {
        perror(argv[1]);
        return 1;
    }
    return 0;
}
