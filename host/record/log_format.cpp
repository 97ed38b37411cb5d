/*
 * Writes a run's rows as CSV or as JSON with one object a line. fields_of turns a row into texts
 * once for both formats, and log_line pairs them by position with COLUMNS, quoting each as its
 * format needs. A caller picks the format from the path, writes the header, then a line per row,
 * keeping the same format throughout.
 */
#include "record/log_format.h"

#include <stdio.h>

#include <vector>

#include "base/path_extension.h"
#include "record/key_name.h"

namespace {

// The order must match the list in fields_of; a column added to one needs its field at the same
// place in the other.
const char* const COLUMNS[] = {"utc",          "seconds", "event",       "key",   "why",
                               "requested_hz", "divisor", "produced_hz", "count", "frame"};
const size_t COLUMN_COUNT = sizeof COLUMNS / sizeof COLUMNS[0];

// A field's text, and whether JSON writes it as a string (else as a number); an empty text
// is an empty CSV field and a JSON null.
struct Field {
    std::string text;
    bool is_string;
};

std::vector<Field> fields_of(const ToneRow& row) {
    // A row that requested no frequency leaves its three tone columns empty, where zeros would
    // read as measured values.
    bool tone = row.requested != 0;
    return {
        {utc_text(row.utc_ns), true},
        {seconds_text(row.since_ns), false},
        {event_text(row.event), true},
        {row.key != 0 ? key_name(row.key) : "", true},
        {row.why, true},
        {tone ? requested_hz_text(row.requested) : "", false},
        {tone ? std::to_string(row.divisor) : "", false},
        {tone ? produced_hz_text(row.divisor) : "", false},
        {row.count >= 0 ? std::to_string(row.count) : "", false},
        {row.frame >= 0 ? std::to_string(row.frame) : "", false},
    };
}

// A quote inside a quoted field is doubled: a"b becomes "a""b".
std::string csv_field(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string json_string(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if ((unsigned char)c < 0x20) {
            char escape[8];
            snprintf(escape, sizeof escape, "\\u%04x", (unsigned char)c);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace

LogFormat log_format_for(const std::string& path) {
    // Any extension other than this one, or none, means CSV.
    bool json = lower_extension_of(path) == "jsonl";
    return json ? LogFormat::JsonLines : LogFormat::Csv;
}

std::string log_header(LogFormat format) {
    // Every JSON line carries its own column names.
    if (format == LogFormat::JsonLines) return "";
    std::string line;
    for (size_t i = 0; i < COLUMN_COUNT; ++i) line += std::string(i ? "," : "") + COLUMNS[i];
    return line + "\n";
}

std::string log_line(LogFormat format, const ToneRow& row) {
    std::vector<Field> fields = fields_of(row);
    std::string line;
    for (size_t i = 0; i < COLUMN_COUNT; ++i) {
        const Field& field = fields[i];
        if (format == LogFormat::Csv) {
            line += (i ? "," : "") + csv_field(field.text);
            continue;
        }
        line += std::string(i ? "," : "{") + "\"" + COLUMNS[i] + "\":";
        // This comes before the string test, so an empty string field is also null and not "".
        if (field.text.empty()) {
            line += "null";
        } else {
            line += field.is_string ? json_string(field.text) : field.text;
        }
    }
    return line + (format == LogFormat::JsonLines ? "}\n" : "\n");
}
