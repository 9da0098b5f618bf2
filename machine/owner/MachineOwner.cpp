#include "machine/owner/MachineOwner.h"

#include <fcntl.h>
#include <unistd.h>

#include "machine/core/ChangeCodes.h"
#include "machine/cpu/ChipCpu8080.h"
#include "machine/owner/DeferredLinks.h"
#include "machine/screen/ScreenDAD85.h"
#include "machine/sndif/IfMusica.h"
#include "machine/snapshot/Snapshot.h"
#include "machine/sound/SoundDriver.h"
#include "machine/storage/RaomModule.h"
#include "machine/storage/RomModule.h"
#include "machine/tape/IifTape.h"

// ------------------------------------------------------------ ownership

MachineOwner::MachineOwner() {
    parts.screen = std::make_unique<ScreenDAD85>(0, nullptr);
    // The CPU timer's period is set by the applier (a wake-up of several slices).
    cpuTimer.SetOnTimer([this](TPreciseTimer*) { CpuTimerWake(); });
    // The timer thread runs the slices that feed the sound device.
    TPreciseTimer::RaiseThreadPriority();
    screenTimer.SetInterval(kScreenIntervalMs * SliceRunner::kScreenPhases);
    screenTimer.SetOnTimer([this](TPreciseTimer*) { ScreenTimerWake(); });
    commandTimer.SetInterval(1);
    commandTimer.SetOnTimer([this](TPreciseTimer*) { RunCommands(); });
    // While the CPU runs, the screen tick is served in the slices' wake-ups.
    screenTimer.SetFollow(&cpuTimer);
    parts.soundFactory = [](int device, int channels, std::span<const int> volumes) {
        return std::make_unique<SoundDriver>(device, channels, volumes);
    };
}

MachineOwner::~MachineOwner() {
    Shutdown();
    Reconfiguration hold(*this);
    parts.DetachAll();
    parts.romModule.reset();
    parts.raomModule.reset();
    parts.musica.reset();
    MachineBuilder::DeleteCore(parts);
    parts.sound.reset();
    parts.screen.reset();
}

void MachineOwner::Shutdown() {
    if (shutDown) return;
    shutDown = true;
    StartClosing();
    SetPause(1, 1);
    cpuTimer.SetEnabled(false);
    screenTimer.SetEnabled(false);
    commandTimer.SetEnabled(false);
    cpuTimer.WaitIdle();
    screenTimer.WaitIdle();
    commandTimer.WaitIdle();
    TPreciseTimer::ShutdownThread();
}

void MachineOwner::StartClosing() {
    closing.store(1);
    // Queued commands never run now: each waiting caller wakes with "not run".
    commands.Close();
}

bool MachineOwner::StopScreenTick() {
    const bool wasOn = screenTimer.Enabled();
    screenTimer.SetEnabled(false);
    return wasOn;
}

void MachineOwner::StartScreenTick() { screenTimer.SetEnabled(true); }

void MachineOwner::SetDebugger(DebuggerLink* link) {
    Reconfiguration hold(*this);
    parts.debugger = link;
    if (link) link->AttachMachine(parts.cpu.get(), parts.memory.get(), parts.model);
}

void MachineOwner::SetTapeBrowser(TapeBrowserLink* link) {
    Reconfiguration hold(*this);
    if (parts.tapeBrowser) parts.tapeBrowser->SetTapeDevice(nullptr);
    parts.tapeBrowser = link;
    if (link) link->SetTapeDevice(parts.tape.get());
}

// ------------------------------------------------------------ locking

MachineOwner::Reconfiguration::Reconfiguration(MachineOwner& o) : owner(o), outer(false) {
    owner.rebuilding.store(true);
    owner.cpuMutex.lock();
    owner.tickMutex.lock();
    outer = owner.reconfigDepth.fetch_add(1) == 0;
}

MachineOwner::Reconfiguration::~Reconfiguration() {
    if (owner.reconfigDepth.fetch_sub(1) == 1) owner.rebuilding.store(false);
    owner.tickMutex.unlock();
    owner.cpuMutex.unlock();
}

MachineOwner::PauseHold::PauseHold(MachineOwner& o, int alsoRefreshTimers, Resume r)
    : owner(o), timers(alsoRefreshTimers), rule(r), before(o.GetRunState()) {
    owner.SetPause(1, timers);
}

void MachineOwner::PauseHold::Release() {
    if (!held) return;
    held = false;
    if (rule == Always || before == 0) owner.SetPause(0, timers);
}

