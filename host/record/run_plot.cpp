/*
 * Builds the whole picture as one string of SVG. The steps are scanned once for the longest time
 * and the frequency range, which fix the two mappings from seconds and hertz to picture
 * coordinates; grid, labels, step line and turn marks all go through these. round_ticks picks the
 * grid values for both axes, and text from the caller is escaped before it goes in. Later elements
 * are painted over earlier ones, so the order of the appends matters.
 */
#include "record/run_plot.h"

#include <math.h>
#include <stdio.h>

#include <algorithm>

namespace {

// The margins leave a plot area of 840 by 410 for the steps; titles, tick labels and axis names go
// in the margins.
const double WIDTH = 960, HEIGHT = 540;
const double LEFT = 90, RIGHT = 30, TOP = 60, BOTTOM = 70;

// The time axis in the unit the run's length suits.
struct TimeUnit {
    const char* name;
    double seconds;
};

// The limits are exclusive: 179 s stays in seconds, 180 s is shown as 3 min, and 10800 s as 3 h.
TimeUnit unit_for(double seconds) {
    if (seconds < 180) return {"s", 1};
    if (seconds < 3 * 3600) return {"min", 60};
    return {"h", 3600};
}

std::string number(double value, int decimals) {
    char text[48];
    snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string s = text;
    // With no decimals, a small negative value such as -0.3 is printed as "-0".
    return s == "-0" ? "0" : s;
}

std::string px(double value) { return number(value, 2); }

// Text fit for XML: markup characters escaped, control characters and bytes that are not
// UTF-8 replaced, since a command line's words may hold anything.
std::string xml_text(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = (unsigned char)text[i];
        // The lead byte tells the length of the sequence: 0xE2 >> 4 is 14, so three bytes. A
        // continuation byte in this place gives 0 and is refused.
        size_t length = c < 0x80         ? 1
                        : (c >> 5) == 6  ? 2
                        : (c >> 4) == 14 ? 3
                        : (c >> 3) == 30 ? 4
                                         : 0;
        // The length is checked against the end first, so the loop below never reads past a
        // sequence cut short.
        bool valid = length > 0 && i + length <= text.size();
        for (size_t k = 1; valid && k < length; ++k) valid = ((unsigned char)text[i + k] >> 6) == 2;
        if (!valid) {
            out += "\xEF\xBF\xBD";  // the replacement character
            // Only one byte is skipped, so a good character right after a broken sequence is still
            // kept.
            ++i;
            continue;
        }
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"')
            out += "&quot;";
        else if (c < 0x20)
            out += ' ';
        else
            out.append(text, i, length);
        i += length;
    }
    return out;
}

}  // namespace

// Takes the first of 1, 2, 5 or 10 times a power of ten that is no smaller than span / wanted. For
// 0 to 10 with 8 wanted, the rough step is 1.25 and the power 1, so the step is 2, with 6 ticks
// from 0 and no decimals.
Ticks round_ticks(double low, double high, int wanted) {
    double span = high - low;
    // Written this way round, the test catches a NaN span as well as a zero or negative one.
    if (!(span > 0)) span = 1;
    double rough = span / wanted;
    double power = pow(10, floor(log10(rough)));
    double step = power;
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        step = m * power;
        if (step >= rough * (1 - 1e-9)) break;  // a span such as 440.3 - 440.0 is a hair off
    }
    double first = ceil(low / step - 1e-9) * step;
    int count = (int)floor((high - first) / step + 1e-9) + 1;
    // A step of 0.5 has a logarithm of about -0.3, whose floor of -1 gives one decimal; steps of 1
    // and more give none. The small addition keeps a logarithm a hair under a whole number from
    // adding a decimal.
    int decimals = std::max(0, (int)-floor(log10(step) + 1e-9));
    return {first, step, count, decimals};
}

