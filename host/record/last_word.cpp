#include "record/last_word.h"

#include <math.h>
#include <stdio.h>

std::string duration_text(double seconds) {
    char text[64];
    if (seconds < 60) {
        snprintf(text, sizeof text, "%.2f s", seconds);
    } else if (seconds < 3600) {
        int minutes = (int)(seconds / 60);
        snprintf(text, sizeof text, "%d min %05.2f s", minutes, seconds - minutes * 60.0);
    } else {
        long long whole = llround(seconds);
        snprintf(text, sizeof text, "%lld h %02lld min %02lld s", whole / 3600, whole / 60 % 60,
                 whole % 60);
    }
    return text;
}

std::string last_word(const std::vector<ToneRow>& rows, const std::vector<uint64_t>& tone_ends,
                      uint64_t first_clock, const std::string& recording, const std::string& log) {
    size_t tones = 0;
    uint64_t sounded = 0;
    const ToneRow* last = nullptr;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].event == RowEvent::Stop) continue;
        ++tones;
        last = &rows[i];
        uint64_t start = rows[i].clock + first_clock;
        if (tone_ends[i] > start) sounded += tone_ends[i] - start;
    }
    std::string word = "wavor: " + std::to_string(tones) + (tones == 1 ? " tone, " : " tones, ") +
                       duration_text(clocks_to_seconds(sounded)) + " of tone";
    if (last != nullptr) {
        word += "; the last " + requested_hz_text(last->requested) + " Hz (produced " +
                produced_hz_text(last->divisor) + " Hz)";
    }
    if (!recording.empty()) word += "; recorded in " + recording;
    if (!log.empty()) word += "; logged in " + log;
    return word;
}
