#include "base/writable_file.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string folder_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// 0 when a file can be made in `folder`, else the reason (an errno value). An unnamed file
// made and dropped at once (O_TMPFILE) asks the file system itself, so a read-only mount and
// a root that may write anywhere are both answered right; it never shows in the folder. Where
// the file system has no such files, the permission bits answer.
int folder_refuses_files(const std::string& folder) {
    int probe = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (probe >= 0) {
        close(probe);
        return 0;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
    return access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

bool refuse(const std::string& path, const std::string& reason, std::string& error) {
    error = "cannot write " + path + ": " + reason;
    return false;
}

}  // namespace

bool file_can_be_written(const std::string& path, std::string& error) {
    struct stat target;
    if (stat(path.c_str(), &target) == 0) {
        if (S_ISDIR(target.st_mode)) return refuse(path, "it is a folder", error);
        // A file the user has made read-only is theirs to keep.
        if (access(path.c_str(), W_OK) != 0) return refuse(path, strerror(errno), error);
        return true;
    }
    std::string folder = folder_of(path);
    struct stat place;
    if (stat(folder.c_str(), &place) != 0) return refuse(path, strerror(errno), error);
    if (!S_ISDIR(place.st_mode)) return refuse(path, strerror(ENOTDIR), error);
    int refused = folder_refuses_files(folder);
    if (refused != 0) return refuse(path, strerror(refused), error);
    return true;
}
