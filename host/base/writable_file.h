// Whether a file could be written at a path, asked before the first page so that a run never
// gets as far as the tone only to find its file refused; and the one way the run's files are
// opened for writing afterwards. The check creates and changes nothing.
#ifndef WAVOR_WRITABLE_FILE_H
#define WAVOR_WRITABLE_FILE_H

#include <string>

// True when `path` names a file that can be written (replaced), or a file that can be made in
// an existing folder. Otherwise false, with "cannot write PATH: reason" in `error`: a folder,
// a symbolic link that leads nowhere, a missing or unwritable folder, a file without write
// permission (a read-only file is the user's to keep, for root too). A symbolic link `path`
// names is remembered as the user's own, to be followed when the file is opened.
bool file_can_be_written(const std::string& path, std::string& error);

// Opens `path` write-only with `flags` (O_CREAT, O_TRUNC, O_EXCL, O_NONBLOCK, O_RDWR ...),
// close-on-exec, mode 0666 less the umask. A symbolic link at its last component is followed
// only where file_can_be_written met it; any other is refused (ELOOP), so that a link put
// there since the check is never written through. -1 with errno on failure.
int open_checked_file(const std::string& path, int flags);

// Whether `a` and `b` are one file: the same device and inode where both exist (links, hard
// links, any spelling), else the same folder, resolved, and the same name.
bool same_file(const std::string& a, const std::string& b);

#endif
