#pragma once
#include <portaudio.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "common/Files.h"
#include "machine/core/Closure.h"
#include "machine/core/SoundSink.h"
#include "platform/ThreadPriority.h"

// Fills `frames` stereo frames of 16-bit signed samples, left and right
// interleaved (2 x frames values). The generator of channel 2.
using SoundGenerator = Closure<void(int16_t* samples, int frames)>;

// Turns the level changes of the sound lines into 16-bit stereo PCM at
// 44100 Hz, mixes one CPU slice at a time into an output ring that the audio
// device drains, and records the mix to a WAV file on request.
//
// Channels: 0 speaker, 1 tape, 2 sound interface, 3-5 Musica counters 0-2.
//
// Pacing. While a stream is open the audio device sets the emulation speed:
// MixSlice returns true while the ring is full and the caller then skips the
// slice. A slice gives 88 frames, 2 ms of the device take 88.2, so a 2 ms CPU
// timer would never fill the ring and the device would run dry. With a stream
// open (IsStreamOpen) the CPU timer must therefore run at
// SlicePeriodMicroseconds() = PacedSlicePeriodMicroseconds (1800 us: 48889
// frames/s offered against 44100 drained, a margin that also covers ticks a
// loaded machine drops); the full ring then skips the surplus ticks, so the
// average slice rate is the device's 44100 / 88. Without a stream it is the
// plain 2000 us and the timer alone sets the pace. BufferedFrames tells how
// much mixed sound waits for the device.
//
// Wake-ups. The CPU thread runs several slices per wake-up, as many as the
// host time since the last one is worth at that period: SlicesPerWake() on
// time. Without a stream, UnpacedSlicesPerWake (20 ms, one screen frame; a
// key wakes the thread at once). With one, PacedSlicesPerWake (5.4 ms, about one
// device call of FramesPerBuffer), and a slice the ring skips ends the
// wake-up: the device's draining decides how many run, and the lead still
// covers a wake-up and a device call with some milliseconds to spare.
//
// Latency. A full ring is 100 ms of sound ahead of the device. Once the
// stream runs, a driver with a lead (LeadFrames, set for every device
// stream) skips the slice while that much mixed sound already waits, so a
// level change reaches the device within the lead plus a slice, and the
// device takes FramesPerBuffer frames per call. The lead covers at least the
// device's whole buffer (its latency and a call), which the sound library
// asks for at once when it starts the device again after an underrun. The
// ring still fills whole before the stream first starts. A host that holds
// the CPU thread up for longer than the lead lasts (a loaded machine) makes
// a device call run short, a click; the lead then grows while such hold-ups
// go on (LeadStepFrames, LeadRelaxFrames).
//
// The device's clock. A device stream is paced by the host's clock as well
// (PaceByClock): a device that takes sound faster than real time (ALSA's
// null output takes it at once) is held to real time in its callback, so
// the sound thread waits instead of spinning and the lead still paces the
// emulation at the device's 44100 frames a second; a sound card whose clock
// runs a little faster than the host's is never held. A device that takes
// nothing for a while (a sound server that starts the stream again after an
// underrun can take seconds) no longer holds the emulation: after
// StallNanoseconds() the ring gives up its oldest slice for each slice the
// host's clock says the device would have taken, so the machine keeps real
// time and the device, once it takes sound again, gets the newest sound.
//
// Threads: SetLevel and MixSlice run on the CPU thread, FillOutput on the
// audio callback thread; SoundMutex guards channel buffers, ring and flags.
// Pause/Resume/SetVolumes/Mute/Unmute and the WAV calls may come from the
// user-interface thread. No PortAudio call is made while SoundMutex is held.
// The callback thread asks for the sound's priority (ThreadPriority.h) on its
// first call.
class SoundDriver {
public:
    static constexpr int SampleRate = 44100;
    static constexpr int SliceCycles = 4096;
    static constexpr int SliceFrames = 88;
    static constexpr int RingSlices = 50;
    static constexpr int RingFrames = SliceFrames * RingSlices;  // 4400
    // Frames the device takes per call (5.8 ms: the host's buffer follows it).
    static constexpr int FramesPerBuffer = 256;
    // Mixed sound kept ahead of a running device stream: 8 slices (16 ms), a
    // margin of about 10 ms of late CPU ticks over one device call.
    static constexpr int LeadFrames = 8 * SliceFrames;
    // A device call that finds less than it asks for (the CPU thread held up
    // longer than the lead lasted) raises the lead by LeadStepFrames, up to
    // MaxLeadFrames (32 ms). After a lone hold-up the lead set is back once
    // LeadForgetFrames (0.5 s) of device output found enough. Hold-ups that
    // recur (one starts within LeadRelaxFrames, 10 s, of the last) keep it
    // up: it comes down a slice after each LeadRelaxFrames in which every
    // call left a slice or more unread, and to the lead set once
    // LeadRelaxFrames pass without a hold-up.
    static constexpr int LeadStepFrames = 2 * SliceFrames;
    static constexpr int MaxLeadFrames = 16 * SliceFrames;
    static constexpr int LeadForgetFrames = SampleRate / 2;
    static constexpr int LeadRelaxFrames = 10 * SampleRate;
    static constexpr int WaveHeaderSize = 44;
    static constexpr int UnpacedSlicePeriodMicroseconds = 2000;
    static constexpr int PacedSlicePeriodMicroseconds = 1800;
    static constexpr int UnpacedSlicesPerWake = 10;
    static constexpr int PacedSlicesPerWake = 3;

