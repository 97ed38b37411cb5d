// What the end of a run needs of every event (the plot's steps, the recording's cue points),
// kept in an unnamed temporary file as the run goes rather than in memory, so that the run's
// memory stays flat however many events it has. Read back once, at the end. Where no
// temporary file can be made, the bytes are kept in memory instead.
#ifndef WAVOR_RECORD_SPOOL_H
#define WAVOR_RECORD_SPOOL_H

#include <stddef.h>
#include <stdio.h>

#include <string>

class RecordSpool {
public:
    RecordSpool() = default;
    ~RecordSpool();
    RecordSpool(const RecordSpool&) = delete;
    RecordSpool& operator=(const RecordSpool&) = delete;

    void append(const void* bytes, size_t size);
    // Every byte appended, in order; the spool is empty afterwards.
    std::string take_all();

private:
    FILE* file_ = nullptr;
    size_t in_file_ = 0;  // the bytes of whole appends in the file
    bool in_memory_ = false;
    std::string memory_;
};

#endif
