// The one way the host writes a run of bytes to a descriptor: all of them, or a failure with
// errno saying why.
#ifndef WAVOR_WRITE_ALL_H
#define WAVOR_WRITE_ALL_H

#include <stddef.h>
#include <sys/types.h>

// How a write that the descriptor cannot take at once (a non-blocking pipe that is full)
// waits: on the descriptor and, with a `wake_fd` (the signals' wake-up), on that too, each
// wait at most `most_ms` (-1: until one of them is ready); after each wait `after_wait` is
// called (on the main thread: the pending signals handled), and then `go_on`, whose false
// gives the write up (errno ECANCELED: the reader takes nothing, and the run is ending).
struct WriteWait {
    int wake_fd = -1;
    void (*after_wait)(void) = nullptr;
    int most_ms = -1;
    bool (*go_on)(void* user) = nullptr;
    void* user = nullptr;
};

// Writes `size` bytes at `offset` (pwrite), or where the descriptor stands when `offset` is
// -1. An interrupted write is made again; one that would block waits as `wait` says. False
// on any other failure, errno saying why: EPIPE when the reader has gone, EIO for a write
// that took nothing.
bool write_all(int fd, const void* bytes, size_t size, off_t offset = -1,
               const WriteWait& wait = {});

#endif
