#include "record/record_file.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "base/report.h"
#include "base/run_end.h"
#include "base/signals.h"
#include "base/writable_file.h"
#include "base/write_all.h"

namespace {

// How often a write waiting on a full FIFO looks whether the run is to end.
const int FULL_PIPE_LOOK_MS = 20;

}  // namespace

RecordFile::~RecordFile() { close(); }

RecordFile::RecordFile(RecordFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_), failed_(other.failed_), size_(other.size_) {
    other.fd_ = -1;
}

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
    if (this != &other) {
        close();
        path_ = std::move(other.path_);
        fd_ = other.fd_;
        failed_ = other.failed_;
        size_ = other.size_;
        other.fd_ = -1;
    }
    return *this;
}

void RecordFile::fail(int error_number) {
    failed_ = true;
    note_file_failed();
    report_error("cannot write %s: %s", path_.c_str(),
                 error_number == ENXIO       ? "it is a FIFO that no program reads"
                 : error_number == ECANCELED ? "its reader takes nothing"
                                             : strerror(error_number));
}

void RecordFile::open_with(int flags) {
    if (!wanted() || fd_ >= 0 || failed_) return;
    // A FIFO without a reader is not waited for: the run goes on without the file.
    fd_ = open_checked_file(path_, O_CREAT | O_NONBLOCK | flags);
    size_ = 0;
    if (fd_ < 0 && !(errno == EEXIST && (flags & O_EXCL))) fail(errno);
}

void RecordFile::create() { open_with(O_TRUNC); }

bool RecordFile::create_if_absent() {
    open_with(O_EXCL);
    return fd_ >= 0;
}

void RecordFile::write(const std::string& text) {
    create();
    if (fd_ < 0) return;
    // A FIFO whose reader takes nothing is waited on until the run is to end.
    WriteWait wait;
    wait.most_ms = FULL_PIPE_LOOK_MS;
    wait.go_on = [](void*) { return !run_end_wanted_now(); };
    if (write_all(fd_, text.data(), text.size(), -1, wait)) {
        size_ += (off_t)text.size();
        return;
    }
    int reason = errno;
    // What was written is kept whole: the piece of this write that got out is taken back
    // (where the file can be cut: a pipe's reader has it already).
    int cut = ftruncate(fd_, size_);
    (void)cut;
    ::close(fd_);
    fd_ = -1;
    fail(reason);
}

void RecordFile::close() {
    if (fd_ < 0) return;
    // A file system may say only at the close that the data did not fit.
    if (::close(fd_) != 0 && errno != EINTR) fail(errno);
    fd_ = -1;
}
