// Break control: Ctrl-C and Ctrl-\ reach a terminal program as SIGINT and SIGQUIT.
#include <signal.h>

#include "playback/sound.h"
#include "platform.h"

extern "C" bool ignore_break(void) {
    // A render has no speaker to leave sounding: Ctrl-C and Ctrl-\ are the user's way to stop
    // it, and end it cleanly by the signal handlers' path.
    if (sound_renders_offline()) return true;
    // With ISIG on, Ctrl-C and Ctrl-\ become signals; ignored, they neither end the program
    // nor break a key read (the terminal flushes nothing: NOFLSH).
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    return sigaction(SIGINT, &ignore, nullptr) == 0 && sigaction(SIGQUIT, &ignore, nullptr) == 0;
}
