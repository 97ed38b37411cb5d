// The host's sound path as one piece: the emulated speaker, where its samples go (device,
// recording, or an offline render), and the keys a run gives itself (Esc after --duration;
// in an offline render, Enter at every prompt).
#ifndef WAVOR_HOST_SOUND_H
#define WAVOR_HOST_SOUND_H

#include <stdint.h>

#include <string>

#include "audio/sound_options.h"

class PcSpeaker;

// Before any page: creates the speaker, opens the recording and readies the device (opened
// when the tone starts) or the offline clock. False, with "cannot write FILE: reason" in `error`,
// when the recording cannot be created. A missing device is not an error: one notice on standard
// error, then silence. Everything is stopped and closed by the end of the run (and by sound_end).
bool sound_begin(const SoundOptions& options, std::string& error);
// The sound stopped, the device closed, the recording flushed and closed. Repeatable. A
// recording that failed on the way says so on standard error here.
void sound_end(void);

// The speaker the ports are wired to (made at 48000 Hz if sound_begin has not run).
PcSpeaker& sound_speaker(void);
// The timer clock a port write made now is stamped with.
uint64_t sound_clock_now(void);
// The gate of the speaker opened (both bits of port 61h set). The first time, the tone has
// started: live, the device is opened now (or the notice given that there is none).
void sound_tone_started(void);

// Ctrl-Z: the closing gate heard, then the device silent; and back again.
void sound_suspend(void);
void sound_resume(void);

// The key test and key read ask here first. True when the answer is given here (in
// `waiting` / `key`); false when the keyboard is to answer. `at_once`: this test is a single
// look after other work, not one of an idle loop's.
bool scripted_key_test(bool at_once, bool* waiting);
bool scripted_key_read(uint8_t* key);

#endif
