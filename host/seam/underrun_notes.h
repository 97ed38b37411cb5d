// The device's underruns, its loss and its return, as rows of the run's record: taken from the
// sound on the main line, where writing a file is allowed (never in the audio callback, which only
// counts them).
#ifndef WAVOR_HOST_UNDERRUN_NOTES_H
#define WAVOR_HOST_UNDERRUN_NOTES_H

// A row for each underrun since the last call, for the device gone away (said once on
// standard error too, as the sound goes on by the paced clock) and for the device back (said
// too). Cheap when there is none: called at every key test and clock reading.
void note_underruns(void);

#endif
