/*
 * Collects bytes in a temporary file opened on the first append, and turns to memory for good once
 * that file cannot be made or a write falls short; take_all empties both places.
 */
#include "record/record_spool.h"

RecordSpool::~RecordSpool() {
    if (file_ != nullptr) fclose(file_);
}

void RecordSpool::append(const void* bytes, size_t size) {
    if (file_ == nullptr && !in_memory_) {
        file_ = tmpfile();
        in_memory_ = file_ == nullptr;
    }
    if (file_ != nullptr && fwrite(bytes, 1, size, file_) == size) {
        in_file_ += size;
        return;
    }
    if (file_ != nullptr) {
        // The temporary file's disk is full: what it holds whole goes to memory, and so does
        // everything after.
        memory_ = take_all();
        in_memory_ = true;
    }
    memory_.append(static_cast<const char*>(bytes), size);
}

std::string RecordSpool::take_all() {
    std::string all;
    if (file_ != nullptr) {
        fflush(file_);
        // Only whole appends are counted in in_file_, so the piece of a failed one is not read
        // back.
        all.resize(in_file_);
        rewind(file_);
        all.resize(fread(all.data(), 1, all.size(), file_));
        fclose(file_);
        file_ = nullptr;
        in_file_ = 0;
    }
    all += memory_;
    memory_.clear();
    return all;
}
