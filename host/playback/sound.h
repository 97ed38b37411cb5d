// The host's sound path as one piece: the emulated speaker, and where its samples go (device,
// recording, or an offline render).
#ifndef WAVOR_HOST_SOUND_H
#define WAVOR_HOST_SOUND_H

#include <stdint.h>

#include <string>

#include "playback/sound_options.h"

class PcSpeaker;

// Before any page: creates the speaker, opens the sound device (silent until the tone starts)
// and readies the recording, or readies the offline clock. The recording's file (checked with
// the options) is created only when the tone starts. False, with the reason in `error`, when
// the device named by --device does not exist. A missing device is not an error: one notice on
// standard error, then silence. Everything is stopped and closed by the end of the run (and by
// sound_end).
bool sound_begin(const SoundOptions& options, std::string& error);
// The sound stopped, the device closed, the recording flushed and closed. Repeatable. A
// recording that failed on the way says so on standard error here.
void sound_end(void);

// The speaker the ports are wired to (made at 48000 Hz if sound_begin has not run).
PcSpeaker& sound_speaker(void);
// The timer clock a port write made now is stamped with.
uint64_t sound_clock_now(void);
// The gate of the speaker opened (both bits of port 61h set). The first time, the tone has
// started: the recording's file is created (a failure is reported and ends the run with exit
// code 2), and live, the device plays the speaker from now on.
// Returns the timer clock to stamp the opening write with: the tone's first sample, where the
// recording begins.
uint64_t sound_tone_started(void);
// The gate of the speaker closed, by a write stamped `clock`.
void sound_gate_closed(uint64_t clock);
// The run has stopped where the gate last closed: the recording ends at that frame, as the
// record's stop row says, without the closing's tail or the silence the device plays after
// it. Repeatable; sound_end does it too.
void sound_stop_recording(void);

// The times the device ran dry since the last call (for the record's rows). The end of the
// run says how many times it did in all, unless every one was taken here with
// SoundOptions::underruns_noted set.
uint64_t sound_new_underruns(void);

// True once, when the device has gone away (the sound server ended, the device unplugged):
// the paced clock has taken over, so the run, its clock and the recording go on, silent.
// Called on the main line.
bool sound_device_lost(void);
// True once, when the device lost has opened again (the sound server is back): it plays the
// run on from where the paced clock was, its clock and the recording unbroken. Main line.
bool sound_device_back(void);

// Ctrl-Z: the closing gate heard, then the device silent; and back again.
void sound_suspend(void);
void sound_resume(void);

// The run's time (the run clock, see base/run_clock.h): the rendered audio offline; live, the
// device's clock (or the paced one) less what a suspend took out. 0 until the tone starts.
int64_t sound_now_ns(void);
// The run's time from where a port write stamped `from_clock` is heard to where one stamped
// `to_clock` is, in the speaker's whole frames less those a pause left out, live as in a
// render (whose writes fall on frame boundaries): a hold of 3.01 s is exactly that, and the
// time between two frames of the recording is exactly their distance over the rate. Still
// answers after sound_end.
int64_t sound_run_ns_between(uint64_t from_clock, uint64_t to_clock);
// When the tone first started, in sound_now_ns's time; -1 before.
int64_t sound_tone_start_ns(void);
// How long the tone has sounded since it first started (-1 before): in the audio's own time,
// rendered or played (live, a device that has stopped playing for more than a second is
// overtaken by the wall clock), so that --duration ends the tone, and the recording holds it,
// to the sample.
int64_t sound_tone_sounded_ns(void);
// The timer clock at which --duration's tone ends (where its recording ends, to the frame),
// or sooner where the recording's file holds all its type can; UINT64_MAX without either,
// or before the tone. Still answers after sound_end.
uint64_t sound_duration_end_clock(void);
// The recording's frame in which a port write stamped `clock` is heard (the first frame at or
// after it); -1 without a recording. Still answers after sound_end.
int64_t sound_recording_frame_at(uint64_t clock);
// The recording could not be made or written whole (known once sound_end has run).
bool sound_recording_failed(void);
// Samples per second of the sound and the recording.
uint32_t sound_rate(void);

// An offline render: no device, the clock follows the rendered audio.
bool sound_renders_offline(void);
// Offline: renders until sound_now_ns() has reached `deadline_ns`.
void sound_render_until_ns(int64_t deadline_ns);

#endif
