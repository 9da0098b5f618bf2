// How long a change of the speaker takes to reach the sound output: from the
// CPU slice that sets the level (where a key press taken at the slice's start
// toggles it) to the moment the sound library says the frame leaves the
// device. The sound driver runs as in the program: paced slices every
// PacedSlicePeriodMicroseconds, the lead of a device stream, its pacing by
// the host's clock, and its own stream callback on a stream opened with its
// parameters on the default output device. Printed: the latency (mean and
// worst, and the longest while it stayed over 40 ms), how long after the
// device took sound again following a hold-up a change was first heard
// within 40 ms, the device calls that found the ring short, the underruns
// the sound library recovered from, and the whiles the device took no sound.
// Measure through a sound server, paced like a device (PulseAudio with a
// null sink: the README says how). ALSA's null output
// (ALSA_CONFIG_PATH=tests/qt/alsa-null.conf) takes sound as fast as it is
// given: the driver holds it to the host's clock, so its figures are the
// host's, not a device's.
// A device call that comes later than the device's buffer lasts found the
// device itself run dry (the host held the sound thread up: any program
// clicks there), and so does one the sound library marks as after an
// underrun; both are counted apart, and so are short calls in the refill of
// the device's whole buffer right after such a call (the same drop-out).
// PulseAudio's null sink, when its stream is made anew after an underrun,
// takes nothing for up to 2 s (it sleeps that long with no stream): the
// driver keeps the machine's time meanwhile and drops the sound the device
// did not take, so the change heard when it goes on is the newest one.
// The CPU thread wakes as the program's does: every PacedSlicesPerWake
// periods, running the slices its host time is worth (at most twice as
// many after a late wake-up), ending at the first slice the ring skips.
// Both threads ask for the priority the program's do (ThreadPriority.h: the
// CPU thread here, the callback in the driver); the result is printed.
// Without a device it says so and prints no figure.
// Time the host takes from this virtual machine's CPUs (steal in /proc/stat,
// read every 5 ms) is printed too, and each short device call is set against
// it: a call that follows a CPU losing 20 ms or more within 300 ms (a hold-up
// longer than the lead lasts) is counted as the host's; how much of the run
// such windows cover is printed beside it, so a coincidence shows.
// With "whole-ring" it runs as the driver did before the lead: the ring kept
// full and 880 frames per device call, for comparison.
// Beside busy processes, start it in a session of its own, as a desktop starts
// the program (setsid): with the kernel's autogroups a process in the busy
// ones' session shares their one group's time and is held up for 100 ms and more.
//   setsid -w build/bench/audio_latency [seconds] [whole-ring]
#include <portaudio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "machine/sound/SoundDriver.h"
#include "machine/sound/SoundLibrary.h"
#include "platform/ThreadPriority.h"

namespace {

double Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void SleepUntil(double when) {
    timespec t{};
    t.tv_sec = time_t(when);
    t.tv_nsec = long((when - double(t.tv_sec)) * 1e9);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) != 0) {
    }
}

// Steal time per CPU from /proc/stat, in the kernel's clock ticks; empty
// where the file is not there.
std::vector<uint64_t> ReadSteal() {
    std::vector<uint64_t> steal;
    FILE* f = std::fopen("/proc/stat", "r");
    if (!f) return steal;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "cpu", 3) != 0) break;
        if (line[3] == ' ') continue;  // the sum of all CPUs
        unsigned long long v[8]{};
        if (std::sscanf(line, "%*s %llu %llu %llu %llu %llu %llu %llu %llu", &v[0], &v[1], &v[2], &v[3], &v[4],
                        &v[5], &v[6], &v[7]) == 8)
            steal.push_back(v[7]);
    }
    std::fclose(f);
    return steal;
}

struct StealSample {
    double time;
    std::vector<uint64_t> steal;
};

// Samples steal time every 5 ms until stopped.
struct StealWatch {
    std::atomic<bool> stop{false};
    std::vector<StealSample> samples;
    std::thread thread;

