#include "base/writable_file.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <vector>

#include "base/refuse.h"

namespace {

std::string folder_of(const std::string& path) {
    std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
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

bool cannot_write(const std::string& path, const std::string& reason, std::string& error) {
    return refuse(error, "cannot write " + path + ": " + reason);
}

// The symbolic links the user named, met by the checks before the run.
std::mutex links_lock;
std::vector<std::string> users_links;

bool is_users_link(const std::string& path) {
    std::lock_guard<std::mutex> hold(links_lock);
    return std::find(users_links.begin(), users_links.end(), path) != users_links.end();
}

// `path`'s folder resolved (links, "..", doubled slashes) and its own name.
std::string resolved_path(const std::string& path) {
    std::string name = std::filesystem::path(path).filename().string();
    char* real = realpath(folder_of(path).c_str(), nullptr);
    if (real == nullptr) return path;
    std::string resolved = std::string(real) + "/" + name;
    free(real);
    return resolved;
}

}  // namespace

bool file_can_be_written(const std::string& path, std::string& error) {
    struct stat name;
    if (lstat(path.c_str(), &name) == 0 && S_ISLNK(name.st_mode)) {
        struct stat target;
        if (stat(path.c_str(), &target) != 0) {
            char to[PATH_MAX] = {};
            ssize_t length = readlink(path.c_str(), to, sizeof to - 1);
            return cannot_write(path,
                                "it is a symbolic link to " +
                                    (length > 0 ? std::string(to, (size_t)length) : "nothing") +
                                    ", which does not exist",
                                error);
        }
        std::lock_guard<std::mutex> hold(links_lock);
        users_links.push_back(path);
    }
    struct stat target;
    if (stat(path.c_str(), &target) == 0) {
        if (S_ISDIR(target.st_mode)) return cannot_write(path, "it is a folder", error);
        // A file the user has made read-only is theirs to keep, whoever runs the program.
        if (S_ISREG(target.st_mode) && (target.st_mode & 0222) == 0)
            return cannot_write(path, "it is read-only", error);
        if (access(path.c_str(), W_OK) != 0) return cannot_write(path, strerror(errno), error);
        return true;
    }
    std::string folder = folder_of(path);
    struct stat place;
    if (stat(folder.c_str(), &place) != 0) return cannot_write(path, strerror(errno), error);
    if (!S_ISDIR(place.st_mode)) return cannot_write(path, strerror(ENOTDIR), error);
    int refused = folder_refuses_files(folder);
    if (refused != 0) return cannot_write(path, strerror(refused), error);
    return true;
}

int open_checked_file(const std::string& path, int flags) {
    int follow = is_users_link(path) ? 0 : O_NOFOLLOW;
    int access_mode = (flags & O_ACCMODE) == 0 ? O_WRONLY : 0;
    return open(path.c_str(), access_mode | flags | follow | O_CLOEXEC, 0666);
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat first, second;
    if (stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    return resolved_path(a) == resolved_path(b);
}
