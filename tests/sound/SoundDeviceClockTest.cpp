// The driver against devices that do not keep real time: one that takes sound
// faster (ALSA's null output takes it at once), one that stops taking it for
// a while (a sound server that starts its stream again after an underrun),
// and a CPU thread the host holds up.
#include "machine/sound/SoundDriver.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include <portaudio.h>

#include "machine/sound/SoundLibrary.h"

namespace {

constexpr std::array<int, 2> kVolumes{100, 100};
constexpr int64_t kMs = 1000000;
constexpr int64_t kSecond = 1000 * kMs;

int64_t FramesToNs(int64_t frames) { return frames * kSecond / SoundDriver::SampleRate; }

// A clock the test moves; a wait on it is noted (and moves it).
struct VirtualClock {
    int64_t now = 0;
    int64_t waited = 0;
    static int64_t Now(void* self) { return static_cast<VirtualClock*>(self)->now; }
    static void WaitUntil(void* self, int64_t ns) {
        auto* c = static_cast<VirtualClock*>(self);
        if (ns > c->now) {
            c->waited += ns - c->now;
            c->now = ns;
        }
    }
    SoundDriver::Clock Clock() {
        return {Closure<int64_t()>(&Now, this), Closure<void(int64_t)>(&WaitUntil, this)};
    }
};

struct Trouble {
    const char* name;
    int64_t atNs = 0;
    int64_t deviceStopsNs = 0;  // the device takes nothing for this long
    int64_t cpuHeldNs = 0;      // the CPU thread does not run for this long
};

struct DeviceRun {
    int64_t slices = 0;
    int shortCalls = 0;            // after the first second, but in a refill after the device ran dry
    int shortRefills = 0;          // in such a refill
    double worstAfterMs = 0;       // latency of the changes made a second after the trouble or later
    int64_t heard = 0;             // changes heard
    int64_t waitedNs = 0;          // the device's calls held by the driver
    double worstSteadyMs = 0;      // before the trouble
};

// A device with a buffer of `latencyFrames` beyond the call it asks for,
// taking FramesPerBuffer frames every 5.8 ms through the driver's callback;
// after it stopped taking sound it asks for its whole buffer at once, as the
// sound library does when it starts a device again. The CPU thread wakes
// every PacedSlicesPerWake periods and runs as many slices as its host time
// is worth (twice as many at most, as many as planned after a long gap),
// ending at the first slice the ring skips; every slice changes the
// speaker at cycle 1000 (frame 21). Virtual time, the driver paced by it.
DeviceRun RunDevice(const Trouble& t, int latencyFrames, int seconds) {
    DeviceRun r;
    VirtualClock clock;
    std::thread([&] {  // the callback asks for the sound's priority: not this test's thread
        SoundDriver d(SoundDriver::NoDevice, 2, kVolumes);
        d.SetLeadFrames(SoundDriver::LeadFrames);
        d.PaceByClock(latencyFrames, clock.Clock());
        d.Resume();
        const int64_t period = SoundDriver::PacedSlicePeriodMicroseconds * 1000LL;
        const int perWake = SoundDriver::PacedSlicesPerWake;
        const int64_t call = FramesToNs(SoundDriver::FramesPerBuffer);
        const int64_t end = seconds * kSecond;
        const int64_t troubleEnd = t.atNs + std::max(t.deviceStopsNs, t.cpuHeldNs);
        int64_t nextWake = period * perWake, lastWake = 0, nextCall = call;
        int64_t mixed = 0, taken = 0;  // frames, the dropped ones counted as taken
        int64_t ranNs = -1;            // the slice waiting to be mixed ran then
        int refill = 0;                // calls the device still asks at once
        bool started = false;
        std::deque<std::pair<int64_t, int64_t>> waiting;  // (frame of a change, time its slice ran)
        std::vector<int16_t> out(SoundDriver::FramesPerBuffer * 2);
        auto deviceStopped = [&](int64_t at) { return at >= t.atNs && at < t.atNs + t.deviceStopsNs; };
        auto cpuHeld = [&](int64_t at) { return at >= t.atNs && at < t.atNs + t.cpuHeldNs; };
        while (std::min(nextWake, nextCall) <= end) {
            if (nextWake <= nextCall) {
                clock.now = nextWake;
                nextWake += period * perWake;
                if (cpuHeld(clock.now)) continue;
                const int64_t since = clock.now - lastWake;
                lastWake = clock.now;
                int due = since > 4 * perWake * period ? perWake : int(std::min<int64_t>(2 * perWake, (since + period / 2) / period));
                for (int k = 0; k < due; ++k) {
                    const int before = d.BufferedFrames();
                    if (d.MixSlice()) break;
                    // Frames the driver gave up to mix this one.
                    const int dropped = before + SoundDriver::SliceFrames - d.BufferedFrames();
                    taken += dropped;
                    while (!waiting.empty() && waiting.front().first < taken) waiting.pop_front();
                    if (ranNs >= 0) waiting.emplace_back(mixed + 21, ranNs);
                    mixed += SoundDriver::SliceFrames;
                    ++r.slices;
                    d.SetLevel(0, int(r.slices & 1), 1000);
                    ranNs = clock.now;
                    if (d.BufferedFrames() == SoundDriver::RingFrames) started = true;
                }
            } else {
                clock.now = nextCall;
                if (deviceStopped(clock.now)) {
                    nextCall = t.atNs + t.deviceStopsNs;
                    refill = (latencyFrames + SoundDriver::FramesPerBuffer) / SoundDriver::FramesPerBuffer;
                    continue;
                }
                const bool inRefill = refill > 0;
                nextCall += refill > 1 ? 0 : call;
                if (refill > 0) --refill;
                const int avail = d.BufferedFrames();
                const int shortBefore = d.ShortDeviceCalls();
                SoundDriver::StreamCallback(nullptr, out.data(), SoundDriver::FramesPerBuffer, nullptr, 0, &d);
                if (!started) continue;
                if (d.ShortDeviceCalls() != shortBefore && clock.now > kSecond) ++(inRefill ? r.shortRefills : r.shortCalls);
                const int n = std::min(avail, SoundDriver::FramesPerBuffer);
                while (!waiting.empty() && waiting.front().first < taken + n) {
                    const int64_t heardNs =
                        clock.now + FramesToNs(latencyFrames + waiting.front().first - taken);
                    const double ms = double(heardNs - waiting.front().second) / kMs;
                    const int64_t made = waiting.front().second;
                    if (made > kSecond && made < t.atNs - 100 * kMs) r.worstSteadyMs = std::max(r.worstSteadyMs, ms);
                    if (made >= troubleEnd + kSecond) r.worstAfterMs = std::max(r.worstAfterMs, ms);
                    ++r.heard;
                    waiting.pop_front();
                }
                taken += n;
            }
        }
        r.waitedNs = clock.waited;
    }).join();
    return r;
}

// Through a sound server's device (its buffer two calls beyond the one it
// asks for, as PulseAudio's is), trouble of every kind. The emulation keeps
// real time: it loses the time its own thread was held, and of a device
// that stops no more than the while it waits for it (StallNanoseconds). The device
// never finds the ring short after the first second, but while the CPU
// thread is held and in the refill after both were (the device ran dry
// then, and the ring holds its whole buffer only while it is at its lead).
// A level change is heard within 40 ms from a second after the trouble on.
// A device that keeps real time is never held back.
TEST(SoundDeviceClock, AfterTroubleTheMachineKeepsTimeAndTheLatencyIsBackWithinASecond) {
    constexpr int kLatency = 2 * SoundDriver::FramesPerBuffer;
    constexpr int kSeconds = 20;
    const Trouble cases[] = {
        {"no trouble", 0, 0, 0},
        {"device stops 2 s (a server's stream made anew after an underrun)", 5 * kSecond, 2 * kSecond, 0},
        {"device stops 100 ms", 5 * kSecond, 100 * kMs, 0},
        // Between the CPU thread's wake-ups, at other places of its cycle.
        {"device stops 100 ms, 1 ms later", 5 * kSecond + 1 * kMs, 100 * kMs, 0},
        {"device stops 100 ms, 2 ms later", 5 * kSecond + 2 * kMs, 100 * kMs, 0},
        {"device stops 100 ms, 3 ms later", 5 * kSecond + 3 * kMs, 100 * kMs, 0},
        {"device stops 100 ms, 4 ms later", 5 * kSecond + 4 * kMs, 100 * kMs, 0},
        {"CPU thread held 60 ms", 5 * kSecond, 0, 60 * kMs},
        {"device and CPU thread held 150 ms (the host stops the machine)", 5 * kSecond, 150 * kMs, 150 * kMs},
    };
    const DeviceRun calm = RunDevice(cases[0], kLatency, kSeconds);
    SoundDriver probe(SoundDriver::NoDevice, 2, kVolumes);
    probe.PaceByClock(kLatency, SoundDriver::HostClock());
    const double waited = double(probe.StallNanoseconds()) / kSecond * SoundDriver::SampleRate / SoundDriver::SliceFrames;
    for (const Trouble& t : cases) {
        SCOPED_TRACE(t.name);
        const DeviceRun r = RunDevice(t, kLatency, kSeconds);
        const double lost = double(t.cpuHeldNs) / kSecond * SoundDriver::SampleRate / SoundDriver::SliceFrames;
        EXPECT_NEAR(double(r.slices), double(calm.slices) - lost, (t.deviceStopsNs > t.cpuHeldNs ? waited : 0) + 10.0);
        if (t.cpuHeldNs == 0) {
            EXPECT_EQ(r.shortCalls + r.shortRefills, 0);
        } else if (t.deviceStopsNs >= t.cpuHeldNs) {
            EXPECT_EQ(r.shortCalls, 0);
        }
        EXPECT_GT(r.heard, kSeconds * 400);
        EXPECT_LE(r.worstAfterMs, 40.0);
        if (t.atNs > 0) {
            EXPECT_LE(r.worstSteadyMs, 40.0);
        }
        EXPECT_EQ(r.waitedNs, 0);
    }
}

int64_t CpuNs(clockid_t which) {
    timespec t{};
    clock_gettime(which, &t);
    return int64_t(t.tv_sec) * kSecond + t.tv_nsec;
}

struct FastRun {
    double sliceRate = 0;     // slices a second, against the device's 44100 / 88
    double soundShare = 0;    // CPU time of the rest of the process, share of a core
    double heldShare = 0;     // host time beyond what a wake may make up, share of the run
};

// The CPU thread as the program runs it, on the host's clock, for `seconds`:
// a wake-up every PacedSlicesPerWake periods running the slices its host
// time is worth (twice as many at most), ending at the first one skipped.
// Counted from the first half second on, when the ring has filled once.
// Wakes that come later than that most can make up were held up by the host.
FastRun RunCpuThread(SoundDriver& d, double seconds) {
    const int64_t period = SoundDriver::PacedSlicePeriodMicroseconds * 1000LL;
    const int perWake = SoundDriver::PacedSlicesPerWake;
    const int64_t begin = CpuNs(CLOCK_MONOTONIC);
    const int64_t from = begin + kSecond / 2, end = from + int64_t(seconds * kSecond);
    int64_t next = begin, last = begin, slices = 0, ownFrom = 0, restFrom = 0, held = 0;
    bool counting = false;
    while (true) {
        next += period * perWake;
        const timespec at{time_t(next / kSecond), long(next % kSecond)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) != 0) {
        }
        const int64_t now = CpuNs(CLOCK_MONOTONIC);
        if (!counting && now >= from) {
            counting = true;
            ownFrom = CpuNs(CLOCK_THREAD_CPUTIME_ID);
            restFrom = CpuNs(CLOCK_PROCESS_CPUTIME_ID) - ownFrom;
            slices = 0;
            held = 0;
        }
        if (now >= end) {
            const int64_t own = CpuNs(CLOCK_THREAD_CPUTIME_ID);
            const int64_t rest = CpuNs(CLOCK_PROCESS_CPUTIME_ID) - own;
            const double wall = double(now - from) / kSecond;
            return {double(slices) / wall / (double(SoundDriver::SampleRate) / SoundDriver::SliceFrames),
                    double(rest - restFrom) / kSecond / wall, double(held) / kSecond / wall};
        }
        if (now > next + period * perWake) next = now;
        const int64_t owed = (now - last + period / 2) / period;
        const int due = int(std::min<int64_t>(2 * perWake, owed));
        held += (owed - due) * period;
        last = now;
        for (int k = 0; k < due && !d.MixSlice(); ++k) ++slices;
    }
}

