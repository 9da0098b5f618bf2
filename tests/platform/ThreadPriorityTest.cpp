/*
 * Tests the thread-priority steps one at a time and then on the real host. PlanThreadPriority gets
 * a wanted plan and the granted limits, and must cut the plan down to those limits.
 * ApplyThreadPriority runs against fake host calls that record their arguments and return chosen
 * errors, so its fallback order is checked without privileges. The remaining tests check three
 * things: the sound role is planned above the emulation role, a real thread ends up scheduled as
 * RaiseThreadPriority's result says, and the precise-timer thread takes the emulation's
 * scheduling.
 */
#include "platform/ThreadPriority.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "platform/PreciseTimer.h"
#include "tests/support/ThreadScheduling.h"

namespace {

// One planning case: the limits granted, the plan wanted and the plan that must come back, with
// name used as the test's name and in failure messages.
struct PlanCase {
    const char* name;
    ThreadPriorityLimits limits;
    ThreadPriorityPlan wanted;
    ThreadPriorityPlan expected;
};

class PriorityPlans : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PriorityPlans, WantedPlanIsCutToTheLimits) {
    const PlanCase& c = GetParam();
    // Worked cases: with a real-time limit of 3 and 5 wanted, the result is 3. With a nice limit
    // of 25 the floor is 20-25=-5, so -10 wanted becomes -5. With limits of 20 or 15 the floor is
    // 0 or above, which is no raise, so the result is 0. A true first limit field keeps the wanted
    // plan whole.
    const ThreadPriorityPlan p = PlanThreadPriority(c.wanted, c.limits);
    EXPECT_EQ(p.realTime, c.expected.realTime) << c.name;
    EXPECT_EQ(p.nice, c.expected.nice) << c.name;
}

// RLIMIT_RTPRIO caps the SCHED_FIFO priority; RLIMIT_NICE n lets the nice
// value go down to 20 - n (setrlimit(2)).
INSTANTIATE_TEST_SUITE_P(
    Limits, PriorityPlans,
    ::testing::Values(PlanCase{"NoLimitsGranted", {false, 0, 0}, {5, -10}, {0, 0}},
                      PlanCase{"RealTimeAllowedAboveTheWanted", {false, 99, 0}, {5, -10}, {5, 0}},
                      PlanCase{"RealTimeAllowedExactly", {false, 5, 0}, {5, -10}, {5, 0}},
                      PlanCase{"RealTimeCapped", {false, 3, 0}, {5, -10}, {3, 0}},
                      PlanCase{"LowestRealTime", {false, 1, 0}, {10, -11}, {1, 0}},
                      PlanCase{"NiceDownToZeroIsNoRaise", {false, 0, 20}, {5, -10}, {0, 0}},
                      PlanCase{"NiceLimitBelowTwenty", {false, 0, 15}, {5, -10}, {0, 0}},
                      PlanCase{"NiceDownToMinusFive", {false, 0, 25}, {5, -10}, {0, -5}},
                      PlanCase{"NiceDownToMinusTwenty", {false, 0, 40}, {5, -10}, {0, -10}},
                      PlanCase{"BothAllowed", {false, 50, 30}, {10, -11}, {10, -10}},
                      PlanCase{"PrivilegedKeepsTheWanted", {true, 0, 0}, {5, -10}, {5, -10}},
                      PlanCase{"NothingWanted", {false, 99, 40}, {0, 0}, {0, 0}}),
    [](const ::testing::TestParamInfo<PlanCase>& info) { return std::string(info.param.name); });

// Fake host calls: each answers with the error set and counts its calls.
struct FakeHost {
    // Errors the two fakes return; 0 counts as granted.
    int realTimeError = 0;
    int niceError = 0;
    int realTimeCalls = 0;
    int niceCalls = 0;
    // Last argument each fake received, compared with the plan after the call.
    int realTimeAsked = 0;
    int niceAsked = 0;
};
// The lambdas in FakeOps capture nothing, so they reach this state through a global; each applying
// case overwrites it before running.
FakeHost fake;

ThreadPriorityOps FakeOps() {
    return ThreadPriorityOps{[](int p) {
                                 ++fake.realTimeCalls;
                                 fake.realTimeAsked = p;
                                 return fake.realTimeError;
                             },
                             [](int n) {
                                 ++fake.niceCalls;
                                 fake.niceAsked = n;
                                 return fake.niceError;
                             }};
}

// One applying case: the plan, the errors the two fakes return, the expected result and how many
// times each fake must be called.
struct ApplyCase {
    const char* name;
    ThreadPriorityPlan plan;
    int realTimeError;
    int niceError;
    ThreadPriorityResult expected;
    int realTimeCalls;
    int niceCalls;
};

class PriorityApply : public ::testing::TestWithParam<ApplyCase> {};

