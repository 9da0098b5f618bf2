#include "machine/owner/SnapshotCommands.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <vector>

#include "common/Files.h"
#include "common/Paths.h"
#include "machine/core/ModelCapabilities.h"
#include "machine/cpu/ChipCpu8080.h"
#include "machine/cpu/ChipMemory.h"
#include "machine/owner/MachineOwner.h"
#include "machine/owner/MachineSettings.h"
#include "machine/pio/IifGPIO.h"
#include "machine/pio/SystemPIO.h"
#include "machine/screen/ScreenDAD85.h"
#include "machine/snapshot/Snapshot.h"
#include "machine/sndif/IfMusica.h"
#include "machine/sndif/Mif85.h"
#include "machine/tape/IifTape.h"
#include "machine/timer/IifTimer.h"

namespace {

using namespace snapshot;

constexpr int kPitRecord = 9;

bool IsPagedModel(int model) { return Capabilities(model).ram256k; }

// Steps 8-12: chip states from the header.
void RestoreChips(MachineOwner& owner, const uint8_t* h) {
    const int model = h[OffModel];
    ChipCpu8080* cpu = owner.GetCpu();
    ChipMemory* memory = owner.GetMemory();
    cpu->SetState(h + OffCpu);
    if (model != kModel3) memory->Reset();
    if (SystemPIO* system = owner.GetSystemPio()) {
        // Through the port, so that each model leaves its boot mapping as the
        // running machine did.
        system->Reset(0);
        system->WritePort(0x87, h[OffSystemPio], 0);
        system->WritePort(0x86, h[OffSystemPio + 1], 0);
        system->WritePort(0x84, h[OffSystemPio + 2], 0);
        system->ReadPort(0x85, 0);
    }
    memory->EndBootMapping();
    if (IifGPIO* gpio = owner.GetGpio()) gpio->pio.SetState(h + OffGpio);
    if (IifTimer* timer = owner.GetTimerIf()) timer->GetPit().SetState(h + OffTimer, kPitRecord);
    if (IifTape* tape = owner.GetTape()) tape->GetUsart().SetState(h + OffTape);
    if (h[OffVersion] < 2) return;
    if (IfMusica* musica = owner.GetMusica()) musica->GetPit().SetState(h + OffMusica, kPitRecord);
    if (Mif85* mif = owner.GetMif85(); mif && h[OffMif85Enable] != 0xFF)
        mif->SetRegisters(h + OffMif85Registers, h[OffMif85Enable]);
    if (IsPagedModel(model) && h[OffPaging] != 0xFF && memory->GetPagingFlag())
        memory->SetPagingRegister(h[OffPaging]);
    if (model <= kModel3 && h[OffVideoInterrupt] != 0xFF)
        if (ScreenDAD85* screen = owner.GetScreen()) screen->SetVideoInterruptState(h[OffVideoInterrupt]);
}

SnapshotLoadResult Load(MachineOwner& owner, int fd, int32_t offset) {
    SnapshotLoadResult out;
    uint8_t header[HeaderSize];
    std::vector<uint8_t> rom(MaxRomSize, 0xFF);
    int32_t romLength = 0;
    // Every block is read and checked before anything changes.
    out.result = LoadSnapshotFromHandle(fd, offset, header, &romLength, rom.data(), nullptr);
    if (out.result != SnapshotOk) return out;

    MachineOwner::Reconfiguration hold(owner);
    const MachineSettings before = owner.Settings();
    const MachineSettings now = SnapshotSettings(before, header);
    out.changed = true;
    if (owner.BuildForSnapshot(now, romLength, romLength > 0 ? rom.data() : nullptr).reset) {
        owner.ResetMachine(0);
        out.resetDone = true;
    }
    RestoreChips(owner, header);
    out.result = LoadSnapshotFromHandle(fd, offset, header, nullptr, nullptr, owner.GetMemory());
    if (out.result != SnapshotOk) {
        // The previous settings and their whole machine again.
        owner.ApplySettings(before, {.model = true});
    }
    return out;
}

}  // namespace

MachineSettings SnapshotSettings(const MachineSettings& before, const uint8_t* h) {
    using namespace snapshot;
    // Steps 3-5: the configuration of the snapshot's machine.
    MachineSettings v = before;
    const int model = h[OffModel];
    v.model.current = model;
    const bool newer = h[OffVersion] >= 2;
    if (Capabilities(model).ram256k) v.model.models[size_t(model)].ram256k = newer && h[OffPaging] != 0xFF;
    v.screen.videoCpuInterrupt = newer && model <= kModel3 && h[OffVideoInterrupt] != 0xFF;
    if (!newer) return v;
    if (h[OffMusica] != 0xFF)
        v.sound.soundIf = SoundInterface::Musica;
    else if (h[OffMif85Enable] == 0xFF)
        v.sound.soundIf = SoundInterface::None;
    else
        v.sound.soundIf = SoundInterface::Mif85;
    return v;
}

bool IsRecordingPath(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto endsWith = [&name](const std::string& tail) {
        return name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
    };
    if (endsWith(".PRC")) return true;
    // A recording's own snapshots: "<name>.prc-<n>.psn".
    if (!endsWith(".PSN")) return false;
    const size_t mark = name.rfind(".PRC-");
    if (mark == std::string::npos) return false;
    const size_t first = mark + 5, last = name.size() - 4;
    if (first >= last) return false;
    for (size_t i = first; i < last; ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

int32_t SaveMachineSnapshot(MachineOwner& owner, const std::string& path, int32_t offset,
                            const SnapshotSaveOptions& options) {
    MachineOwner::Reconfiguration hold(owner);
    if (!owner.GetCpu()) return 0;
    const uint8_t video = owner.GetVideoInterruptOption() && owner.GetScreen()
                              ? owner.GetScreen()->GetVideoInterruptState()
                              : 0xFF;
    Mif85SnapshotState mif;
    if (Mif85* m = owner.GetMif85()) {
        mif.enable = m->IsEnabled();
        m->GetRegisters(mif.registers);
    }
    return SaveSnapshot(path, offset, options.packed ? 1 : 0, video, owner.GetMif85() ? &mif : nullptr,
                        owner.GetMusica(), owner.GetTape(),
                        owner.GetTimerIf(), nullptr, owner.GetGpio(), owner.GetSystemPio(), owner.GetCpu(),
                        owner.GetMonitorRomSize(), owner.GetModel(), options.withMonitor ? 1 : 0);
}

SnapshotLoadResult LoadMachineSnapshotFd(MachineOwner& owner, int fd, int32_t offset) {
    if (fd < 0) {
        SnapshotLoadResult r;
        r.result = SnapshotReadError;
        return r;
    }
    return Load(owner, fd, offset);
}

SnapshotLoadResult LoadMachineSnapshot(MachineOwner& owner, const std::string& path, int32_t offset) {
    const int fd = OpenRegularFile(path, O_RDONLY);
    SnapshotLoadResult r = LoadMachineSnapshotFd(owner, fd, offset);
    if (fd >= 0) ::close(fd);
    return r;
}
