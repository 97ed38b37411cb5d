// The extension of a path's own name, as std::filesystem reads it: from the last dot of the
// last component, so a dot in a folder's name is no extension, and neither is the leading dot
// of a hidden file's name.
#ifndef WAVOR_PATH_EXTENSION_H
#define WAVOR_PATH_EXTENSION_H

#include <string>

// With its dot, as written: ".WAV" for "take.1.WAV"; "" when there is none.
std::string extension_of(const std::string& path);
// Without the dot, in lower case: "wav" for "take.1.WAV"; "" when there is none.
std::string lower_extension_of(const std::string& path);

#endif
