// The host's side of the speaker ports (port_read and port_write are in platform.h): when
// the gate last opened and closed, by the timer clock the writes were stamped with, which is
// when they are heard.
#ifndef WAVOR_HOST_PORTS_H
#define WAVOR_HOST_PORTS_H

#include <stdint.h>

uint64_t gate_opened_clock(void);
uint64_t gate_closed_clock(void);

#endif
