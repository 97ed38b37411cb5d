// The record of a run read back from its files: the tone log (CSV and JSON Lines), the
// label track and a recording's cue points and tags.
#ifndef WAVOR_E2E_RECORD_FILES_H
#define WAVOR_E2E_RECORD_FILES_H

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

namespace sound_e2e {

// One row of the log: its fields by the header's names.
using Row = std::map<std::string, std::string>;

std::vector<std::string> split(const std::string& text, char separator);
std::vector<std::string> lines_of(const std::string& text);

// CSV as the log writes it: a header line, then rows; a field with a comma or a quote is
// quoted. Fails the test on a line whose fields do not match the header.
std::vector<Row> parse_csv(const std::string& text);
// One flat JSON object a line: string, number and null values. A null reads as "", as an
// empty CSV field does. Fails the test on a line that is not such an object.
std::vector<Row> parse_jsonl(const std::string& text);

struct Label {
    double start, end;
    std::string text;
};
std::vector<Label> parse_labels(const std::string& text);

struct Cue {
    uint32_t frame;
    std::string name;
};
std::vector<Cue> read_cues(const std::string& path);

// A recording's text tag of libsndfile's kind `kind` (SF_STR_TITLE, ...); "" when it has none.
std::string recording_tag(const std::string& path, int kind);

}  // namespace sound_e2e

#endif
