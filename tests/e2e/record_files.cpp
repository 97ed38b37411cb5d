/*
 * Turns what a run wrote back into plain values a test can compare. The text parsers take a file's
 * content, not its path: lines_of cuts it with split, and the parser then reads it line by line.
 * They report bad input as a non-fatal test failure and carry on, so the caller still gets what
 * could be read. The two libsndfile readers take a path, open and close the file within the call,
 * and return an empty result when it cannot be opened.
 */
#include "record_files.h"

#include <sstream>

#include <gtest/gtest.h>
#include <sndfile.h>

namespace sound_e2e {

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    // getline yields nothing after a final separator, so "a,b," would lose its empty third field
    // without this. Empty text gives no parts at all.
    if (!text.empty() && text.back() == separator) parts.push_back("");
    return parts;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines = split(text, '\n');
    // A final newline starts no new line: "a\nb\n" splits into "a", "b" and "", and just that last
    // "" is dropped.
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

std::vector<Row> parse_csv(const std::string& text) {
    std::vector<std::string> lines = lines_of(text);
    std::vector<Row> rows;
    if (lines.empty()) return rows;
    std::vector<std::string> header = split(lines[0], ',');
    for (size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string> fields;
        std::string field;
        bool quoted = false;
        const std::string& line = lines[i];
        for (size_t k = 0; k < line.size(); ++k) {
            char c = line[k];
            // Inside quotes a doubled quote stands for one quote. It must be tested before the
            // single quote below, which would close the field: "a ""b"", c" reads as a "b", c.
            if (quoted && c == '"' && k + 1 < line.size() && line[k + 1] == '"') {
                field += '"';
                ++k;
            } else if (c == '"') {
                quoted = !quoted;
            } else if (c == ',' && !quoted) {
                fields.push_back(field);
                field.clear();
            } else {
                field += c;
            }
        }
        fields.push_back(field);
        EXPECT_EQ(fields.size(), header.size()) << "line " << i << ": " << line;
        Row row;
        // The check above does not stop the test, so the loop ends at the shorter of header and
        // fields.
        for (size_t k = 0; k < header.size() && k < fields.size(); ++k) row[header[k]] = fields[k];
        rows.push_back(row);
    }
    return rows;
}

std::vector<Row> parse_jsonl(const std::string& text) {
    std::vector<Row> rows;
    for (const std::string& line : lines_of(text)) {
        Row row;
        size_t at = 0;
        auto fail = [&] { ADD_FAILURE() << "not a flat JSON object: " << line; };
        auto read_string = [&](std::string& out) {
            if (line[at] != '"') return false;
            for (++at; at < line.size() && line[at] != '"'; ++at) {
                // The backslash is skipped and the next character kept, so an escaped quote does
                // not end the string.
                if (line[at] == '\\') ++at;
                out += line[at];
            }
            ++at;
            return true;
        };
        if (line.empty() || line[0] != '{' || line.back() != '}') {
            fail();
            continue;
        }
        at = 1;
        while (at < line.size() - 1) {
            std::string key, value;
            if (!read_string(key) || line[at++] != ':') {
                fail();
                break;
            }
            if (line[at] == '"') {
                read_string(value);
            } else {
                // An unquoted value runs to the next comma or the closing brace, as 440 does in
                // {"hz":440}.
                size_t end = line.find_first_of(",}", at);
                value = line.substr(at, end - at);
                at = end;
                if (value == "null") value = "";
            }
            row[key] = value;
            if (line[at] == ',') ++at;
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<Label> parse_labels(const std::string& text) {
    std::vector<Label> labels;
    for (const std::string& line : lines_of(text)) {
        std::vector<std::string> fields = split(line, '\t');
        EXPECT_EQ(fields.size(), 3u) << "a label is start TAB end TAB text: " << line;
        if (fields.size() != 3) continue;
        char* end = nullptr;
        double start = strtod(fields[0].c_str(), &end);
        // strtod leaves end at the first character it did not use, so 1.5x fails here.
        EXPECT_EQ(*end, '\0') << line;
        double stop = strtod(fields[1].c_str(), &end);
        EXPECT_EQ(*end, '\0') << line;
        labels.push_back({start, stop, fields[2]});
    }
    return labels;
}

std::vector<Cue> read_cues(const std::string& path) {
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    std::vector<Cue> cues;
    if (file == nullptr) return cues;
    uint32_t count = 0;
    sf_command(file, SFC_GET_CUE_COUNT, &count, sizeof count);
    // Sized from the file's own cue count, because the points follow the count in one block.
    std::vector<char> room(sizeof(uint32_t) + count * sizeof(SF_CUE_POINT) + 64);
    auto* all = reinterpret_cast<SF_CUES*>(room.data());
    if (count > 0 && sf_command(file, SFC_GET_CUE, all, (int)room.size())) {
        for (uint32_t i = 0; i < all->cue_count; ++i) {
            cues.push_back({all->cue_points[i].sample_offset, all->cue_points[i].name});
        }
    }
    sf_close(file);
    return cues;
}

std::string recording_tag(const std::string& path, int kind) {
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) return "";
    const char* text = sf_get_string(file, kind);
    // The text belongs to the open file, so it is copied before sf_close. A tag that is not set
    // comes back as null.
    std::string tag = text != nullptr ? text : "";
    sf_close(file);
    return tag;
}

}  // namespace sound_e2e
