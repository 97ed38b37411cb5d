// The tone log's lines: CSV with a header line, or JSON Lines (one object a line, the same
// keys as the CSV's columns). Every line ends with a newline.
#ifndef WAVOR_RECORD_LOG_FORMAT_H
#define WAVOR_RECORD_LOG_FORMAT_H

#include <string>

#include "record/tone_row.h"

enum class LogFormat { Csv, JsonLines };

// JSON Lines when `path` ends in .jsonl (any case), CSV otherwise.
LogFormat log_format_for(const std::string& path);
// What the log starts with: the CSV's header line; nothing for JSON Lines.
std::string log_header(LogFormat format);
std::string log_line(LogFormat format, const ToneRow& row);

#endif
