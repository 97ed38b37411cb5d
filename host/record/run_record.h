// The record of a run: which tone sounded, why and when, by the audio clock that the
// recording is made from, so that its times and the recording's frames agree exactly. It
// keeps the tone log (written a line at a time as it happens), the label track, the cue
// points that go into the recording, the plot, and the last word on a terminal.
//
// Every file is created or replaced only when the first tone sounds. A run that ends before
// any tone leaves a log with its header alone, and only where no file of that name was.
#ifndef WAVOR_RUN_RECORD_H
#define WAVOR_RUN_RECORD_H

#include <stdint.h>

#include <string>

#include "base/run_end.h"
#include "platform.h"
#include "record/record_options.h"
#include "record/tone_row.h"

// Called before the sound begins, so that the record is completed after the sound has ended
// (the recording closed, then its cue points added). `title`: the command line as the
// recording's title shows it; `recording`: the recording's path, or empty;
// `gate_closed_clock`: when the speaker's gate last closed, for a run the host ends.
void run_record_begin(const RecordOptions& options, const std::string& title,
                      const std::string& recording, uint64_t (*gate_closed_clock)(void));

// A tone started (the gate opened at `opened_clock`; it last closed at `closed_clock`).
void run_record_tone(const ToneEvent& event, uint64_t opened_clock, uint64_t closed_clock);
// The run stops: the gate closed at `closed_clock`, for `why` (esc, sweep_end, duration).
void run_record_stop(const ToneEvent& event, uint64_t closed_clock, StopCause why);

// A row of the log for something else that happened to the sound now, such as an underrun
// of the device: `event` is what, `why` says more (may be empty). Nothing before the first
// tone. Safe from any thread, but it writes a file: never call it from the audio callback.
// A key that arrived just now and does not retune the tone (see ToneRow::key): a row, and a
// point label. Nothing outside the tone's record.
void run_record_key(uint16_t key);

void run_record_note(RowEvent event, const char* why);

#endif
