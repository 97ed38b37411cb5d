// The checks a recording's file passes before the first page, so that a run never gets as far
// as the tone only to find that its file cannot be written: a type known by its extension, a
// sample rate that type can hold, and a folder that exists and can be written to. Nothing is
// created or changed by the checks.
#ifndef WAVOR_HOST_RECORDING_TARGET_H
#define WAVOR_HOST_RECORDING_TARGET_H

#include <stdint.h>

#include <string>

#include "recording/stream_type.h"

// True when a recording at `path` at `sample_rate` can be made. Otherwise false, with the
// message (without "wavor: ") in `error`, naming what is allowed.
// "-" is standard output, written as a stream of `stream_type`; a FIFO is written as a
// stream too, of its extension's type.
bool check_recording_target(const std::string& path, uint32_t sample_rate, std::string& error,
                            StreamType stream_type = StreamType::Wave);

// True when a file of `seconds` of sound at `sample_rate` and `bits` fits on the file system
// that `path` is to be written on (an existing file there counts as room, as it is replaced).
// Otherwise false, with both sizes in `error`. Only the types whose size follows from their
// length are checked (not FLAC, Ogg or Opus), and never a stream.
bool recording_fits(const std::string& path, uint32_t sample_rate, int bits, double seconds,
                    std::string& error);

// True when a render of `frames` at `bits` is within what a file of `path`'s type can hold
// and declare (recording_frame_limit). Otherwise false, with both sizes in `error` and the
// types that hold more. A stream (a FIFO, a device) declares no size and is not checked.
bool recording_within_type(const std::string& path, uint32_t sample_rate, int bits,
                           uint64_t frames, std::string& error);
// "a .aiff file holds at most 4.3 GB (5592.4 s at --rate=192000 --bits=32)"
std::string recording_bound_text(const std::string& path, uint32_t sample_rate, int bits);
// The types that hold a longer recording: "use .wav (RF64), .caf or .w64".
std::string recording_bound_remedy(void);

// Whether libsndfile can write `format` (an SF_FORMAT_* word) at `sample_rate`: its format
// check, then an encoder really started, in memory, as the encoders refuse some rates (Opus
// takes five) that the format check lets through.
bool format_takes_rate(int format, uint32_t sample_rate);

#endif
