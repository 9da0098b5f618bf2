#pragma once
// The scheduling a thread runs with, as the host reports it, for the
// priority tests of the timer thread.
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/PreciseTimer.h"
#include "platform/ThreadPriority.h"

struct Scheduling {
    int policy = -1;
    int priority = -1;
    int nice = 99;
};

// The calling thread's.
inline Scheduling CurrentScheduling() {
    Scheduling s;
    s.policy = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
    sched_param p{};
    sched_getparam(0, &p);
    s.priority = p.sched_priority;
    errno = 0;
    s.nice = getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)));
    return s;
}

// What a new thread of this process gets when it asks for the emulation's.
inline Scheduling NewEmulationThreadScheduling() {
    Scheduling s;
    std::thread([&] {
        RaiseThreadPriority(ThreadRole::Emulation);
        s = CurrentScheduling();
    }).join();
    return s;
}

// What a timer's call sees on the timer thread; seen is false when no call
// came within 20 s.
inline Scheduling TimerThreadScheduling(bool& seen) {
    std::atomic<bool> called{false};
    Scheduling onTimer;
    TPreciseTimer t;
    t.SetInterval(1);
    t.SetOnTimer([&](TPreciseTimer* sender) {
        if (called.load()) return;
        onTimer = CurrentScheduling();
        called.store(true);
        sender->SetEnabled(false);
    });
    t.SetEnabled(true);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!called.load() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    seen = called.load();
    t.WaitIdle();
    return onTimer;
}
