// The host's own command-line options: the words that begin with "--" (and "-h"). They are
// taken out before the remaining words, unchanged and in order, reach run_program.
#ifndef WAVOR_HOST_OPTIONS_H
#define WAVOR_HOST_OPTIONS_H

#include <string>
#include <vector>

#include "playback/sound_options.h"
#include "process/tone_options.h"
#include "record/record_options.h"
#include "run/command_line.h"

struct HostOptions {
    enum Action { Run, ShowHelp, ShowVersion, ListDevices, Refuse };
    Action action = Run;
    std::string error;               // Refuse: what is wrong, for report_error
    std::vector<const char*> words;  // the words for run_program
    SoundOptions sound;  // --output, --rate, --render, --duration, --volume, --latency, --device
    bool yes = false;    // --yes: every page answered with Enter
    bool type_given = false;    // --type was given (it needs --output=-)
    bool quiet = false;         // --quiet: none of the program's text written
    RecordOptions record;       // --log, --labels, --plot
    ToneOptions tones;          // --tone, --sweep, --hold, --count
    std::string duration_text;  // --duration as given, for its messages
    // What the run sounds, read once: from the words, or from --tone or --sweep.
    CommandLine command = {};
    // The options that shape the sound, as given ("--volume=-10"), in their order.
    std::vector<std::string> sound_shaping;
};

// `argv[0]` is the program name. "--" ends the host options: every word after it goes to
// the program, even one that begins with "--".
HostOptions parse_host_options(int argc, const char* const* argv);

// The short usage printed by --help.
extern const char HOST_USAGE[];

// Every option the parser knows, as it is written ("--output", "-h"), so that checks can
// hold the help, the man page and the shell completion to the same list.
struct HostOptionName {
    std::string name;
    bool takes_value;
};
std::vector<HostOptionName> known_host_options();

#endif
