// A picture of a run: the produced frequency against time as steps, one per tone, the turns
// marked, titled with the command line and the date. Plain SVG: valid XML that browsers and
// rsvg-convert draw.
#ifndef WAVOR_RECORD_RUN_PLOT_H
#define WAVOR_RECORD_RUN_PLOT_H

#include <string>
#include <vector>

struct PlotStep {
    double start_s, end_s;  // since the first tone
    double hz;              // produced
    bool turn;              // the sweep turned to this tone
};

std::string plot_svg(const std::vector<PlotStep>& steps, const std::string& title,
                     const std::string& date);

// Tick marks for [low, high]: a round step (1, 2 or 5 times a power of ten) giving about
// `wanted` ticks, and the decimals its labels need.
struct Ticks {
    double first, step;
    int count;
    int decimals;
};
Ticks round_ticks(double low, double high, int wanted);

#endif