    void Start() {
        thread = std::thread([this] {
            double next = Now();
            while (!stop) {
                StealSample s{Now(), ReadSteal()};
                if (s.steal.empty()) return;
                samples.push_back(std::move(s));
                next += 0.005;
                SleepUntil(next);
            }
        });
    }
    void Stop() {
        stop = true;
        if (thread.joinable()) thread.join();
    }
    // The most one CPU lost between the samples around [from, to], in ms.
    double WorstLoss(double from, double to) const {
        const auto first = std::lower_bound(samples.begin(), samples.end(), from,
                                            [](const StealSample& s, double t) { return s.time < t; });
        if (first == samples.end()) return 0;
        const auto last = std::lower_bound(first, samples.end(), to,
                                           [](const StealSample& s, double t) { return s.time < t; });
        const StealSample& a = first == samples.begin() ? *first : *(first - 1);
        const StealSample& b = last == samples.end() ? samples.back() : *last;
        const double msPerTick = 1000.0 / double(sysconf(_SC_CLK_TCK));
        double worst = 0;
        for (size_t c = 0; c < std::min(a.steal.size(), b.steal.size()); ++c)
            worst = std::max(worst, double(b.steal[c] - a.steal[c]) * msPerTick);
        return worst;
    }
    // Total steal over the samples, in ms for all CPUs together.
    double Total() const {
        if (samples.size() < 2) return 0;
        const double msPerTick = 1000.0 / double(sysconf(_SC_CLK_TCK));
        double sum = 0;
        for (size_t c = 0; c < std::min(samples.front().steal.size(), samples.back().steal.size()); ++c)
            sum += double(samples.back().steal[c] - samples.front().steal[c]) * msPerTick;
        return sum;
    }
};

// Windows before a short call in which the host took this much from one CPU.
constexpr double kHostBefore = 0.3, kHostAfter = 0.1, kHostLossMs = 20;

struct Toggle {
    double time;
    bool on;
};

struct Bench {
    SoundDriver driver{SoundDriver::NoDevice, 2, std::vector<int>{100, 100}};
    PaStream* stream = nullptr;
    double hostLatency = 0;
    int refillCalls = 1;     // the calls of the device's whole buffer
    double start = 0;        // the device's clock: frames handed count from here
    int64_t framesOut = 0;   // frames handed since then
    double lastCall = 0;
    std::atomic<int> underflows{0};   // underruns the sound library recovered from
    std::atomic<int> deviceDry{0};    // callbacks later than the device's buffer
    std::atomic<int> stalls{0};       // whiles over 100 ms without a call
    double longestGap = 0;
    // The device taking sound again after a hold-up (a while without a call,
    // a call that found it run dry or the ring short): from then to the first
    // change heard within 40 ms.
    double resumedAt = -1;
    double longestRecovery = 0;
    int refillLeft = 0;               // calls of a refill after the device ran dry
    int shortCalls = 0, shortRefills = 0;
    int16_t lastLeft = 0;
    std::mutex m;
    std::deque<Toggle> toggles;  // speaker changes not yet heard
    std::vector<std::pair<double, double>> latencies;  // (time of the change, latency)
    int unheard = 0;             // changes the device never got (dropped while it took nothing)
    std::vector<double> shortTimes;  // host times of short device calls (not in a refill)
    double countFrom = 0;        // changes before this time fill the start-up ring

    int Callback(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo* info,
                 PaStreamCallbackFlags flags) {
        const int shortBefore = driver.ShortDeviceCalls();
        // The driver holds a device faster than real time here.
        SoundDriver::StreamCallback(input, output, frames, info, flags, &driver);
        const double now = Now();
        const bool counting = now >= countFrom;
        bool dry = (flags & paOutputUnderflow) != 0;
        if (dry && counting) ++underflows;
        const double previousCall = lastCall;
        if (start == 0) {
            start = now;
        } else {
            const double gap = now - lastCall;
            if (counting) {
                longestGap = std::max(longestGap, gap);
                if (gap > 0.1) ++stalls;
            }
            if (now > start + double(framesOut) / SoundDriver::SampleRate + std::max(hostLatency, 0.001)) {
                // Later than the device's buffer lasts: it ran dry; its clock starts again here.
                if (counting) ++deviceDry;
                dry = true;
                start = now;
                framesOut = 0;
            }
        }
        lastCall = now;
        if (dry) refillLeft = refillCalls;
        const bool isShort = counting && driver.ShortDeviceCalls() != shortBefore;
        // The latest hold-up's end: of the device, or of the CPU thread.
        if (counting && (dry || isShort || now - previousCall > 0.1)) resumedAt = now;
        const bool inRefill = refillLeft > 0;
        if (refillLeft > 0) --refillLeft;
        const double ahead =
            info && info->outputBufferDacTime > info->currentTime ? info->outputBufferDacTime - info->currentTime
                                                                  : hostLatency;
        const auto* s = static_cast<const int16_t*>(output);
        std::lock_guard lk(m);
        if (isShort) {
            if (inRefill)
                ++shortRefills;
            else {
                ++shortCalls;
                shortTimes.push_back(now);
            }
        }
        for (unsigned long i = 0; i < frames; ++i) {
            if (s[2 * i] == lastLeft) continue;
            lastLeft = s[2 * i];
            const double heard = now + ahead + double(i) / SoundDriver::SampleRate;
            // The newest change to this level made before the frame could
            // leave: older ones were dropped unheard while the device took nothing.
            const bool on = lastLeft != 0;
            int match = -1;
            for (int k = 0; k < int(toggles.size()) && toggles[size_t(k)].time < heard - 0.005; ++k)
                if (toggles[size_t(k)].on == on) match = k;
            if (match < 0) continue;
            for (int k = 0; k <= match; ++k) {
                const Toggle t = toggles.front();
                toggles.pop_front();
                if (t.time < countFrom) continue;
                if (k == match) {
                    latencies.emplace_back(t.time, heard - t.time);
                    if (heard - t.time <= 0.040 && resumedAt >= 0) {
                        longestRecovery = std::max(longestRecovery, heard - resumedAt);
                        resumedAt = -1;
                    }
                } else
                    ++unheard;
            }
        }
        framesOut += int64_t(frames);
        return paContinue;
    }