std::string plot_svg(const std::vector<PlotStep>& steps, const std::string& title,
                     const std::string& date) {
    double end_s = 0, low_hz = 1e9, high_hz = 0;
    for (const PlotStep& s : steps) {
        end_s = std::max(end_s, s.end_s);
        low_hz = std::min(low_hz, s.hz);
        high_hz = std::max(high_hz, s.hz);
    }
    // Without steps the starting values would leave low above high; with both at 0, the axis runs
    // from -1 to 1.
    if (steps.empty()) low_hz = high_hz = 0;
    // x_of divides by this, so a run of no length is drawn as one second.
    if (!(end_s > 0)) end_s = 1;
    // A little room above and below the steps; one tone alone gets a hertz either side.
    double pad = high_hz > low_hz ? (high_hz - low_hz) * 0.08 : 1;
    // The range now has a height for y_of to divide by: 400 to 500 Hz becomes 392 to 508, and 440
    // Hz alone 439 to 441.
    low_hz -= pad;
    high_hz += pad;

    TimeUnit unit = unit_for(end_s);
    double plot_w = WIDTH - LEFT - RIGHT, plot_h = HEIGHT - TOP - BOTTOM;
    auto x_of = [&](double s) { return LEFT + s / end_s * plot_w; };
    // SVG's y grows downwards, so high_hz lands at the top edge, 60, and low_hz at the bottom,
    // 470.
    auto y_of = [&](double hz) { return TOP + (high_hz - hz) / (high_hz - low_hz) * plot_h; };

    std::string svg;
    svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + px(WIDTH) + "\" height=\"" +
           px(HEIGHT) + "\" viewBox=\"0 0 " + px(WIDTH) + " " + px(HEIGHT) +
           "\" font-family=\"sans-serif\" font-size=\"13\">\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    svg += "<text class=\"title\" x=\"" + px(WIDTH / 2) +
           "\" y=\"30\" text-anchor=\"middle\" font-size=\"16\">" + xml_text(title) +
           " \xE2\x80\x94 " + xml_text(date) + "</text>\n";

    // Grid, ticks and their labels.
    Ticks x_ticks = round_ticks(0, end_s / unit.seconds, 8);
    for (int i = 0; i < x_ticks.count; ++i) {
        double value = x_ticks.first + i * x_ticks.step;
        // Ticks are in the axis unit, x_of takes seconds: in a run of 600 s the tick at 4 min is
        // 240 s, at x = 426.
        double x = x_of(value * unit.seconds);
        svg += "<line x1=\"" + px(x) + "\" y1=\"" + px(TOP) + "\" x2=\"" + px(x) + "\" y2=\"" +
               px(TOP + plot_h) + "\" stroke=\"#e0e0e0\"/>\n";
        svg += "<text class=\"x-tick\" x=\"" + px(x) + "\" y=\"" + px(TOP + plot_h + 18) +
               "\" text-anchor=\"middle\">" + number(value, x_ticks.decimals) + "</text>\n";
    }
    Ticks y_ticks = round_ticks(low_hz, high_hz, 6);
    for (int i = 0; i < y_ticks.count; ++i) {
        double value = y_ticks.first + i * y_ticks.step;
        double y = y_of(value);
        svg += "<line x1=\"" + px(LEFT) + "\" y1=\"" + px(y) + "\" x2=\"" + px(LEFT + plot_w) +
               "\" y2=\"" + px(y) + "\" stroke=\"#e0e0e0\"/>\n";
        svg += "<text class=\"y-tick\" x=\"" + px(LEFT - 8) + "\" y=\"" + px(y + 4) +
               "\" text-anchor=\"end\">" + number(value, y_ticks.decimals) + "</text>\n";
    }
    svg += "<rect x=\"" + px(LEFT) + "\" y=\"" + px(TOP) + "\" width=\"" + px(plot_w) +
           "\" height=\"" + px(plot_h) + "\" fill=\"none\" stroke=\"black\"/>\n";
    svg += "<text x=\"" + px(LEFT + plot_w / 2) + "\" y=\"" + px(HEIGHT - 20) +
           "\" text-anchor=\"middle\">time (" + unit.name + ")</text>\n";
    svg += "<text x=\"20\" y=\"" + px(TOP + plot_h / 2) +
           "\" text-anchor=\"middle\" transform=\"rotate(-90 20 " + px(TOP + plot_h / 2) +
           ")\">produced frequency (Hz)</text>\n";

    // The steps: each tone from its start to its end at its frequency.
    if (!steps.empty()) {
        std::string path;
        for (const PlotStep& s : steps) {
            // One path runs through all tones, so the end of each is joined to the start of the
            // next: upright where they meet in time, slanting across a gap if the frequency
            // changes.
            path += (path.empty() ? "M" : " L") + px(x_of(s.start_s)) + "," + px(y_of(s.hz));
            path += " L" + px(x_of(s.end_s)) + "," + px(y_of(s.hz));
        }
        svg += "<path id=\"steps\" d=\"" + path +
               "\" fill=\"none\" stroke=\"#1f5fbf\" stroke-width=\"2\"/>\n";
    }
    bool any_turn = false;
    for (const PlotStep& s : steps) {
        if (!s.turn) continue;
        any_turn = true;
        svg += "<circle class=\"turn\" cx=\"" + px(x_of(s.start_s)) + "\" cy=\"" + px(y_of(s.hz)) +
               "\" r=\"5\" fill=\"none\" stroke=\"#c03030\" stroke-width=\"2\"/>\n";
    }
    // The key to the circles stands above the plot's right end, and only when a turn was drawn.
    if (any_turn) {
        svg += "<circle cx=\"" + px(LEFT + plot_w - 60) + "\" cy=\"" + px(TOP - 12) +
               "\" r=\"5\" fill=\"none\" stroke=\"#c03030\" stroke-width=\"2\"/>\n";
        svg += "<text x=\"" + px(LEFT + plot_w - 50) + "\" y=\"" + px(TOP - 8) + "\">turn</text>\n";
    }
    svg += "</svg>\n";
    return svg;
}
