#include "base/write_all.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

namespace {

void wait_until_writable(int fd, int wake_fd, void (*after_wait)(void)) {
    pollfd waits[2] = {{fd, POLLOUT, 0}, {wake_fd, POLLIN, 0}};
    int count = wake_fd >= 0 ? 2 : 1;
    poll(waits, (nfds_t)count, -1);
    if (after_wait != nullptr) after_wait();
}

}  // namespace

bool write_all(int fd, const void* bytes, size_t size, off_t offset, int wake_fd,
               void (*after_wait)(void)) {
    const char* rest = static_cast<const char*>(bytes);
    while (size > 0) {
        ssize_t done = offset < 0 ? ::write(fd, rest, size) : pwrite(fd, rest, size, offset);
        if (done > 0) {
            rest += done;
            size -= (size_t)done;
            if (offset >= 0) offset += done;
            continue;
        }
        if (done < 0 && errno == EINTR) continue;
        if (done < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            wait_until_writable(fd, wake_fd, after_wait);
            continue;
        }
        if (done == 0) errno = EIO;
        return false;
    }
    return true;
}
