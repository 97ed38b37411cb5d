// What a run's recording and plot are titled and tagged with, from its command line.
#ifndef WAVOR_RUN_TAGS_H
#define WAVOR_RUN_TAGS_H

#include "process/host_options.h"
#include "recording/recording_tags.h"

// Title: "wavor", the options that shape the sound and the program's words; comment: what
// the run plays.
RecordingTags run_tags(const HostOptions& options);

#endif
