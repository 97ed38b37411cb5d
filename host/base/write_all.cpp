/*
 * Tries the write first and polls only when the descriptor would block, looping until no bytes
 * remain.
 */
#include "base/write_all.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

namespace {

// False: the write is given up.
bool wait_until_writable(int fd, const WriteWait& wait) {
    pollfd waits[2] = {{fd, POLLOUT, 0}, {wait.wake_fd, POLLIN, 0}};
    int count = wait.wake_fd >= 0 ? 2 : 1;
    // The result is not needed: after readiness, a timeout or a signal alike, the next write
    // attempt shows where things stand.
    poll(waits, (nfds_t)count, wait.most_ms);
    if (wait.after_wait != nullptr) wait.after_wait();
    return wait.go_on == nullptr || wait.go_on(wait.user);
}

}  // namespace

bool write_all(int fd, const void* bytes, size_t size, off_t offset, const WriteWait& wait) {
    const char* rest = static_cast<const char*>(bytes);
    while (size > 0) {
        ssize_t done = offset < 0 ? ::write(fd, rest, size) : pwrite(fd, rest, size, offset);
        if (done > 0) {
            // If 4 of 10 bytes are taken at offset 100, the next pass writes 6 at 104.
            rest += done;
            size -= (size_t)done;
            if (offset >= 0) offset += done;
            continue;
        }
        if (done < 0 && errno == EINTR) continue;
        if (done < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (wait_until_writable(fd, wait)) continue;
            errno = ECANCELED;
            return false;
        }
        // A zero return sets no errno, so a stale value would otherwise be reported.
        if (done == 0) errno = EIO;
        return false;
    }
    return true;
}
