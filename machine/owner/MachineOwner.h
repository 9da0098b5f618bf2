#pragma once
// The machine owner: holds every part of the emulated computer and the locks
// that guard it, and carries the main window's machine commands. Each job
// behind it has its own room: the builder (MachineBuilder), the settings
// applier (SettingsApplier), the slice runner (SliceRunner), the windows'
// command queue (CommandQueue), the debugger's hold (DebuggerHold), the
// snapshots (SnapshotCommands) and the window thread's own side
// (WindowSide). Windows see the machine through views and change it through
// commands; no part is handed out. What the owner needs from windows comes
// through the links in OwnerLinks.h.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "machine/owner/CommandQueue.h"
#include "machine/owner/DebuggerHold.h"
#include "machine/owner/MachineBuilder.h"
#include "machine/owner/MachineParts.h"
#include "machine/owner/MachineView.h"
#include "machine/owner/OwnerLinks.h"
#include "machine/owner/SettingsApplier.h"
#include "machine/owner/SliceRunner.h"
#include "machine/owner/SnapshotCommands.h"
#include "machine/owner/WindowSide.h"
#include "machine/screen/ScreenDAD85.h"
#include "platform/PreciseTimer.h"

// What a settings change did: the change codes the owner found (with those
// added while applying), whether the machine must be reset, and the settings
// the machine now has (a drive image that would not mount has left them).
struct SettingsApplied {
    std::vector<int> codes;
    bool reset = false;
    MachineSettings settings;
};

class MachineOwner {
public:
    static constexpr int32_t kSliceCycles = SliceRunner::kSliceCycles;
    static constexpr int kScreenIntervalMs = SliceRunner::kScreenIntervalMs;
    static constexpr int kRomBufferSize = MachineBuilder::kRomBufferSize;

    // Creates the screen (size mode 0) and the three timers, disabled.
    MachineOwner();
    // Shutdown, then frees every part.
    ~MachineOwner();
    MachineOwner(const MachineOwner&) = delete;
    MachineOwner& operator=(const MachineOwner&) = delete;

    // Links; each may be null. The tape browser is handed the tape interface
    // while the machine is held.
    // The debugger is handed the machine's CPU and memory now and after every build.
    void SetDebugger(DebuggerLink* link);
    void SetTapeBrowser(TapeBrowserLink* link);
    void SetView(OwnerView* link) { parts.view = link; }
    void SetRecording(RecordingLink* link) { parts.recording = link; }
    // Playback: writes to the RAM disk image, the disk images and the card,
    // and recorded tape blocks go nowhere while on (also for devices made later).
    void SetDiscardHostWrites(bool on);
    // While a recording runs or plays back, the mouse interrupts on emulated
    // time alone (also a mouse made later); its phase in that time.
    void SetSteadyInterrupts(bool on);
    int32_t GetMouseInterruptPhase() const;
    void SetMouseInterruptPhase(int32_t cycles);
    // Where the video interrupt stands in emulated time: slices since the last one.
    int32_t GetVideoInterruptPhase() const { return slice.VideoInterruptPhase(); }
    void SetVideoInterruptPhase(int32_t phase) { slice.SetVideoInterruptPhase(phase); }
    // The main window posts its key events here; they reach Keys() at the
    // next slice boundaries (KeyEventQueue).
    KeyEventQueue& KeyEvents() { return parts.keyEvents; }
    // Makes the sound driver for a change of the sound device (device index,
    // channels, volumes); by default a PortAudio driver on that device.
    using SoundFactory = MachineParts::SoundFactory;
    void SetSoundFactory(SoundFactory factory) { parts.soundFactory = std::move(factory); }

    // Builder and appliers. Each holds the machine for the whole change; the
    // owner reads no document: the settings come as a value, and what the
    // machine then has goes to the view (OwnerView::SettingsChanged).
    // A direct rebuild from value makes a connected disk unit again on the new core.
    void BuildMachine(const MachineSettings& value, uint8_t fromSnapshot, int32_t romLength, const uint8_t* romData);
    // Brings the machine in line with now: the change codes between the
    // settings it has and now (ChangeCodesBetween with forced) are found and
    // applied here, holding the machine on the calling thread.
    SettingsApplied ApplySettings(const MachineSettings& now, ForcedChanges forced = {});
    // The window's settings change: the same, as a command on the emulation
    // thread (the call returns once it has); what that told the windows and
    // the hold for a missing ROM follow here. Where no command would run (see
    // SetPause) all of it runs here. A dropped command applies and tells
    // nothing: no codes, and the settings the machine has. Never while
    // holding the CPU mutex.
    SettingsApplied ApplySettingsAsCommand(const MachineSettings& now, ForcedChanges forced = {});