bool MachineOwner::RunSlice() {
    const int64_t start = SliceRunner::NowNs();
    if (closing.load() == 1 || rebuilding.load()) return false;
    // The CPU holds while a window's request waits to be served.
    if (windowHolds.load(std::memory_order_relaxed) != 0) return false;
    std::unique_lock<std::recursive_mutex> lock(cpuMutex);
    if (rebuilding.load() || closing.load() == 1) return false;
    // Commands first: the slice runs on what they left.
    if (commands.Waiting()) commands.RunPending();
    // A pause or a rebuild that came while this tick waited wins; the
    // debugger's hold keeps every slice out.
    if (rebuilding.load() || runState.load() == 1 || closing.load() == 1 || !parts.cpu || StoppedInDebugger())
        return false;
    const SliceRunner::SliceEnd end = slice.CpuSlice(start);
    if (end != SliceRunner::SliceEnd::Stopped) return end == SliceRunner::SliceEnd::Ran;
    // Stopped for the debugger: the CPU holds from here, and the window
    // thread opens the debugger.
    debuggerState.store(DebuggerState::Stopped, std::memory_order_release);
    lock.unlock();
    commands.Answer([this] {
        if (parts.debugger) parts.debugger->OpenDebugger();
    });
    return false;
}

int MachineOwner::RunSlices(int count) {
    int ran = 0;
    while (ran < count && RunSlice()) ++ran;
    return ran;
}

void MachineOwner::CpuTimerWake() {
    const int64_t now = SliceRunner::NowNs();
    const int64_t last = std::exchange(lastWakeNs, now);
    RunSlices(SliceRunner::SlicesDue(last != 0 ? now - last : 0, int64_t(applier.SlicePeriodMicroseconds()) * 1000,
                                     applier.SlicesPerWake(), owedNs, parts.keyEvents.Waiting() != 0));
}

void MachineOwner::InputArrived() {
    if (runState.load() == 0 && closing.load() != 1) cpuTimer.WakeNow();
}

void MachineOwner::Post(CommandQueue::Work work, CommandQueue::Work answer) {
    Queue(std::move(work), std::move(answer), nullptr);
}

bool MachineOwner::Queue(CommandQueue::Work work, CommandQueue::Work answer,
                         std::shared_ptr<CommandQueue::Completion> completion) {
    if (closing.load() == 1) {
        if (completion) completion->End(false);
        return false;
    }
    if (!commands.Post(std::move(work), std::move(answer), std::move(completion))) return false;
    if (commandTimer.SetEnabled(true)) return true;
    // No timer thread to run them: none waits for ever.
    commands.Drop();
    return false;
}

void MachineOwner::RunCommands() {
    // Off first: a command posted from now on enables it again.
    commandTimer.SetEnabled(false);
    if (closing.load() == 1) return;
    std::unique_lock<std::recursive_mutex> lock(cpuMutex, std::try_to_lock);
    if (!lock.owns_lock() || rebuilding.load()) {
        // Held for a reconfiguration: try again on the next wake-up.
        commandTimer.SetEnabled(true);
        return;
    }
    commands.RunPending();
}

void MachineOwner::PostToTape(std::function<void(IifTape&)> work, CommandQueue::Work answer) {
    Post(
        [this, work = std::move(work)] {
            if (parts.tape) work(*parts.tape);
        },
        std::move(answer));
}

void MachineOwner::HoldForWindow(CommandQueue::Work answer) {
    windowHolds.fetch_add(1);
    commands.Answer(std::move(answer));
}

void MachineOwner::ReleaseWindowHold() {
    unsigned held = windowHolds.load();
    while (held != 0 && !windowHolds.compare_exchange_weak(held, held - 1)) {
    }
}

void MachineOwner::ScreenTimerWake() {
    if (closing.load() == 1) return;
    std::unique_lock<std::recursive_mutex> lock(tickMutex, std::try_to_lock);
    if (!lock.owns_lock() || rebuilding.load()) return;
    for (int i = 0; i < SliceRunner::kScreenPhases; ++i) slice.ScreenTick();
}

void MachineOwner::TimerRefreshScreenTimer() {
    if (closing.load() == 1) return;
    std::unique_lock<std::recursive_mutex> lock(tickMutex, std::try_to_lock);
    if (!lock.owns_lock() || rebuilding.load()) return;
    slice.ScreenTick();
}