    // Opens an output stream on PortAudio device deviceIndex (the library
    // must be initialised). volumes: percent 0..100 per channel; missing
    // entries count as 0. When the stream cannot be opened the driver is
    // silent and every operation does nothing.
    SoundDriver(int deviceIndex, int channelCount, std::span<const int> volumes);

    // A driver whose stream counts as open but has no device: mixing, ring,
    // pacing and recording work, and the owner calls FillOutput itself.
    struct NoDeviceTag {};
    static constexpr NoDeviceTag NoDevice{};
    SoundDriver(NoDeviceTag, int channelCount, std::span<const int> volumes);

    // Aborts the stream and finishes a WAV recording.
    ~SoundDriver();
    SoundDriver(const SoundDriver&) = delete;
    SoundDriver& operator=(const SoundDriver&) = delete;

    bool IsStreamOpen() const { return streamOpen_; }
    int ChannelCount() const { return channelCount_; }
    // The CPU timer period that keeps the ring filled (see above).
    int SlicePeriodMicroseconds() const {
        return streamOpen_ ? PacedSlicePeriodMicroseconds : UnpacedSlicePeriodMicroseconds;
    }
    // Slices of one CPU wake-up on time (see above).
    int SlicesPerWake() const { return streamOpen_ ? PacedSlicesPerWake : UnpacedSlicesPerWake; }

    // The level writer: channel's level becomes its amplitude when on is
    // exactly 1, else 0, from slice clock `cycles` (0..4095) on.
    void SetLevel(int channel, int on, int32_t cycles);
    // SetLevel bound to this driver, for the devices.
    SoundLevelSink LevelSink() { return MakeClosure<&SoundDriver::SetLevel>(this); }

    // The host's clock as a device is paced by: now in nanoseconds of a
    // monotonic clock, and a wait of the calling thread until such a time.
    struct Clock {
        Closure<int64_t()> now;
        Closure<void(int64_t)> waitUntil;
    };
    // CLOCK_MONOTONIC; the wait cannot be cancelled.
    static Clock HostClock();
    // Paces the device by `clock` (see above); latencyFrames: the sound the
    // device holds beyond the call it asks for (the stream's output latency).
    // Set for every device stream when it opens; a NoDevice driver is paced
    // so only when asked (its stand-in device otherwise keeps its own time).
    // Before the stream starts.
    void PaceByClock(int latencyFrames, Clock clock);
    // True once the device was found taking sound faster than real time.
    bool DeviceFasterThanRealTime() const { return fastDevice_.load(std::memory_order_relaxed); }
    // How long a device may take nothing before the ring drains by the clock.
    int64_t StallNanoseconds() const;

    // The generator of channel 2 (an empty closure removes it).
    void SetGenerator(SoundGenerator generator);

    // Mixes the slice before; true when the ring is full, or when the lead
    // is reached while the stream runs (skip the slice).
    bool MixSlice();
    // Frames of mixed sound kept ahead of the running device; 0: the ring
    // fills whole. Device streams start with LeadFrames, NoDevice with 0.
    void SetLeadFrames(int frames);
    int GetLeadFrames() const;
    // The lead in force: the one set (or the device's whole buffer where
    // that is more), or more after device calls ran short.
    int CurrentLeadFrames() const;
    // Device calls, since the stream started, that found less sound than
    // they asked for.
    int ShortDeviceCalls() const { return shortCalls_.load(std::memory_order_relaxed); }

    void SetVolumes(std::span<const int> volumes);
    void Mute();
    void Unmute();
    int16_t Amplitude(int channel) const;

    // Pause makes the device play silence, keeping the stream running and
    // the ring's contents; Resume lets the device play the ring again, so
    // the slices go on at once. The stream itself starts when the ring
    // first fills.
    void Pause();
    void Resume();
    bool IsPaused() const;

