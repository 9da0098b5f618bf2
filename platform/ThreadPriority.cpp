/*
 * Raises the calling thread's scheduling for a role in three steps: WantedThreadPriority gives the
 * role's ideal plan, PlanThreadPriority trims it to the limits HostThreadPriorityLimits reads from
 * the host, and ApplyThreadPriority tries the trimmed real-time priority, then the nice value.
 * RaiseThreadPriority chains the three with the Linux calls in SetRealTime and SetNice. The apply
 * step reaches the host only through the function pointers it is handed.
 */
#include "platform/ThreadPriority.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// A failed read gives 0, so nothing is raised. RLIM_INFINITY, and any value above infinite, give
// infinite: RLIMIT_RTPRIO reads at most 99 and RLIMIT_NICE at most 40.
long SoftLimit(int resource, long infinite) {
    rlimit r{};
    if (getrlimit(resource, &r) != 0) return 0;
    if (r.rlim_cur == RLIM_INFINITY) return infinite;
    return long(std::min<rlim_t>(r.rlim_cur, rlim_t(infinite)));
}

int SetRealTime(int priority) {
    sched_param p{};
    p.sched_priority = priority;
    // pid 0: the calling thread alone.
    return sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &p) == 0 ? 0 : errno;
}

int SetNice(int nice) {
    // A thread id: on Linux the nice value is the thread's own.
    return setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), nice) == 0 ? 0 : errno;
}

}  // namespace

ThreadPriorityPlan WantedThreadPriority(ThreadRole role) {
    // The sound callback drains what the emulation mixed: it goes first.
    return role == ThreadRole::Sound ? ThreadPriorityPlan{10, -11} : ThreadPriorityPlan{5, -10};
}

ThreadPriorityPlan PlanThreadPriority(ThreadPriorityPlan wanted, const ThreadPriorityLimits& limits) {
    if (limits.privileged) return wanted;
    ThreadPriorityPlan plan;
    // Example: wanted {5, -10} with realTimeLimit 0 and niceLimit 25 gives realTime min(5, 0) = 0,
    // dropped to none, and nice max(-10, 20 - 25) = -5.
    if (wanted.realTime > 0) plan.realTime = int(std::min<long>(wanted.realTime, limits.realTimeLimit));
    if (plan.realTime < 1) plan.realTime = 0;
    if (wanted.nice < 0) plan.nice = int(std::max<long>(wanted.nice, 20 - limits.niceLimit));
    // A niceLimit of 0 gives max(-10, 20) = 20 above, which this step turns into 0: no nice change
    // at all.
    if (plan.nice >= 0) plan.nice = 0;
    return plan;
}

ThreadPriorityResult ApplyThreadPriority(const ThreadPriorityPlan& plan, const ThreadPriorityOps& ops) {
    // A refused SCHED_FIFO (nonzero errno) still falls through to the nice value, so a refusal can
    // end as Raised.
    if (plan.realTime > 0 && ops.setRealTime(plan.realTime) == 0) return ThreadPriorityResult::RealTime;
    if (plan.nice < 0 && ops.setNice(plan.nice) == 0) return ThreadPriorityResult::Raised;
    return ThreadPriorityResult::Unchanged;
}

ThreadPriorityLimits HostThreadPriorityLimits() {
    ThreadPriorityLimits limits;
    limits.privileged = geteuid() == 0;
    limits.realTimeLimit = SoftLimit(RLIMIT_RTPRIO, 99);
    limits.niceLimit = SoftLimit(RLIMIT_NICE, 40);
    return limits;
}

ThreadPriorityResult RaiseThreadPriority(ThreadRole role) {
    // The limits are read again at each call, so every thread reads the host as it is then.
    const ThreadPriorityPlan plan = PlanThreadPriority(WantedThreadPriority(role), HostThreadPriorityLimits());
    return ApplyThreadPriority(plan, ThreadPriorityOps{&SetRealTime, &SetNice});
}

const char* ThreadPriorityName(ThreadPriorityResult result) {
    switch (result) {
        case ThreadPriorityResult::RealTime: return "real-time";
        case ThreadPriorityResult::Raised: return "raised";
        case ThreadPriorityResult::Unchanged: break;
    }
    // A value outside the enum also reads as unchanged.
    return "unchanged";
}
