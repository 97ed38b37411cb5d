// For a child just forked to run a program: every signal back to its default action and none
// blocked, as a freshly started process has them whatever the test runner had set.
#ifndef WAVOR_E2E_CHILD_SIGNALS_H
#define WAVOR_E2E_CHILD_SIGNALS_H

#include <signal.h>

inline void restore_default_signals() {
    for (int n = 1; n < NSIG; ++n) signal(n, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

#endif