TEST_P(PriorityApply, RealTimeFirstThenNiceThenUnchanged) {
    const ApplyCase& c = GetParam();
    // Only the two error fields are given, so the counters and asked values return to zero and
    // nothing carries over from an earlier case.
    fake = FakeHost{c.realTimeError, c.niceError};
    EXPECT_EQ(ApplyThreadPriority(c.plan, FakeOps()), c.expected) << c.name;
    EXPECT_EQ(fake.realTimeCalls, c.realTimeCalls) << c.name;
    EXPECT_EQ(fake.niceCalls, c.niceCalls) << c.name;
    // Arguments are compared only when a call happened, since the asked value stays zero
    // otherwise.
    if (fake.realTimeCalls) {
        EXPECT_EQ(fake.realTimeAsked, c.plan.realTime) << c.name;
    }
    if (fake.niceCalls) {
        EXPECT_EQ(fake.niceAsked, c.plan.nice) << c.name;
    }
}

// Real time is tried first, and when granted nice is not tried at all. A refused real-time call
// falls back to nice. A zero in either plan field skips that call, so with nice unplanned a
// refused real time ends Unchanged.
INSTANTIATE_TEST_SUITE_P(
    Fallback, PriorityApply,
    ::testing::Values(
        ApplyCase{"RealTimeGranted", {5, -10}, 0, 0, ThreadPriorityResult::RealTime, 1, 0},
        ApplyCase{"RealTimeRefusedNiceGranted", {5, -10}, EPERM, 0, ThreadPriorityResult::Raised, 1, 1},
        ApplyCase{"BothRefused", {5, -10}, EPERM, EACCES, ThreadPriorityResult::Unchanged, 1, 1},
        ApplyCase{"NoRealTimePlanned", {0, -10}, 0, 0, ThreadPriorityResult::Raised, 0, 1},
        ApplyCase{"NoNicePlanned", {5, 0}, EPERM, 0, ThreadPriorityResult::Unchanged, 1, 0},
        ApplyCase{"NothingPlanned", {0, 0}, 0, 0, ThreadPriorityResult::Unchanged, 0, 0}),
    [](const ::testing::TestParamInfo<ApplyCase>& info) { return std::string(info.param.name); });

// The sound plan must beat the emulation plan on both scales, with a higher FIFO priority and a
// lower nice. Both plans stay within FIFO's 1 to 99 and a raising nice of -20 to -1.
TEST(ThreadPriority, TheSoundThreadGoesBeforeTheEmulation) {
    const ThreadPriorityPlan sound = WantedThreadPriority(ThreadRole::Sound);
    const ThreadPriorityPlan emulation = WantedThreadPriority(ThreadRole::Emulation);
    EXPECT_GT(sound.realTime, emulation.realTime);
    EXPECT_LT(sound.nice, emulation.nice);
    for (const ThreadPriorityPlan& p : {sound, emulation}) {
        EXPECT_GE(p.realTime, 1);
        EXPECT_LE(p.realTime, 99);
        EXPECT_GE(p.nice, -20);
        EXPECT_LE(p.nice, -1);
    }
}

// What a thread runs at: policy (without the reset-on-fork flag), real-time
// priority and nice value.
TEST(ThreadPriority, TheHostRunsTheThreadAsTheResultSays) {
    ThreadPriorityResult result{};
    Scheduling before, after;
    // A fresh thread is raised and read, so the test's own thread keeps the scheduling it had.
    std::thread([&] {
        before = CurrentScheduling();
        result = RaiseThreadPriority(ThreadRole::Emulation);
        after = CurrentScheduling();
    }).join();
    // The plan is rebuilt from the host's real limits to know which priority or nice value the
    // reported result must have produced.
    const ThreadPriorityPlan plan = PlanThreadPriority(WantedThreadPriority(ThreadRole::Emulation),
                                                       HostThreadPriorityLimits());
    switch (result) {
        case ThreadPriorityResult::RealTime:
            EXPECT_EQ(after.policy, SCHED_FIFO);
            EXPECT_EQ(after.priority, plan.realTime);
            break;
        case ThreadPriorityResult::Raised:
            EXPECT_EQ(after.policy, before.policy);
            EXPECT_EQ(after.nice, plan.nice);
            break;
        // Unchanged must leave policy, priority and nice exactly as they were read before the
        // call.
        case ThreadPriorityResult::Unchanged:
            EXPECT_EQ(after.policy, before.policy);
            EXPECT_EQ(after.priority, before.priority);
            EXPECT_EQ(after.nice, before.nice);
            break;
    }
}

TEST(ThreadPriority, TheTimerThreadTakesTheEmulationsPriority) {
    const Scheduling expected = NewEmulationThreadScheduling();
    TPreciseTimer::RaiseThreadPriority();
    bool seen = false;
    // seen tells whether the timer thread's scheduling was read at all; without it the comparisons
    // below would be against default values.
    const Scheduling onTimer = TimerThreadScheduling(seen);
    ASSERT_TRUE(seen);
    EXPECT_EQ(onTimer.policy, expected.policy);
    EXPECT_EQ(onTimer.priority, expected.priority);
    EXPECT_EQ(onTimer.nice, expected.nice);
}

}  // namespace
