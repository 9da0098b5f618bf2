/*
 * Saves the machine's chips into a snapshot file and loads one back in two passes.
 * ReadMachineSnapshot reads and checks the whole file into a SnapshotRead and turns its header
 * into the settings the snapshot needs. After the owner rebuilds the machine from those settings,
 * RestoreMachineSnapshot sets the chip states from that header and reads the file a second time,
 * this time with the memory as the target. In the header, 0xFF in an optional field marks a part
 * the snapshot does not have.
 */
#include "machine/owner/SnapshotCommands.h"

#include <cctype>
#include <vector>

#include "machine/core/ModelCapabilities.h"
#include "machine/cpu/ChipCpu8080.h"
#include "machine/cpu/ChipMemory.h"
#include "machine/owner/MachineParts.h"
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

// Passed as the record argument to both PIT SetState calls, for the timer interface and for
// Musica.
constexpr int kPitRecord = 9;

// Paged models are the ones with the 256 KB capability; only they take the paging register.
bool IsPagedModel(int model) { return Capabilities(model).ram256k; }

// Steps 8-12: chip states from the header.
void RestoreChips(MachineParts& parts, const uint8_t* h) {
    const int model = h[OffModel];
    ChipCpu8080* cpu = parts.cpu.get();
    ChipMemory* memory = parts.memory.get();
    cpu->SetState(h + OffCpu);
    // Memory is reset for every model except kModel3.
    if (model != kModel3) memory->Reset();
    if (SystemPIO* system = parts.systemPio.get()) {
        // Through the port, so that each model leaves its boot mapping as the
        // running machine did.
        system->Reset(0);
        // The three saved bytes go to ports 0x87, 0x86 and 0x84 in this order, then 0x85 is read.
        // This all happens after the PIO reset and before EndBootMapping.
        system->WritePort(0x87, h[OffSystemPio], 0);
        system->WritePort(0x86, h[OffSystemPio + 1], 0);
        system->WritePort(0x84, h[OffSystemPio + 2], 0);
        system->ReadPort(0x85, 0);
    }
    memory->EndBootMapping();
    if (IifGPIO* gpio = parts.gpio.get()) gpio->pio.SetState(h + OffGpio);
    if (IifTimer* timer = parts.timerIf.get()) timer->GetPit().SetState(h + OffTimer, kPitRecord);
    if (IifTape* tape = parts.tape.get()) tape->GetUsart().SetState(h + OffTape);
    // A version-1 header stops here: the Musica, MIF 85, paging and video-interrupt fields are
    // read only from version 2 on.
    if (h[OffVersion] < 2) return;
    if (IfMusica* musica = parts.musica.get()) musica->GetPit().SetState(h + OffMusica, kPitRecord);
    if (Mif85* mif = parts.mif85.get(); mif && h[OffMif85Enable] != 0xFF)
        mif->SetRegisters(h + OffMif85Registers, h[OffMif85Enable]);
    // The paging flag is set only when SnapshotSettings turned on 256 KB for this header, so all
    // three tests must pass.
    if (IsPagedModel(model) && h[OffPaging] != 0xFF && memory->GetPagingFlag())
        memory->SetPagingRegister(h[OffPaging]);
    if (model <= kModel3 && h[OffVideoInterrupt] != 0xFF)
        if (ScreenDAD85* screen = parts.screen.get()) screen->SetVideoInterruptState(h[OffVideoInterrupt]);
}

}  // namespace

// For example, a version-1 header of a 256 KB model gives ram256k false and no video interrupt,
// and the sound interface stays as it was before.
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
    // A present Musica byte wins. Otherwise a 0xFF MIF 85 enable byte means no sound interface.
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
    // Only the part after the last '/' is tested. It is uppercased, so ".prc" matches in any case.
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
    // For example, "dir/game.prc-12.psn" becomes "GAME.PRC-12.PSN". The mark is at 4, first is 9
    // and last is 11, so "12" is all digits and the result is true. "x.prc-.psn" gives first ==
    // last and false.
    const size_t first = mark + 5, last = name.size() - 4;
    if (first >= last) return false;
    for (size_t i = first; i < last; ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

int32_t SaveMachineSnapshot(const MachineParts& parts, const std::string& path, int32_t offset,
                            const SnapshotSaveOptions& options) {
    if (!parts.cpu) return 0;
    // 0xFF records that there is no video-interrupt state when the build has no such port or no
    // screen.
    const uint8_t video =
        parts.videoInterrupt && parts.screen ? parts.screen->GetVideoInterruptState() : uint8_t(0xFF);
    Mif85SnapshotState mif;
    if (Mif85* m = parts.mif85.get()) {
        mif.enable = m->IsEnabled();
        m->GetRegisters(mif.registers);
    }
    return SaveSnapshot(path, offset, options.packed ? 1 : 0, video, parts.mif85 ? &mif : nullptr, parts.musica.get(),
                        parts.tape.get(), parts.timerIf.get(), nullptr, parts.gpio.get(), parts.systemPio.get(),
                        parts.cpu.get(), parts.monitorRomSize, parts.model, options.withMonitor ? 1 : 0);
}

SnapshotRead ReadMachineSnapshot(int fd, int32_t offset, const MachineSettings& before) {
    SnapshotRead read;
    if (fd < 0) {
        read.result = SnapshotReadError;
        return read;
    }
    // The header starts zeroed and the ROM buffer starts filled with 0xFF, so the bytes past
    // romLength stay 0xFF.
    read.header.assign(HeaderSize, 0);
    read.rom.assign(MaxRomSize, 0xFF);
    // Every block is read and checked before anything changes.
    read.result = LoadSnapshotFromHandle(fd, offset, read.header.data(), &read.romLength, read.rom.data(), nullptr);
    // Settings are made only for a snapshot that can be loaded; on any other result they stay
    // default.
    if (read.result == SnapshotOk) read.settings = SnapshotSettings(before, read.header.data());
    return read;
}

int RestoreMachineSnapshot(MachineParts& parts, const SnapshotRead& read, int fd, int32_t offset) {
    // RestoreChips dereferences cpu and memory unchecked, so the parts must already be built from
    // read.settings.
    RestoreChips(parts, read.header.data());
    uint8_t header[HeaderSize];
    // The header is read again into a throwaway buffer; this pass passes the memory, so the blocks
    // land in the machine.
    return LoadSnapshotFromHandle(fd, offset, header, nullptr, nullptr, parts.memory.get());
}
