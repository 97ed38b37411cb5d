// The name a person gives a key, for the record of a run: "q", "Q", "Space", "Enter", "Esc",
// "Ctrl-A", "Up", "PgDn", "F1", "Shift-F1".
#ifndef WAVOR_RECORD_KEY_NAME_H
#define WAVOR_RECORD_KEY_NAME_H

#include <stdint.h>

#include <string>

// `key` is a code as DOS reads it (0..255), or EXTENDED_KEY (platform.h) with the second code
// of an extended key. A code without a name is shown in hexadecimal ("0xe9"; an extended one
// "0x00 0x96").
std::string key_name(uint16_t key);

#endif