    // Snapshots as commands on the emulation thread; each call returns once
    // its command has run. Save: the machine at offset of path (0: the file
    // replaced whole), bytes written, 0 on failure. Load: from path, or from
    // the open descriptor fd at offset: the snapshot is read and checked, the
    // machine switched to its settings and rebuilt, its state restored (a
    // snapshot that cannot be read changes nothing; a late failure builds the
    // previous machine again); what that told the windows and the hold for a
    // missing ROM follow here. Where no command would run (see SetPause) all
    // of it runs here. A dropped command saves nothing (0) or loads nothing
    // (SnapshotReadError, unchanged).
    int32_t SaveSnapshot(const std::string& path, int32_t offset, const SnapshotSaveOptions& options);
    SnapshotLoadResult LoadSnapshot(const std::string& path, int32_t offset);
    SnapshotLoadResult LoadSnapshotFd(int fd, int32_t offset);

    // The CPU timer's handler: the slices due by host time since the last
    // wake-up (SlicesPerWake on time, at most twice that after a late one),
    // each run as PreciseTimerCpuTimer runs it; the wake-up ends early at a
    // slice that did not run to its end (skipped by the sound ring, a stop,
    // a hold, a pause).
    void CpuTimerWake();
    // Host input came (a key): a running machine's CPU timer wakes now
    // instead of at its next wake-up, and a key waiting gets a slice then
    // even when less than half of one is due by host time.
    void InputArrived();
    // Up to count slices one after another, each as PreciseTimerCpuTimer;
    // returns how many ran to their end.
    int RunSlices(int count);
    // One slice with everything around it: the commands waiting before it,
    // the key events, the mouse's host input and the checks of the run
    // state, the debugger's stop after it (tests and the benchmark call it).
    void PreciseTimerCpuTimer() { RunSlice(); }
    // The screen timer's handler: every phase of the screen tick, once per 20 ms.
    void ScreenTimerWake();
    // One phase of the screen tick (tests call it).
    void TimerRefreshScreenTimer();
    // The machine's part of the 20 ms controls tick (user-interface thread):
    // the joysticks polled, whether the keyboard is free, LEDs, disk and tape
    // icons. The key matrix itself is written by the slices alone.
    // True while the machine still needs the tick (SliceRunner::ControlsTick).
    bool TimerRefreshControlsTimer();

    // A window's command: work runs on the emulation thread under the CPU
    // mutex at the next slice boundary, also while the machine is paused,
    // in the order posted; then answer (may be empty) runs on the thread of
    // the answer poster. Any thread may post; a command posted while closing,
    // still queued when closing starts, or posted when no timer thread can
    // start never runs, nor does its answer. The work must not reach the
    // windows (nor call what tells the view, such as SetPause or a build):
    // that belongs in the answer.
    void Post(CommandQueue::Work work, CommandQueue::Work answer = {});
    // The shell hands answers to its user-interface thread; without a poster
    // an answer runs on the emulation thread right after its command.
    void SetAnswerPoster(CommandQueue::AnswerPoster poster) { commands.SetAnswerPoster(std::move(poster)); }
    // The command wake-up while the CPU does not run (timer thread; tests call it).
    void RunCommands();
    // Work on the tape interface as a posted command (skipped when the
    // machine has none at that point): the tape browser's play and stop.
    void PostToTape(std::function<void(IifTape&)> work, CommandQueue::Work answer = {});

