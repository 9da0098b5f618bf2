#pragma once

// Running the time-critical threads ahead of ordinary work: the emulation
// (timer) thread that mixes the sound, and the sound device's callback thread.
// A loaded host otherwise holds them up for longer than the sound kept ahead
// of the device lasts, and the device runs short (a click).
//
// The calling thread asks for SCHED_FIFO at a low real-time priority where the
// host allows it (a privileged process, or RLIMIT_RTPRIO high enough), else
// for a lower nice value within RLIMIT_NICE, else it stays as it was. Nothing
// is reported to the user: an ordinary desktop set-up simply runs unchanged.
// Real-time scheduling is reset in processes the thread forks.

enum class ThreadRole { Emulation, Sound };

enum class ThreadPriorityResult { Unchanged, Raised, RealTime };

// What the host allows the process.
struct ThreadPriorityLimits {
    bool privileged = false;  // may set any priority (runs as root)
    long realTimeLimit = 0;   // soft RLIMIT_RTPRIO (RLIM_INFINITY as 99)
    long niceLimit = 0;       // soft RLIMIT_NICE: nice may go down to 20 - this (RLIM_INFINITY as 40)
};

// What to ask for: a SCHED_FIFO priority (0: none), and the nice value to try
// when that is refused (0: none).
struct ThreadPriorityPlan {
    int realTime = 0;
    int nice = 0;
};

// The wanted priorities of a role: real-time 1..99, nice -20..-1.
ThreadPriorityPlan WantedThreadPriority(ThreadRole role);

// The wanted plan cut to the limits: the real-time priority to at most
// realTimeLimit (none below 1), the nice value to at least 20 - niceLimit
// (none at 0 or above); a privileged process keeps the wanted plan.
ThreadPriorityPlan PlanThreadPriority(ThreadPriorityPlan wanted, const ThreadPriorityLimits& limits);

// The calls that change the calling thread; each returns 0 or an errno.
struct ThreadPriorityOps {
    int (*setRealTime)(int priority);
    int (*setNice)(int nice);
};

// Tries the plan's real-time priority, then its nice value; the first that
// the host grants is the result.
ThreadPriorityResult ApplyThreadPriority(const ThreadPriorityPlan& plan, const ThreadPriorityOps& ops);

// The limits of this process, read from the host.
ThreadPriorityLimits HostThreadPriorityLimits();

// Plans and applies the role's priority to the calling thread.
ThreadPriorityResult RaiseThreadPriority(ThreadRole role);

const char* ThreadPriorityName(ThreadPriorityResult result);
