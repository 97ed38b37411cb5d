// A file of the record (the log, the labels): created or replaced only when there is
// something to put in it, then written a whole line per write, straight to the system, so
// that a run killed at any moment leaves every line before it complete.
#ifndef WAVOR_RECORD_FILE_H
#define WAVOR_RECORD_FILE_H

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
    // error and the file is left out from then on.
    void create();
    // Creates the file only when nothing of that name exists yet; true when it did.
    bool create_if_absent();
    // Appends `text` (created first if need be).
    void write(const std::string& text);
    void close();

private:
    void open_with(int flags);

    std::string path_;
    int fd_ = -1;
    bool failed_ = false;
};

#endif
