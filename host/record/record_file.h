// A file of the record (the log, the labels): created or replaced only when there is
// something to put in it, then written a whole line per write, straight to the system, so
// that a run killed at any moment leaves every line before it complete.
#ifndef WAVOR_RECORD_FILE_H
#define WAVOR_RECORD_FILE_H

#include <sys/types.h>

#include <string>

class RecordFile {
public:
    RecordFile() = default;
    explicit RecordFile(std::string path) : path_(std::move(path)) {}
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;
    RecordFile(RecordFile&& other) noexcept;
    RecordFile& operator=(RecordFile&& other) noexcept;

    bool wanted() const { return !path_.empty(); }
    const std::string& path() const { return path_; }

    // Creates the file (replacing what was there). A failure is reported once on standard
    // error, the run's exit status made a failure, and the file left out from then on, ending
    // with the last whole write that got out.
    void create();
    // Creates the file only when nothing of that name exists yet; true when it did.
    bool create_if_absent();
    // Appends `text` (created first if need be).
    void write(const std::string& text);
    // Closes the file; a failure the system reports only now is reported as a write's.
    void close();
    // A create, write or close has failed.
    bool failed() const { return failed_; }

private:
    void open_with(int flags);
    void fail(int error_number);

    std::string path_;
    int fd_ = -1;
    bool failed_ = false;
    off_t size_ = 0;  // the bytes of whole writes in the file
};

#endif
