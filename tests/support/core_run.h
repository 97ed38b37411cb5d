// Helpers for driving the core on the test platform: command words from a line of text, and the
// report lines the tone loop prints.
#ifndef WAVOR_CORE_RUN_H
#define WAVOR_CORE_RUN_H

#include <stdint.h>

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "run/command_line.h"
#include "run/report_line.h"
#include "run/tone_loop.h"
#include "test_platform.h"

// How the screen is scrolled clear: 24 newlines.
inline const std::string CLEAR(24, '\n');

// Argument words as a command tail split at blanks (no quoting needed here).
struct Words {
    explicit Words(const std::string& line) {
        std::istringstream in(line);
        for (std::string word; in >> word;) texts.push_back(word);
        for (const std::string& text : texts) pointers.push_back(text.c_str());
    }
    int count() const { return (int)pointers.size(); }
    const char* const* data() const { return pointers.data(); }
    std::vector<std::string> texts;
    std::vector<const char*> pointers;
};

// Scripted keys given by their codes (an extended key is 0 and then its scan code).
inline std::string keys(std::initializer_list<uint8_t> codes) {
    return std::string(codes.begin(), codes.end());
}

inline RunSettings parse(const std::string& line) {
    Words words(line);
    return parse_command_line(words.count(), words.data());
}

// The one report line printed for `current`, on a fresh platform.
inline std::string report(uint16_t current) {
    test_platform::reset();
    print_report_line(current);
    return test_platform::output();
}

// The requested frequency of every report line printed so far, in hundredths.
inline std::vector<uint32_t> reported_tones() {
    std::vector<uint32_t> tones;
    const std::string& out = test_platform::output();
    const std::string marker = "Frequency requested= ";
    for (size_t at = out.find(marker); at != std::string::npos; at = out.find(marker, at + 1)) {
        double hertz = std::strtod(out.c_str() + at + marker.size(), nullptr);
        tones.push_back((uint32_t)std::llround(hertz * 100));
    }
    return tones;
}

#endif
