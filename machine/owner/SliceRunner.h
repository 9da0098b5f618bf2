#pragma once
// Runs a built machine: the CPU slice (timer thread, under the CPU mutex),
// the screen tick (timer thread) and the machine's part of the controls tick
// (user-interface thread). The owner takes the locks and checks the run
// state; the runner does the work of one tick.

#include <atomic>
#include <cstdint>

#include "machine/owner/DebuggerHold.h"

struct MachineParts;

class SliceRunner {
public:
    static constexpr int32_t kSliceCycles = 4096;
    static constexpr int kScreenIntervalMs = 4;
    // The screen tick's phases: paint, CPU usage, wide mode, two idle ones;
    // all of them every 20 ms.
    static constexpr int kScreenPhases = 5;
    // The 50 Hz video interrupt comes every 10 slices of emulated time (20 ms),
    // so a replayed run sees it at the same instruction as the recorded one.
    static constexpr int32_t kVideoInterruptSlices = 10;
    // A running recording writes its pending IN bytes every 200 slices.
    static constexpr int32_t kRecordingFlushSlices = 200;
    // The keyboard step (host scan, or the next step of inserted text) comes
    // every 10 slices of emulated time (20 ms), so inserted text is typed at
    // the same emulated pace whatever the speed.
    static constexpr int32_t kKeyboardSlices = 10;

    // hold: while not 0 the CPU holds (a tape request waits for the
    // user-interface thread).
    // debugger: the owner's debugger state (never Stopped while a slice runs).
    SliceRunner(MachineParts& parts, const std::atomic<DebuggerState>& debugger, const std::atomic<unsigned>& hold)
        : parts(parts), debugger(debugger), hold(hold) {}

    // How a CPU slice ended.
    enum class SliceEnd {
        Ran,      // all its cycles: the next may follow at once
        Skipped,  // not run: the sound ring holds enough
        Stopped,  // a breakpoint or a finished step over/out
        Held,     // a tape request holds the CPU after the instruction
    };
    // One CPU slice, begun at startNs (NowNs). A stop or a hold keeps the
    // slice clock, so the next slice goes on from there.
    SliceEnd CpuSlice(int64_t startNs);
    // One phase of the screen tick (kScreenIntervalMs of host time); the
    // screen timer runs kScreenPhases of them per wake-up.
    void ScreenTick();
    // Whether the tape browser leaves the keyboard free for the slices'
    // keyboard step (tapeBrowserIdle: not busy with a request or dialog);
    // LEDs, disk and tape icons. True while something still needs the tick:
    // a joystick to poll (the owner's WindowSide polls it), a disk or tape
    // icon that is lit or held.
    bool ControlsTick(bool tapeBrowserIdle);


    // The slices a CPU wake-up runs: the host time since the last wake-up
    // (sinceNs; 0 or less when there was none) at periodNs a slice, to the
    // nearest slice, the difference carried in owedNs to the next wake-up;
    // at most twice perWake after a late wake-up, and perWake afresh after
    // a gap of more than four wake-ups (a pause) or without a last one. With
    // keyWaiting (a key woke the CPU early) at least one slice, unless the
    // machine already runs half a slice ahead of the host: up to one and a
    // half slices ahead, run less by the wake-ups after it.
    static int SlicesDue(int64_t sinceNs, int64_t periodNs, int perWake, int64_t& owedNs, bool keyWaiting);
    // Percentage shown for busyUs microseconds in slices within elapsedMs.
    static int CpuUsagePercent(int64_t busyUs, int64_t elapsedMs);
    static int64_t NowMs();
    static int64_t NowNs();

    int32_t SliceCount() const { return sliceCount.load(); }
    void ResetSliceCount() { sliceCount.store(0); }
    int32_t VideoInterruptPhase() const { return videoSlices.load(); }
    void SetVideoInterruptPhase(int32_t slices) { videoSlices.store(slices >= 0 && slices < kVideoInterruptSlices ? slices : 0); }

private:
    MachineParts& parts;
    const std::atomic<DebuggerState>& debugger;
    const std::atomic<unsigned>& hold;

    // Time spent in slices since the last CPU-usage figure, in nanoseconds:
    // a slice takes some microseconds, so coarser units would lose most of it.
    std::atomic<int64_t> busyNs{0};
    std::atomic<int32_t> sliceCount{0};
    std::atomic<int32_t> videoSlices{0};  // completed slices since the last video interrupt
    int64_t keyClock = 0;                 // emulated cycles of completed slices, for the key events
    int32_t keyboardSlices = 0;           // completed slices since the last keyboard step
    // Set by the controls tick: the tape browser (active, or busy with a
    // request) does not hold the keyboard.
    std::atomic<bool> keyboardFree{true};
    // What the controls tick shows (LEDs, disk and tape activity) as the
    // slices last told the view (OwnerView::ControlsChanged).
    int64_t controlsShown = -1;

    // Screen-tick state (timer thread).
    int phase = 0;
    int blinkAccumulator = 0;
    bool firstScreenTick = true;
    int64_t nextUsageMs = 0;

    // Controls-tick state (user-interface thread).
    int diskShown = 0;
    int diskHold = 0;
    int tapeShown = 0;
};
