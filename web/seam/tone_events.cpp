// The core's tone events go to the page, which keeps the run's tone log: each is placed on the
// audio clock there, a tone at the write that opened the gate, a stop at the one that closed it.
#include "page_imports.h"
#include "platform.h"

extern "C" void tone_event(const ToneEvent* event) {
    page_tone_event(event->kind, event->key, event->requested, event->divisor, event->cnt);
}
