// What the pages look like on an 80-column terminal with tab stops every 8 columns, and the
// console writes of one page call split at its key reads.
#ifndef WAVOR_PAGES_SCREEN_H
#define WAVOR_PAGES_SCREEN_H

#include <string>
#include <vector>

#include "test_platform.h"

namespace pages_screen {

// The text as screen rows: "\n" starts a new row, a tab moves to the next multiple of 8.
inline std::vector<std::string> render(const std::string& text) {
    std::vector<std::string> rows(1);
    for (char c : text) {
        if (c == '\n') {
            rows.emplace_back();
        } else if (c == '\t') {
            do rows.back() += ' ';
            while (rows.back().size() % 8 != 0);
        } else {
            rows.back() += c;
        }
    }
    return rows;
}

inline bool is_blank(const std::string& row) {
    return row.find_first_not_of(' ') == std::string::npos;
}

inline std::string joined(const std::vector<std::string>& pieces) {
    std::string text;
    for (const std::string& piece : pieces) text += piece;
    return text;
}

// The console writes made since reset, one list per screen: each screen ends with the write
// made just before a key read (its prompt); writes after the last key read form a last screen.
inline std::vector<std::vector<std::string>> screens_written() {
    const std::vector<std::string>& writes = test_platform::console_writes();
    std::vector<std::vector<std::string>> screens;
    size_t from = 0;
    for (size_t until : test_platform::writes_before_key_reads()) {
        screens.emplace_back(writes.begin() + from, writes.begin() + until);
        from = until;
    }
    if (from < writes.size()) screens.emplace_back(writes.begin() + from, writes.end());
    return screens;
}

}  // namespace pages_screen

#endif
