// What a run's recording and plot are titled and tagged with, from the program's words.
#ifndef WAVOR_RUN_TAGS_H
#define WAVOR_RUN_TAGS_H

#include <vector>

#include "recording/recording_tags.h"

// Title: "wavor" and the words; comment: the tones the words ask for.
RecordingTags run_tags(const std::vector<const char*>& words);

#endif
