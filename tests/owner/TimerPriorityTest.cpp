// The machine owner's timer thread, which runs the slices that feed the sound
// device, asks for the emulation's priority.
#include <gtest/gtest.h>

#include "machine/owner/MachineOwner.h"
#include "platform/PreciseTimer.h"
#include "platform/ThreadPriority.h"
#include "tests/support/ThreadScheduling.h"

namespace {

TEST(OwnerTimerPriority, TheTimerThreadRunsAtTheEmulationsPriority) {
    const Scheduling expected = NewEmulationThreadScheduling();
    MachineOwner owner;
    // Any timer runs on the owner's timer thread.
    bool seen = false;
    const Scheduling onTimer = TimerThreadScheduling(seen);
    ASSERT_TRUE(seen);
    EXPECT_EQ(onTimer.policy, expected.policy);
    EXPECT_EQ(onTimer.priority, expected.priority);
    EXPECT_EQ(onTimer.nice, expected.nice);
}

}  // namespace
