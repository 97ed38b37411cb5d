#include "record/record_file.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "base/report.h"

RecordFile::~RecordFile() { close(); }

RecordFile::RecordFile(RecordFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_), failed_(other.failed_) {
    other.fd_ = -1;
}

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
    if (this != &other) {
        close();
        path_ = std::move(other.path_);
        fd_ = other.fd_;
        failed_ = other.failed_;
        other.fd_ = -1;
    }
    return *this;
}

void RecordFile::open_with(int flags) {
    if (!wanted() || fd_ >= 0 || failed_) return;
    fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0666);
    if (fd_ < 0 && !(errno == EEXIST && (flags & O_EXCL))) {
        failed_ = true;
        report_error("cannot write %s: %s", path_.c_str(), strerror(errno));
    }
}

void RecordFile::create() { open_with(O_TRUNC); }

bool RecordFile::create_if_absent() {
    open_with(O_EXCL);
    return fd_ >= 0;
}

void RecordFile::write(const std::string& text) {
    create();
    if (fd_ < 0) return;
    const char* rest = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t written = ::write(fd_, rest, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            report_error("cannot write %s: %s", path_.c_str(),
                         written < 0 ? strerror(errno) : "nothing written");
            ::close(fd_);
            fd_ = -1;
            failed_ = true;
            return;
        }
        rest += written;
        left -= (size_t)written;
    }
}

void RecordFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}
