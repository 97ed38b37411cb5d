// Whether a file could be written at a path, asked before the first page so that a run never
// gets as far as the tone only to find its file refused. Nothing is created or changed.
#ifndef WAVOR_WRITABLE_FILE_H
#define WAVOR_WRITABLE_FILE_H

#include <string>

// True when `path` names a file that can be written (replaced), or a file that can be made in
// an existing folder. Otherwise false, with "cannot write PATH: reason" in `error`.
bool file_can_be_written(const std::string& path, std::string& error);

#endif
