#include "machine/recording/RecordingSession.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "machine/cpu/ChipCpu8080.h"
#include "machine/owner/SnapshotCommands.h"

namespace {

bool Exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// A file of this name moved out of the way while a new recording starts: put
// back when the start fails, removed once the new recording holds its place.
class SetAside {
public:
    explicit SetAside(const std::string& path) : path(path) {
        if (!Exists(path)) return;
        for (int i = 0; i < 1000 && aside.empty(); ++i) {
            const std::string candidate = path + ".old" + (i ? std::to_string(i) : std::string());
            if (!Exists(candidate) && ::rename(path.c_str(), candidate.c_str()) == 0) aside = candidate;
        }
        kept = aside.empty();  // it could not be moved: it stays, and is never removed
    }
    // The start failed: what was made under the name goes, the file comes back.
    void PutBack() {
        if (kept) return;
        ::unlink(path.c_str());
        if (!aside.empty()) ::rename(aside.c_str(), path.c_str());
    }
    void Drop() {
        if (!aside.empty()) ::unlink(aside.c_str());
    }

private:
    std::string path;
    std::string aside;
    bool kept = false;
};

}  // namespace

RecordingSession::RecordingSession(MachineOwner& ownerRef) : owner(ownerRef) {}

RecordingSession::~RecordingSession() {
    Unlink();
    recording.reset();
}

bool RecordingSession::TakeSnapshot(const std::string& path) {
    SnapshotSaveOptions options;
    options.packed = true;
    options.withMonitor = true;
    return owner.SaveSnapshot(path, 0, options) > 0;
}

bool RecordingSession::LoadSnapshot(int fd, int32_t offset, const std::string& path) {
    bool loaded = false;
    if (fullLoader) {
        loaded = fullLoader(fd, offset, path);
    } else {
        const SnapshotLoadResult r =
            fd >= 0 ? owner.LoadSnapshotFd(fd, offset) : owner.LoadSnapshot(path, offset);
        loaded = r.Loaded();
    }
    // A load rebuilds the machine, also when it fails late: never keep the old CPU.
    if (recording) recording->SetCpu(MachineCpu());
    return loaded;
}

bool RecordingSession::LoadRecordingSnapshot(int32_t dataOffset, const std::string& name) {
    if (!recording || name.empty()) return false;
    if (name == recording->GetPath()) return LoadSnapshot(recording->GetFileDescriptor(), dataOffset, std::string());
    return LoadSnapshot(-1, 0, name);
}

ChipCpu8080* RecordingSession::MachineCpu() {
    ChipCpu8080* cpu = nullptr;
    owner.RunOnMachine([&cpu](MachineAccess& machine) { cpu = &machine.cpu; });
    return cpu;
}

void RecordingSession::Link() {
    bool attached = false;
    owner.RunOnMachine([&](MachineAccess& machine) {
        if (!recording) return;
        recording->SetCpu(&machine.cpu);
        machine.cpu.Recording = recording.get();
        owner.SetRecording(this);
        attached = true;
    });
    if (!attached) return;
    linked = true;
    // Played back, the run must not write the user's disk, RAM-disk and tape files.
    owner.SetDiscardHostWrites(recording->GetState() == Recording::StatePlayingBack);
    owner.SetSteadyInterrupts(true);
}

void RecordingSession::Unlink() {
    // Linked only to a built machine, which keeps a CPU.
    owner.RunOnMachine([this](MachineAccess& machine) {
        if (machine.cpu.Recording == recording.get()) machine.cpu.Recording = nullptr;
        if (linked) owner.SetRecording(nullptr);
    });
    if (linked) {
        owner.SetDiscardHostWrites(false);
        owner.SetSteadyInterrupts(false);
    }
    linked = false;
}

void RecordingSession::Forget() {
    Unlink();
    recording.reset();
    savePointTime.clear();
}

void RecordingSession::NoteEmulatedTime(int32_t snapshotIndex) {
    EmulatedTime at;
    owner.RunOnMachine([&](MachineAccess& machine) {
        machine.cpu.SyncDevices();
        at = {machine.cpu.SliceClock, machine.cpu.LastCycles, owner.GetVideoInterruptPhase(),
              owner.GetMouseInterruptPhase()};
    });
    savePointTime[snapshotIndex] = at;
}

void RecordingSession::RestoreEmulatedTime(int32_t snapshotIndex) {
    const auto it = savePointTime.find(snapshotIndex);
    const EmulatedTime at = it != savePointTime.end() ? it->second : EmulatedTime{};
    owner.RunOnMachine([&](MachineAccess& machine) {
        machine.cpu.SliceClock = at.sliceClock;
        machine.cpu.LastCycles = at.lastCycles;
        owner.SetVideoInterruptPhase(at.videoPhase);
        owner.SetMouseInterruptPhase(at.mousePhase);
        // The devices owe the restored last instruction, as at the save point.
        machine.cpu.ResetEventClock();
    });
}

void RecordingSession::StartCounting() {
    owner.RunOnMachine([](MachineAccess& machine) { machine.cpu.InstructionCounter = 0; });
    owner.ResetSliceCount();
}

