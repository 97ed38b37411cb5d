// The types a recording can be streamed as, to a pipe or standard output that cannot seek:
// chosen by --type for standard output, by the extension for a FIFO.
#ifndef WAVOR_HOST_STREAM_TYPE_H
#define WAVOR_HOST_STREAM_TYPE_H

#include <string>

// Raw: the samples alone, little-endian, no header.
enum class StreamType { Wave, Au, Raw, Flac, Ogg, Opus };

// The type an extension names (lower case, no dot: "wav", "snd", "oga", ...); false when no
// stream takes it.
bool stream_type_of_extension(const std::string& extension, StreamType& type);
// The type --type names ("wav", "flac", "au" or "raw"); false for any other word.
bool stream_type_of_option(const std::string& word, StreamType& type);
// Its own name, as --type and the messages spell it.
const char* stream_type_name(StreamType type);
// A file name of the type ("stream.flac"), for what goes by the extension: the formats, the
// depths, the rates. Raw samples go as a WAV file's do.
std::string stream_stand_in(StreamType type);
// Why a FIFO with `extension` cannot be written: "a pipe takes .wav, ..., not .aiff".
std::string pipe_type_refusal(const std::string& extension);

#endif
