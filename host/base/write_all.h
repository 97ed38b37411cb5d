// The one way the host writes a run of bytes to a descriptor: all of them, or a failure with
// errno saying why.
#ifndef WAVOR_WRITE_ALL_H
#define WAVOR_WRITE_ALL_H

#include <stddef.h>
#include <sys/types.h>

// Writes `size` bytes at `offset` (pwrite), or where the descriptor stands when `offset` is
// -1. An interrupted write is made again. A descriptor that would block (a non-blocking pipe
// that is full) is waited on until it takes more; with a `wake_fd` (the signals' wake-up) that
// is waited on too, and `after_wait` is called after each wait (on the main thread: the pending
// signals handled). False on any other failure, errno saying why: EPIPE when the reader has
// gone, EIO for a write that took nothing.
bool write_all(int fd, const void* bytes, size_t size, off_t offset = -1, int wake_fd = -1,
               void (*after_wait)(void) = nullptr);

#endif