    // Starts recording to a WAV file at path. The sound goes to a temporary
    // file in path's folder; an existing file at path stays as it is until the
    // recording is stopped. False when the stream is not open, a recording
    // runs or the temporary file cannot be created.
    bool StartWaveRecording(const std::string& path);
    // Completes the header and renames the recording over path. False when
    // none was open, or when a write, the header or the rename failed (the
    // recording is then dropped and a file at path stays as it was).
    bool StopWaveRecording();
    bool IsRecording() const;

    // Mixed frames not yet handed to the device (RingFrames when full).
    int BufferedFrames() const;

    // Device output: frameCount stereo frames to output (interleaved).
    void FillOutput(int16_t* output, unsigned long frameCount);

    // The priority the callback thread got (ThreadPriority.h): Unchanged
    // until the first callback.
    ThreadPriorityResult CallbackPriority() const {
        return ThreadPriorityResult(callbackPriority_.load(std::memory_order_relaxed));
    }

    // The device's callback; its thread asks for the sound's priority on
    // its first call.
    static int StreamCallback(const void* input, void* output, unsigned long frameCount,
                              const PaStreamCallbackTimeInfo* timeInfo,
                              PaStreamCallbackFlags statusFlags, void* userData);

private:
    struct Channel {
        int16_t amplitude = 0;
        int16_t savedAmplitude = 0;
        int16_t buffer[SliceFrames * 2] = {};
        int16_t currentLevel = 0;
        int16_t lastLevel = 0;
        int32_t fillPos = 0;
    };

    void Init(int channelCount);
    void SetVolumesLocked(std::span<const int> volumes);
    // Frames mixed and not yet played (sound mutex held).
    int BufferedLocked() const;
    // The lead as set, raised to the device's whole buffer; the most it grows to (sound mutex held).
    int LeadFloorLocked() const;
    int LeadCeilingLocked() const;
    // With the device taking nothing past StallNanoseconds(): drops the
    // oldest slice when the clock says the device would have taken it.
    bool DropForStalledDeviceLocked();
    // The lead after a device call that found `isShort` or left `spare` unread.
    void FollowHoldUpsLocked(bool isShort, int spare, int frames);
    // The callback's hold of a device faster than real time (callback thread).
    void HoldFastDevice(unsigned long frameCount);
    void MixIntoRing();
    bool StreamActive();
    bool StreamStopped();
    void StartStream();
    void StopStream();

    mutable std::mutex soundMutex_;  // SoundMutex
    std::mutex streamMutex_;         // serialises the stream calls
    bool streamOpen_ = false;
    bool noDevice_ = false;
    bool noDeviceRunning_ = false;
    std::vector<int16_t> ring_;  // RingFrames stereo frames
    int writePos_ = 0;           // frames
    int readPos_ = 0;
    int16_t lastFrame_[2] = {0, 0};
    bool startPending_ = false;
    bool paused_ = false;  // the device gets silence
    bool ringFull_ = false;
    int leadFrames_ = 0;      // in force
    int baseLeadFrames_ = 0;  // as set
    // Pacing by the clock (PaceByClock): off while clock_.now is empty.
    Clock clock_;
    int deviceLatencyFrames_ = 0;
    int64_t lastCallNs_ = 0;     // the device's last call (sound mutex)
    int64_t stallDropped_ = 0;   // frames dropped since then
    int64_t anchorNs_ = -1;      // callback thread: the device's frames counted from here
    int64_t anchorFrames_ = 0;
    std::atomic<bool> fastDevice_{false};
    std::atomic<int> shortCalls_{0};
    // The hold-ups of the CPU thread the device calls met (FollowHoldUpsLocked).
    int64_t sinceHoldUp_ = LeadRelaxFrames;  // output since the last short call, up to that
    bool inHoldUp_ = false;
    bool recurring_ = false;
    int64_t relaxed_ = 0;          // output of this while
    int leastSpare_ = 0x7FFFFFFF;  // fewest frames a device call left unread in it
    PaStream* stream_ = nullptr;
    std::atomic<int> callbackPriority_{0};
    int channelCount_ = 0;
    std::vector<Channel> channels_;
    SoundGenerator generator_;
    void AppendWave(const int16_t* frames);
    bool FlushWave();
    std::unique_ptr<FileReplacement> wave_;
    int64_t waveBytes_ = 0;  // sample bytes appended
    bool waveFailed_ = false;
    std::vector<uint8_t> waveBuffer_;  // samples not yet written, capacity kept
    size_t waveBuffered_ = 0;
};