    // A request from the emulation thread that a window must serve before
    // the machine goes on (the tape browser's stop the tape, new tape file,
    // append the recorded block; raised inside a slice or a reset): the CPU
    // holds after the current instruction, and no slice runs, until
    // ReleaseWindowHold has been called once for each raised one. The answer
    // goes to the answer poster at once (without one it runs here), so
    // nothing waits on the emulation thread; it may keep the request for
    // later (a busy window) as long as it releases it once served.
    void HoldForWindow(CommandQueue::Work answer);
    // One held request was served (window thread).
    void ReleaseWindowHold();
    // A raised request holds the CPU.
    bool CpuHeldForWindow() const { return windowHolds.load() != 0; }

    // The debugger's hold. A slice that stops for the debugger (a breakpoint,
    // a finished step over or out) leaves the machine Stopped and posts an
    // answer that opens the debugger (DebuggerLink::OpenDebugger); no slice
    // runs while Stopped. Only the owner writes the state: the slice's stop,
    // StopInDebugger, and the run commands' work on the emulation thread.
    DebuggerState GetDebuggerState() const { return debuggerState.load(std::memory_order_acquire); }
    bool StoppedInDebugger() const { return GetDebuggerState() == DebuggerState::Stopped; }
    // Window thread: pauses the machine and holds it in the debugger.
    void StopInDebugger();
    // A debugger's run command (run, run to next, step over, step out): work
    // runs as Post's and returns how the machine goes on. Running, StepOver
    // or StepOut end the hold (from the next slice on) and the answer's
    // thread runs a paused machine again before answer; Stopped keeps it.
    void PostDebuggerRun(DebuggerHold::RunWork work, CommandQueue::Work answer = {});
    // The run control's side of the owner (the calls above and Post).
    DebuggerHold& Debugger() { return debuggerSide; }
    // What the tool windows see of the machine and how they change it
    // (reads while no slice runs, changes as posted commands).
    MachineView& View() { return viewSide; }

    // The machine's pause, run and reset, from any thread: the change runs
    // as a command on the emulation thread and the call returns once it has
    // (at most the rest of a slice), then the view is told here, so the
    // caller goes on from the new state. state 0 runs (unless the monitor ROM
    // is missing), 1 pauses. Where no command would run (closing, a
    // reconfiguration, the emulation thread itself) the change is made here;
    // a command dropped before it ran (see RunAsCommand) changes and tells
    // nothing.
    void SetPause(int state, int alsoRefreshTimers);
    void ResetMachine(int stopRecordings);
    // Runs work as a command on the emulation thread (under the machine's
    // hold, between two slices, also while paused) and returns once it has
    // run, or once its command was dropped: true when the work ran. It runs
    // in place, under the CPU mutex, where no command would run: closing
    // already, a reconfiguration held, or on the emulation thread (from
    // inside a command's work too). Dropped, never run (false): closing came
    // between the check and the post or while the command was queued
    // (Shutdown), or no timer thread could start. The work must not reach
    // the windows.
    bool RunAsCommand(const CommandQueue::Work& work);
    // The same with the built machine's parts (MachineView::PostChange's);
    // work does not run before the first build (true all the same).
    bool RunOnMachine(const MachineView::Change& work);
    // Mutes or unmutes the sound driver as a command (the driver may be
    // replaced by a settings change on the emulation thread).
    void SetMute(bool mute);
    // The window closes (or never started): from now on no command runs, a
    // queued or posted one is dropped (its waiting caller wakes with "not
    // run") and RunAsCommand's work runs in place, and no slice or screen
    // tick runs.
    void StartClosing();
    bool IsClosing() const { return closing.load() == 1; }
    // Closing: stops the three timers and joins the timer thread. Nothing is freed
    // here; the destructor frees the parts afterwards.
    void Shutdown();

    // Holds the machine against the timer thread for a whole reconfiguration
    // (rebuild, snapshot load, model change). Nests on one thread.
    class Reconfiguration {
    public:
        explicit Reconfiguration(MachineOwner& owner);
        ~Reconfiguration();
        Reconfiguration(const Reconfiguration&) = delete;
        Reconfiguration& operator=(const Reconfiguration&) = delete;

    private:
        MachineOwner& owner;
        bool outer;
    };