// A device that takes sound faster than real time (ALSA's null output takes
// it at once, and so does a stand-in that calls again as soon as a call
// returns): the machine still runs at the device's 44100 frames a second,
// not at the CPU timer's faster period, and the sound thread waits instead
// of spinning (it took 95 % of a core).
TEST(SoundDeviceClock, ADeviceFasterThanRealTimeKeepsRealTimeAndAQuietSoundThread) {
    const char* before = std::getenv("ALSA_CONFIG_PATH");
    const std::string saved = before ? before : "";
    for (const bool alsaNull : {false, true}) {
        SCOPED_TRACE(alsaNull ? "ALSA's null output" : "a stand-in that calls at once");
        FastRun r;
        if (alsaNull) {
            setenv("ALSA_CONFIG_PATH", ORVIK_SOURCE_DIR "/tests/qt/alsa-null.conf", 1);
            SoundLibraryDone();
            if (!SoundLibraryReady() || Pa_GetDefaultOutputDevice() < 0) {
                ADD_FAILURE_AT(__FILE__, __LINE__) << "no ALSA null output here";
                continue;
            }
            SoundDriver d(Pa_GetDefaultOutputDevice(), 2, kVolumes);
            ASSERT_TRUE(d.IsStreamOpen());
            r = RunCpuThread(d, 2.0);
        } else {
            SoundDriver d(SoundDriver::NoDevice, 2, kVolumes);
            d.SetLeadFrames(SoundDriver::LeadFrames);
            d.PaceByClock(0, SoundDriver::HostClock());
            std::atomic<bool> stop{false};
            std::thread device([&] {
                std::vector<int16_t> out(SoundDriver::FramesPerBuffer * 2);
                while (!stop.load())
                    SoundDriver::StreamCallback(nullptr, out.data(), SoundDriver::FramesPerBuffer, nullptr, 0, &d);
            });
            r = RunCpuThread(d, 2.0);
            stop = true;
            device.join();
        }
        EXPECT_LE(r.sliceRate, 1.03);
#if !defined(__SANITIZE_THREAD__)
        // A loaded host may hold the CPU thread up (beside 16 busy processes
        // the rate fell to 0.57; under ThreadSanitizer to 0.82): then only
        // the upper bound and the quiet sound thread are checked.
        if (r.heldShare < 0.02) {
            EXPECT_GE(r.sliceRate, 0.85) << "held up " << r.heldShare;
        }
#endif
        EXPECT_LE(r.soundShare, 0.25);
    }
    SoundLibraryDone();
    if (before)
        setenv("ALSA_CONFIG_PATH", saved.c_str(), 1);
    else
        unsetenv("ALSA_CONFIG_PATH");
}

}  // namespace
