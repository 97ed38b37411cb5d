/*
 * Checks that suspend_run has the two low speaker bits cleared by the time it calls its callback,
 * and set again on return, the other bits unchanged.
 */
#include <gtest/gtest.h>

#include "base/run_end.h"
#include "platform.h"
#include "sound/speaker.h"

namespace {

uint8_t control_while_stopped;

void record_while_stopped(void) { control_while_stopped = port_read(SYSTEM_CONTROL_PORT); }

TEST(Suspend, SpeakerIsSilentWhileStoppedAndSoundsAgainAfter) {
    port_write(SYSTEM_CONTROL_PORT, 0x33);  // gate and speaker data on, refresh bits as they were
    // If the callback never ran, 0xFF would stay here and fail the check.
    control_while_stopped = 0xFF;
    suspend_run(record_while_stopped);
    EXPECT_EQ(control_while_stopped, 0x30);
    EXPECT_EQ(port_read(SYSTEM_CONTROL_PORT), 0x33);
    port_write(SYSTEM_CONTROL_PORT, 0x30);
}

}  // namespace