bool MachineOwner::TimerRefreshControlsTimer() {
    if (closing.load() == 1) return false;
    windowSide.PollJoysticks();
    return slice.ControlsTick(!(parts.tapeBrowser && parts.tapeBrowser->Busy()));
}

void MachineOwner::SetPause(int state, int alsoRefreshTimers) {
    RunChange change;
    RunAsCommand([&] { change = ChangeRunState(state, alsoRefreshTimers); });
    TellRunState(change);
}

MachineOwner::RunChange MachineOwner::ChangeRunState(int state, int alsoRefreshTimers) {
    if (state == 0 && MonitorRomMissing()) {
        // No monitor ROM: nothing to run. A refused run still tells the view,
        // whose run item may have checked itself.
        state = 1;
        romHold = true;
        if (runState.load() == 1) return {true, false, 1, alsoRefreshTimers};
    }
    // The first run after a hold for the ROM starts every timer: the hold
    // may have stopped the screen timer and the view's, and the run that
    // ends it (a snapshot with its ROM, say) may ask for the CPU's alone.
    if (state == 0 && romHold.exchange(false)) alsoRefreshTimers = 1;
    if (state == runState.load()) return {};
    std::lock_guard<std::recursive_mutex> lock(cpuMutex);
    if (state == runState.load()) return {};
    runState.store(state);
    if (state == 1) {
        cpuTimer.SetEnabled(false);
        if (alsoRefreshTimers) {
            // A screen tick in progress ends before the pause does (the tick
            // never takes the CPU mutex, so it cannot wait for us; on the
            // timer thread itself none runs).
            screenTimer.SetEnabled(false);
            screenTimer.WaitIdle();
        }
        if (parts.sound) parts.sound->Pause();
    } else {
        // Keys typed while paused are not played now; one still held is pressed.
        parts.keyEvents.DropQueued();
        if (parts.sound) parts.sound->Resume();
        if (alsoRefreshTimers) screenTimer.SetEnabled(true);
        applier.UpdateCpuTimerPeriod();
        cpuTimer.SetEnabled(true);
    }
    return {true, true, state, alsoRefreshTimers};
}

void MachineOwner::TellRunState(const RunChange& change) {
    if (!change.tell) return;
    if (change.changed) windowSide.FollowRunState(change.state == 1);
    if (parts.view) parts.view->RunStateChanged(change.state, change.timers != 0);
}

bool MachineOwner::RunAsCommand(const CommandQueue::Work& work) {
    if (closing.load() == 1 || reconfigDepth.load() > 0 || commands.RunningHere() || TPreciseTimer::OnTimerThread()) {
        std::lock_guard<std::recursive_mutex> lock(cpuMutex);
        work();
        return true;
    }
    // The command's work reaches this stack only before its completion ends,
    // and a dropped command ends it too; the emulation thread never waits for
    // this one, so it ends.
    auto completion = std::make_shared<CommandQueue::Completion>();
    if (beforePost) beforePost();
    Queue(work, {}, completion);
    return completion->Wait();
}

bool MachineOwner::RunOnMachine(const MachineView::Change& work) {
    return RunAsCommand([&] {
        if (!parts.cpu || !parts.memory || !work) return;
        MachineAccess machine{*parts.cpu, *parts.memory, parts.model};
        work(machine);
    });
}

void MachineOwner::ResetMachine(int stopRecordings) {
    RunAsCommand([&] { ResetInPlace(stopRecordings); });
}

void MachineOwner::ResetInPlace(int stopRecordings) {
    std::lock_guard<std::recursive_mutex> lock(cpuMutex);
    if (!parts.cpu) return;
    if (stopRecordings == 1 && parts.sound) parts.sound->StopWaveRecording();
    parts.cpu->Reset();
}

// ------------------------------------------------------------ settings

void MachineOwner::TellSettings() {
    if (parts.view) parts.view->SettingsChanged(parts.settings);
}

void MachineOwner::Build(uint8_t fromSnapshot, int32_t romLength, const uint8_t* romData) {
    const bool hadPmd32 = parts.pmd32 != nullptr;
    MachineBuilder::Build(parts, fromSnapshot, romLength, romData);
    if (hadPmd32) {
        std::vector<int> codes{ChangeCode::Pmd32Unit};
        applier.ApplyStorageSettings(codes);
    }
}