    // Holds the machine paused while a dialog is open or a file is read
    // (SetPause(1, timers) at the start). When the hold ends it runs the
    // machine again by its rule: Always, or IfWasRunning (only when it ran
    // as the hold began), with the same timers flag. Keep() ends the hold
    // leaving the machine paused; Release() ends it now by its rule. Holds nest.
    class PauseHold {
    public:
        enum Resume { Always, IfWasRunning };
        PauseHold(MachineOwner& owner, int alsoRefreshTimers, Resume rule);
        ~PauseHold() { Release(); }
        PauseHold(const PauseHold&) = delete;
        PauseHold& operator=(const PauseHold&) = delete;
        // The run state as the hold began (0 running).
        int StateBefore() const { return before; }
        void Keep() { held = false; }
        void Release();

    private:
        MachineOwner& owner;
        int timers;
        Resume rule;
        int before;
        bool held = true;
    };

    // The configuration name of a model ("Model-1" ...), "" outside 0-7.
    static const char* ModelName(int model) { return MachineBuilder::ModelName(model); }
    // Percentage shown for busyUs microseconds in slices within elapsedMs.
    static int CpuUsagePercent(int64_t busyUs, int64_t elapsedMs) {
        return SliceRunner::CpuUsagePercent(busyUs, elapsedMs);
    }

    // What the window thread reads of the parts and changes itself, outside
    // commands: the screen, the mouse, the joysticks, the sound output
    // (WindowSide.h says why each is safe).
    WindowSide& Window() { return windowSide; }
    const WindowSide& Window() const { return windowSide; }
    // Pictures of the screen rendered as a command: the running machine's
    // video RAM (for the clipboard), a saved video RAM (a recording's
    // thumbnails, the blink phase left as it was), a BMP file (0 written).
    // A dropped command draws nothing (false, -1).
    bool CopyScreen(ScreenPicture& picture);
    bool RenderVideoRam(const uint8_t* videoRam, ScreenPicture& picture);
    int SaveScreenBmp(const std::string& path);
    // Text typed into the machine (the system port's typing pump), as a command.
    void InsertText(const std::u16string& text);
    // The sound output recorded into a WAV file, as commands: start (false
    // when it could not), stop (false when the file's last writes failed or
    // the command was dropped).
    bool StartWaveRecording(const std::string& path);
    bool StopWaveRecording();

    // The settings the machine was last built or configured from.
    const MachineSettings& Settings() const { return parts.settings; }
    // The disk images that failed to mount since the last call (and forgets them).
    std::vector<MachineParts::MountFailure> TakePmd32MountFailures() { return std::exchange(parts.pmd32MountFailures, {}); }
    // The sound device that could not be opened since the last call, -1 when none.
    int TakeSoundOpenFailure() { return std::exchange(parts.soundOpenFailure, -1); }
    // The paper window (may be null); attached to a drawn BT100 by code 31.
    void SetPrinterPaper(PrinterPaperLink* link) { parts.printerPaper = link; }
    // The paper window's Clear: resets the drawn BT100 as a posted command.
    void ClearPrinter();
    int GetModel() const { return parts.model; }
    // The built machine has no monitor ROM (none chosen for the model, the
    // file missing, empty or refused). Such a machine never runs: SetPause(0)
    // leaves it paused, and a build or settings change that leaves it without
    // one pauses it. False before the first build.
    bool MonitorRomMissing() const { return parts.cpu && !parts.monitorRomLoaded; }
    int GetRunState() const { return runState.load(); }
    int32_t GetSliceCount() const { return slice.SliceCount(); }
    // A recording starts counting slices afresh (its periodic flush every 200).
    void ResetSliceCount() { slice.ResetSliceCount(); }
    // The screen tick stopped while the window changes its size (true when
    // it ran), and started again; also for the debugger's hold after a reset.
    bool StopScreenTick();
    void StartScreenTick();

private:
    // 1 from StartClosing on.
    std::atomic<int> closing{0};
    // Tests: runs in RunAsCommand between its check of closing and its post.
    CommandQueue::Work beforePost;
    // Post's work with the completion a caller waits on (may be null); false
    // when it will not run (closing, or no timer thread: then every queued
    // command is dropped), its completion ended as not run.
    bool Queue(CommandQueue::Work work, CommandQueue::Work answer,
               std::shared_ptr<CommandQueue::Completion> completion);
    // The tests' accessor (tests/support/OwnerParts.h).
    friend class OwnerTestAccess;
    MachineParts parts;
    // Requests raised by HoldForWindow and not yet served; the CPU holds while not 0.
    std::atomic<unsigned> windowHolds{0};
    // Held for a whole CPU slice, by a command's work and by a reconfiguration.
    std::recursive_mutex cpuMutex;
    // What a change of the run state leaves to tell: the view (also when a
    // run was refused), the joysticks when the state changed.
    struct RunChange {
        bool tell = false;
        bool changed = false;
        int state = 0;
        int timers = 0;
    };
    // The run state's change without the view: timers, sound, key queue
    // (any thread; takes the CPU mutex).
    RunChange ChangeRunState(int state, int alsoRefreshTimers);
    // The window thread's part: the joysticks, then the view.
    void TellRunState(const RunChange& change);
    // The reset in place (emulation thread, or under the CPU mutex).
    void ResetInPlace(int stopRecordings);
    // Under the hold: the codes from the settings the machine has to now, applied.
    SettingsApplied Apply(const MachineSettings& now, ForcedChanges forced);
    void TellSettings();
    // Under the hold: the machine built anew for parts.settings; when the old
    // one had a PMD 32, the unit is made again on the new one, with its drives.
    void Build(uint8_t fromSnapshot, int32_t romLength, const uint8_t* romData);
    // A snapshot's machine: built from value with the snapshot's ROM (when
    // given), then every change from the settings before to value and every
    // device of the new core.
    SettingsApplied BuildForSnapshot(const MachineSettings& value, int32_t romLength, const uint8_t* romData);
    // Under the hold: a snapshot read from fd, its machine built, its state restored.
    SnapshotLoadResult LoadSnapshotInPlace(int fd, int32_t offset);
    friend class Reconfiguration;
    // After a build or a settings change: a machine left without its monitor
    // ROM stops running.
    void HoldWithoutRom();
    // One slice; true when it ran to its end.
    bool RunSlice();