int RecordingSession::Create(const std::string& path, const std::string& fromSnapshot) {
    Forget();
    recording = std::make_unique<Recording>(path, Recording::ModeCreate, MachineCpu());
    if (recording->GetState() != Recording::StateRecordingNew) {
        const int code = recording->GetErrorCode();
        if (recording->GetFileDescriptor() >= 0) recording->Discard();
        Forget();
        return code;
    }
    bool loaded = false;
    std::unique_ptr<SetAside> start;  // the starting snapshot's file, when taken here
    if (!fromSnapshot.empty()) {
        recording->AddSnapshot(fromSnapshot, externalSnapshots ? 0 : 1, 0);
        loaded = recording->GetState() == Recording::StateRecordingNew && LoadSnapshot(-1, 0, fromSnapshot);
    } else {
        const std::string name = recording->NextSnapshotFileName();
        // A file of that name (the recording this one replaces may name it)
        // stays whole should the new recording fail to start.
        start = std::make_unique<SetAside>(name);
        if (TakeSnapshot(name)) {
            recording->AddSnapshot(name, externalSnapshots ? 0 : 1, 1);
            // The run starts from the state as loaded, as its playback does.
            int32_t offset = 0;
            std::string start;
            recording->GetSnapshot(0, offset, start);
            loaded = LoadRecordingSnapshot(offset, start);
        }
    }
    // Only now, its start written and loaded, does the new recording take the place of
    // a file of that name.
    if (loaded) recording->Publish();
    if (recording->GetState() != Recording::StateRecordingNew || !loaded) {
        const int code = recording->GetState() == Recording::StateFailed ? recording->GetErrorCode() : -1;
        recording->Discard();
        Forget();
        if (start) start->PutBack();
        return code;
    }
    if (start) start->Drop();
    Link();
    StartCounting();
    RestoreEmulatedTime(0);
    NoteEmulatedTime(0);
    return 0;
}

int RecordingSession::Continue(const std::string& path) {
    Forget();
    recording = std::make_unique<Recording>(path, Recording::ModeAppend, MachineCpu());
    if (recording->GetState() != Recording::StateRecordingAppend) {
        const int code = recording->GetErrorCode();
        Forget();
        return code;
    }
    int32_t offset = 0;
    std::string name;
    const int32_t last = recording->GetSnapshotCount() - 1;
    recording->GetSnapshot(last, offset, name);
    if (!LoadRecordingSnapshot(offset, name)) {
        recording->Close();
        Forget();
        return -1;
    }
    Link();
    StartCounting();
    RestoreEmulatedTime(last);
    NoteEmulatedTime(last);
    return 0;
}

int RecordingSession::Playback(const std::string& path) {
    Forget();
    recording = std::make_unique<Recording>(path, Recording::ModePlayback, MachineCpu());
    if (recording->GetState() != Recording::StatePlayingBack) {
        const int code = recording->GetErrorCode();
        Forget();
        return code;
    }
    int32_t offset = 0;
    std::string name;
    recording->GetSnapshot(0, offset, name);
    if (!LoadRecordingSnapshot(offset, name)) return -1;
    Link();
    RestoreEmulatedTime(0);
    return 0;
}

bool RecordingSession::AddSavePoint() {
    if (!IsRecording()) return false;
    recording->SetCpu(MachineCpu());  // the machine may have been rebuilt meanwhile
    const int32_t index = recording->GetSnapshotCount();
    const std::string name = recording->NextSnapshotFileName();
    if (!TakeSnapshot(name)) return false;
    NoteEmulatedTime(index);
    recording->AddSnapshot(name, externalSnapshots ? 0 : 1, 1);
    if (recording->GetSnapshotCount() == index) {
        // Dropped (nothing recorded since the last one): the file is ours alone.
        ::unlink(name.c_str());
        savePointTime.erase(index);
        return false;
    }
    return true;
}

int RecordingSession::Rollback(bool& removed) {
    removed = false;
    if (!IsRecording()) return 0;
    recording->SetCpu(MachineCpu());
    int32_t offset = 0;
    uint8_t gone = 0;
    std::string name;
    recording->RollbackToLastSnapshot(offset, gone, name);
    removed = gone != 0;
    const int32_t index = recording->GetSnapshotCount() - 1;
    if (removed) savePointTime.erase(index + 1);
    if (!LoadRecordingSnapshot(offset, name)) return 0;
    Link();
    owner.RunOnMachine([](MachineAccess& machine) { machine.cpu.InstructionCounter = 0; });
    RestoreEmulatedTime(index);
    return 1;
}

bool RecordingSession::Close(bool compact) {
    if (!recording) return true;
    recording->SetCpu(MachineCpu());
    Unlink();
    const bool wasRecording = recording->IsRecording();
    if (wasRecording) {
        if (compact) {
            recording->Compact();
        } else {
            AddSavePoint();
        }
    }
    recording->Close();
    const bool whole = !wasRecording || recording->GetState() != Recording::StateFailed;
    recording->StopPlayback();
    Forget();
    return whole;
}
