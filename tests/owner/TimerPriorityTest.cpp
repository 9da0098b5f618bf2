// The machine owner's timer thread, which runs the slices that feed the sound
// device, asks for the emulation's priority.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "machine/owner/MachineOwner.h"
#include "platform/PreciseTimer.h"
#include "platform/ThreadPriority.h"

namespace {

struct Scheduling {
    int policy = -1;
    int priority = -1;
    int nice = 99;
};

Scheduling Current() {
    Scheduling s;
    s.policy = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
    sched_param p{};
    sched_getparam(0, &p);
    s.priority = p.sched_priority;
    s.nice = getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)));
    return s;
}

TEST(OwnerTimerPriority, TheTimerThreadRunsAtTheEmulationsPriority) {
    Scheduling expected;
    std::thread([&] {
        RaiseThreadPriority(ThreadRole::Emulation);
        expected = Current();
    }).join();

    MachineOwner owner;
    // Any timer runs on the owner's timer thread.
    std::atomic<bool> seen{false};
    Scheduling onTimer;
    TPreciseTimer t;
    t.SetInterval(1);
    t.SetOnTimer([&](TPreciseTimer* sender) {
        if (seen.load()) return;
        onTimer = Current();
        seen.store(true);
        sender->SetEnabled(false);
    });
    t.SetEnabled(true);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!seen.load() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(seen.load());
    t.WaitIdle();
    EXPECT_EQ(onTimer.policy, expected.policy);
    EXPECT_EQ(onTimer.priority, expected.priority);
    EXPECT_EQ(onTimer.nice, expected.nice);
}

}  // namespace
