/*
 * Maps words to stream types and back through one table, which the lookups by extension and by
 * option share and which also gives each type its printed name.
 */
#include "recording/stream_type.h"

namespace {

struct StreamTypeName {
    const char* name;
    StreamType type;
    bool option;  // --type takes it (the others are only extensions of a FIFO)
};

// Each type's own name first.
const StreamTypeName STREAM_TYPE_NAMES[] = {
    {"wav", StreamType::Wave, true},   {"au", StreamType::Au, true},
    {"raw", StreamType::Raw, true},    {"flac", StreamType::Flac, true},
    {"ogg", StreamType::Ogg, false},   {"opus", StreamType::Opus, false},
    {"wave", StreamType::Wave, false}, {"snd", StreamType::Au, false},
    {"oga", StreamType::Ogg, false},
};

// The match is exact, so case counts, and `type` is left untouched on false. With `option` set,
// rows not marked for it are passed over: "ogg" is found as an extension but not as an option.
bool find(const std::string& word, bool option, StreamType& type) {
    for (const StreamTypeName& entry : STREAM_TYPE_NAMES) {
        if (word == entry.name && (entry.option || !option)) {
            type = entry.type;
            return true;
        }
    }
    return false;
}

}  // namespace

bool stream_type_of_extension(const std::string& extension, StreamType& type) {
    return find(extension, false, type);
}

bool stream_type_of_option(const std::string& word, StreamType& type) {
    return find(word, true, type);
}

const char* stream_type_name(StreamType type) {
    for (const StreamTypeName& entry : STREAM_TYPE_NAMES) {
        if (entry.type == type) return entry.name;
    }
    return "";
}

std::string stream_stand_in(StreamType type) {
    return std::string("stream.") +
           stream_type_name(type == StreamType::Raw ? StreamType::Wave : type);
}

// The list is spelled out by hand, so a change to the table does not reach it.
std::string pipe_type_refusal(const std::string& extension) {
    return "a pipe takes .wav, .flac, .au, .ogg or .opus, not ." + extension;
}
