// The line a run that sounded leaves on a terminal's standard error once the screen has been
// scrolled clear: how many tones, how long they sounded, the last one, and where the record is.
#ifndef WAVOR_RECORD_LAST_WORD_H
#define WAVOR_RECORD_LAST_WORD_H

#include <stdint.h>

#include <string>
#include <vector>

#include "record/tone_row.h"

// `rows`: the tones and the stop; `tone_end_ns`: when each ended, in the run's time as the
// rows' since_ns. `recording`, `log`: the files' names, or empty.
std::string last_word(const std::vector<ToneRow>& rows, const std::vector<int64_t>& tone_end_ns,
                      const std::string& recording, const std::string& log);

// The same from what the run counted: `tones` sounded for `sounded_ns` in all, `last` the last
// of them (null: none).
std::string last_word(size_t tones, int64_t sounded_ns, const ToneRow* last,
                      const std::string& recording, const std::string& log);

// `word` in lines of at most `columns`, broken after its "; " (a part longer than that keeps
// a line of its own), each line after the first indented under the text after "wavor: ".
std::string wrapped_word(const std::string& word, size_t columns);

// 12.06 s, 3 min 22.05 s, 2 h 03 min 22 s
std::string duration_text(double seconds);

#endif