void MachineOwner::BuildMachine(const MachineSettings& value, uint8_t fromSnapshot, int32_t romLength,
                                const uint8_t* romData) {
    {
        Reconfiguration hold(*this);
        parts.settings = value;
        Build(fromSnapshot, romLength, romData);
        TellSettings();
    }
    HoldWithoutRom();
}

SettingsApplied MachineOwner::Apply(const MachineSettings& now, ForcedChanges forced) {
    SettingsApplied done;
    done.codes = ChangeCodesBetween(parts.settings, now, forced);
    parts.settings = now;
    done.reset = applier.Apply(done.codes) != 0;
    done.settings = parts.settings;
    return done;
}

SettingsApplied MachineOwner::BuildForSnapshot(const MachineSettings& value, int32_t romLength,
                                               const uint8_t* romData) {
    SettingsApplied done;
    {
        Reconfiguration hold(*this);
        // The snapshot's machine is built whatever changed; then what changed
        // and every device of the new core.
        done.codes = ChangeCodesBetween(parts.settings, value);
        std::erase(done.codes, int(ChangeCode::Model));
        const std::vector<int>& devices = SettingsApplier::RebuiltDevices();
        done.codes.insert(done.codes.end(), devices.begin(), devices.end());
        parts.settings = value;
        Build(1, romLength, romData);
        done.reset = applier.Apply(done.codes) != 0;
        done.settings = parts.settings;
        TellSettings();
    }
    HoldWithoutRom();
    return done;
}

SettingsApplied MachineOwner::ApplySettings(const MachineSettings& now, ForcedChanges forced) {
    SettingsApplied done;
    {
        Reconfiguration hold(*this);
        done = Apply(now, forced);
        TellSettings();
    }
    HoldWithoutRom();
    return done;
}

SettingsApplied MachineOwner::ApplySettingsAsCommand(const MachineSettings& now, ForcedChanges forced) {
    SettingsApplied done;
    DeferredLinks told(parts);
    const bool ran = RunAsCommand([&] {
        Reconfiguration hold(*this);
        DeferredLinks::Scope standIn(told);
        done = Apply(now, forced);
    });
    told.Tell();
    if (!ran) {
        // Nothing applied, nothing to tell: the settings the machine has.
        std::lock_guard<std::recursive_mutex> lock(cpuMutex);
        done.settings = parts.settings;
        return done;
    }
    if (parts.view) parts.view->SettingsChanged(done.settings);
    HoldWithoutRom();
    return done;
}

int32_t MachineOwner::SaveSnapshot(const std::string& path, int32_t offset, const SnapshotSaveOptions& options) {
    int32_t written = 0;
    RunAsCommand([&] {
        Reconfiguration hold(*this);
        written = SaveMachineSnapshot(parts, path, offset, options);
    });
    return written;
}

SnapshotLoadResult MachineOwner::LoadSnapshotFd(int fd, int32_t offset) {
    SnapshotLoadResult loaded;
    DeferredLinks told(parts);
    if (!RunAsCommand([&] {
            Reconfiguration hold(*this);
            DeferredLinks::Scope standIn(told);
            loaded = LoadSnapshotInPlace(fd, offset);
        }))
        loaded.result = SnapshotReadError;  // not read, nothing changed
    told.Tell();
    HoldWithoutRom();
    return loaded;
}

SnapshotLoadResult MachineOwner::LoadSnapshotInPlace(int fd, int32_t offset) {
    SnapshotLoadResult loaded;
    const SnapshotRead read = ReadMachineSnapshot(fd, offset, parts.settings);
    loaded.result = read.result;
    if (!loaded.Loaded()) return loaded;
    const MachineSettings before = parts.settings;
    loaded.changed = true;
    if (BuildForSnapshot(read.settings, read.romLength, read.RomData()).reset) {
        ResetInPlace(0);
        loaded.resetDone = true;
    }
    loaded.result = RestoreMachineSnapshot(parts, read, fd, offset);
    // A late failure: the previous settings and their whole machine again.
    if (!loaded.Loaded()) ApplySettings(before, {.model = true});
    return loaded;
}

SnapshotLoadResult MachineOwner::LoadSnapshot(const std::string& path, int32_t offset) {
    const int fd = OpenRegularFile(path, O_RDONLY);
    SnapshotLoadResult loaded = LoadSnapshotFd(fd, offset);
    if (fd >= 0) ::close(fd);
    return loaded;
}

void MachineOwner::HoldWithoutRom() {
    if (!MonitorRomMissing()) return;
    romHold = true;
    if (runState.load() == 0) SetPause(1, 1);
}