    TPreciseTimer cpuTimer;
    TPreciseTimer screenTimer;
    // Wakes the timer thread for posted commands; enabled by Post, off once served.
    TPreciseTimer commandTimer;
    CommandQueue commands;
    SettingsApplier applier{parts, cpuTimer};
    std::atomic<DebuggerState> debuggerState{DebuggerState::Running};
    SliceRunner slice{parts, debuggerState, windowHolds};

    class DebuggerSide final : public DebuggerHold {
    public:
        explicit DebuggerSide(MachineOwner& o) : owner(o) {}
        DebuggerState State() const override { return owner.GetDebuggerState(); }
        void StopInDebugger() override { owner.StopInDebugger(); }
        void Post(Work work, Work answer) override { owner.Post(std::move(work), std::move(answer)); }
        void PostRun(RunWork work, Work answer) override { owner.PostDebuggerRun(std::move(work), std::move(answer)); }

    private:
        MachineOwner& owner;
    };
    DebuggerSide debuggerSide{*this};

    class ViewSide final : public MachineView {
    public:
        explicit ViewSide(MachineOwner& o) : owner(o) {}
        bool Built() const override { return owner.parts.cpu && owner.parts.memory; }
        int Model() const override { return owner.parts.model; }
        bool Paging() const override;
        uint8_t ReadByte(uint16_t address) const override;
        CpuRegisters Registers() const override;
        MemorySwitches Switches() const override;
        bool TimerState(uint8_t* state, int size) const override;
        void PostChange(Change change, Work answer) override;
        int32_t SliceCount() const override { return owner.GetSliceCount(); }
        void ShowChange(Change change) override;

    private:
        MachineOwner& owner;
    };
    ViewSide viewSide{*this};

    // Timer thread: the last wake-up and the host time owed to slices since.
    int64_t lastWakeNs = 0;
    int64_t owedNs = 0;

    std::atomic<int> runState{-1};
    std::atomic<bool> romHold{false};  // paused or refused for a missing monitor ROM since the last run
    // Reconfiguration state.
    std::recursive_mutex tickMutex;  // held by the screen tick and by a reconfiguration
    std::atomic<int> reconfigDepth{0};
    std::atomic<bool> rebuilding{false};
    bool shutDown = false;
    WindowSide windowSide{parts, cpuMutex, tickMutex};
};