    static int Trampoline(const void* in, void* out, unsigned long frames, const PaStreamCallbackTimeInfo* info,
                          PaStreamCallbackFlags flags, void* self) {
        return static_cast<Bench*>(self)->Callback(in, out, frames, info, flags);
    }
};

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const bool wholeRing = argc > 2 && std::string(argv[2]) == "whole-ring";
    const int framesPerCall = wholeRing ? 880 : SoundDriver::FramesPerBuffer;
    const int lead = wholeRing ? 0 : SoundDriver::LeadFrames;
    // As the program starts it: ALSA's and JACK's own messages kept quiet.
    if (!SoundLibraryReady()) {
        std::printf("audio latency: skipped, the sound library does not start here\n");
        return 0;
    }
    const int device = Pa_GetDefaultOutputDevice();
    const PaDeviceInfo* info = device >= 0 ? Pa_GetDeviceInfo(device) : nullptr;
    if (!info) {
        std::printf("audio latency: skipped, no sound output device here (the README says how to measure "
                    "through a sound server)\n");
        SoundLibraryDone();
        return 0;
    }
    const std::string name = info->name ? info->name : "";
    auto bench = std::make_unique<Bench>();
    bench->driver.SetLeadFrames(lead);
    bench->driver.Resume();
    PaStreamParameters out{};
    out.device = device;
    out.channelCount = 2;
    out.sampleFormat = paInt16;
    out.suggestedLatency = info->defaultLowOutputLatency;
    if (Pa_OpenStream(&bench->stream, nullptr, &out, SoundDriver::SampleRate, framesPerCall,
                      paClipOff | paDitherOff, &Bench::Trampoline, bench.get()) != paNoError) {
        std::printf("audio latency: skipped, no stream opens on device %d (%s)\n", device, info->name);
        SoundLibraryDone();
        return 0;
    }
    if (const PaStreamInfo* si = Pa_GetStreamInfo(bench->stream)) bench->hostLatency = si->outputLatency;
    const int latencyFrames = int(bench->hostLatency * SoundDriver::SampleRate + 0.5);
    bench->refillCalls = (latencyFrames + framesPerCall) / framesPerCall;
    bench->driver.PaceByClock(latencyFrames, SoundDriver::HostClock());
    // The ring that fills before the stream starts drains in the first 0.1 s.
    bench->countFrom = Now() + 1.0;
    StealWatch steal;
    steal.Start();
    Pa_StartStream(bench->stream);

    // The CPU timer: a slice every paced period, skipped while the driver is
    // ahead; every 50th slice run toggles the speaker at its first cycle.
    const double period = SoundDriver::PacedSlicePeriodMicroseconds * 1e-6;
    const int perWake = SoundDriver::PacedSlicesPerWake;
    const double wake = period * perWake;
    // The program's timer thread asks for this; the callback asks in the driver.
    const ThreadPriorityResult cpuPriority = RaiseThreadPriority(ThreadRole::Emulation);
    const double begin = Now();
    double next = begin, last = begin, carry = 0, worstHold = 0;
    int slices = 0, skipped = 0;
    bool on = false;
    while (Now() - begin < seconds + 1.0) {
        next += wake;
        SleepUntil(next);
        const double now = Now();
        if (now > next + wake) next = now;  // deadlines passed meanwhile are dropped
        if (now - begin > 1.0) worstHold = std::max(worstHold, now - last);
        const double worth = (now - last) / period + carry;
        int due = int(worth + 0.5);
        carry = worth - due;
        due = std::min(due, 2 * perWake);
        last = now;
        for (int k = 0; k < due; ++k) {
            if (bench->driver.MixSlice()) {
                ++skipped;
                carry = 0;
                break;
            }
            if (++slices % 50 == 0) {
                on = !on;
                std::lock_guard lk(bench->m);
                bench->toggles.push_back({Now(), on});
                bench->driver.SetLevel(0, on ? 1 : 0, 0);
            }
        }
    }
    const double ran = Now() - begin;
    Pa_StopStream(bench->stream);
    Pa_CloseStream(bench->stream);
    SoundLibraryDone();
    steal.Stop();

    std::vector<std::pair<double, double>> l;
    std::vector<double> shortTimes;
    {
        std::lock_guard lk(bench->m);
        l = bench->latencies;
        shortTimes = bench->shortTimes;
    }
    std::printf("audio latency on device %d (%s)%s\n", device, name.c_str(),
                bench->driver.DeviceFasterThanRealTime() ? ", a device faster than real time, held to the clock"
                                                         : "");
    std::printf("  device call %d frames, lead %d frames, host output latency %.1f ms\n", framesPerCall,
                bench->driver.GetLeadFrames() ? bench->driver.CurrentLeadFrames() : 0, bench->hostLatency * 1000);
    std::printf("  priority: CPU thread %s, sound thread %s\n", ThreadPriorityName(cpuPriority),
                ThreadPriorityName(bench->driver.CallbackPriority()));
    std::printf("  %d slices run in %.1f s (%.3f of the device's rate), %d skipped\n", slices, ran,
                slices / ran / (double(SoundDriver::SampleRate) / SoundDriver::SliceFrames), skipped);
    if (l.empty()) {
        std::printf("  no speaker change reached the output\n");
        return 0;
    }
    double sum = 0, worst = 0, over = 0, overFrom = -1;
    for (const auto& [when, v] : l) {
        sum += v;
        worst = std::max(worst, v);
        // How long the latency stayed over 40 ms: from the first change over it
        // to the next one within it.
        if (v > 0.040 && overFrom < 0) overFrom = when;
        if (v <= 0.040 && overFrom >= 0) {
            over = std::max(over, when - overFrom);
            overFrom = -1;
        }
    }
    std::printf("  speaker change to output: mean %.1f ms, worst %.1f ms over %zu changes (goal: within 40 ms); "
                "over 40 ms for %.0f ms at the longest; %d changes never reached the output\n",
                sum / double(l.size()) * 1000, worst * 1000, l.size(), over * 1000, bench->unheard);
    std::printf("  %d device calls short of sound (goal: 0), %d more in the refill right after the device ran dry; "
                "lead at the end %d frames\n",
                bench->shortCalls, bench->shortRefills, bench->driver.CurrentLeadFrames());
    std::printf("  the device ran dry %d times (%d underruns the sound library recovered from, %d calls later than "
                "its buffer: the host held the sound thread up); it took no sound for more than 100 ms %d times, "
                "%.0f ms at the longest\n",
                std::max(bench->underflows.load(), bench->deviceDry.load()), bench->underflows.load(),
                bench->deviceDry.load(), bench->stalls.load(), bench->longestGap * 1000);
    std::printf("  after the device took sound again, a change was heard within 40 ms %.0f ms later at the longest "
                "(goal: within a second)\n",
                bench->longestRecovery * 1000);
    std::printf("  CPU thread held up %.1f ms at worst\n", worstHold * 1000);
    if (steal.samples.size() < 2) {
        std::printf("  no steal time readable here (/proc/stat)\n");
        return 0;
    }
    int byHost = 0;
    for (double t : shortTimes)
        if (steal.WorstLoss(t - kHostBefore, t + kHostAfter) >= kHostLossMs) ++byHost;
    // How much of the run such windows cover: the same test at every 100 ms.
    int windows = 0, hostWindows = 0;
    for (double t = bench->countFrom + kHostBefore; t + kHostAfter < steal.samples.back().time; t += 0.1, ++windows)
        if (steal.WorstLoss(t - kHostBefore, t + kHostAfter) >= kHostLossMs) ++hostWindows;
    std::printf("  the host took %.0f ms of CPU time from this machine's CPUs during the run\n", steal.Total());
    std::printf("  %d of the %zu short device calls came within %.0f ms after a CPU lost %.0f ms or more to the host "
                "(such windows cover %.1f %% of the run), %zu without\n",
                byHost, shortTimes.size(), kHostBefore * 1000, kHostLossMs,
                windows ? 100.0 * hostWindows / windows : 0.0, shortTimes.size() - size_t(byHost));
    return 0;
}
