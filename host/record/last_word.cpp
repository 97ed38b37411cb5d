/*
 * Sums up a run in one sentence. One last_word counts the tones and adds up their time from the
 * rows, then hands the totals to the other, which composes the text, so both word it alike. The
 * clauses are joined by "; ", and wrapped_word breaks at exactly that mark, so the two must agree
 * on it.
 */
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
        // Rounding comes before the split, so that neither minutes nor seconds can show 60: 7402.4
        // becomes 7402, then 2 h 03 min 22 s.
        long long whole = llround(seconds);
        snprintf(text, sizeof text, "%lld h %02lld min %02lld s", whole / 3600, whole / 60 % 60,
                 whole % 60);
    }
    return text;
}

std::string wrapped_word(const std::string& word, size_t columns) {
    const std::string indent(7, ' ');  // under the text after "wavor: "
    std::string text, line;
    for (size_t at = 0; at < word.size();) {
        size_t end = word.find("; ", at);
        // The part keeps its semicolon but not the space, which is put back only if the next part
        // joins the same line.
        std::string part = word.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
        at = end == std::string::npos ? word.size() : end + 2;
        if (line.empty()) {
            line = part;
        } else if (line.size() + 1 + part.size() <= columns) {
            line += " " + part;
        } else {
            text += line + "\n";
            line = indent + part;
        }
    }
    return text + line;
}

std::string last_word(const std::vector<ToneRow>& rows, const std::vector<int64_t>& tone_end_ns,
                      const std::string& recording, const std::string& log) {
    size_t tones = 0;
    int64_t sounded_ns = 0;
    const ToneRow* last = nullptr;
    // The two vectors run in parallel, so `tone_end_ns` needs an entry for every tone's row. A
    // tone whose end is not after its start is counted but adds no time.
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].event == RowEvent::Stop) continue;
        ++tones;
        last = &rows[i];
        if (tone_end_ns[i] > rows[i].since_ns) sounded_ns += tone_end_ns[i] - rows[i].since_ns;
    }
    return last_word(tones, sounded_ns, last, recording, log);
}

std::string last_word(size_t tones, int64_t sounded_ns, const ToneRow* last,
                      const std::string& recording, const std::string& log) {
    std::string word = "wavor: " + std::to_string(tones) + (tones == 1 ? " tone, " : " tones, ") +
                       duration_text((double)sounded_ns / 1e9) + " of tone";
    if (last != nullptr) {
        word += "; the last " + requested_hz_text(last->requested) + " Hz (produced " +
                produced_hz_text(last->divisor) + " Hz)";
    }
    if (!recording.empty()) word += "; recorded in " + recording;
    if (!log.empty()) word += "; logged in " + log;
    return word;
}
