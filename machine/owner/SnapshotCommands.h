#pragma once
// Saving the owner's machine into a snapshot and loading one back: the
// configuration is switched to what the snapshot needs, the machine is
// rebuilt, then the chip states and the memory are restored.

#include <cstdint>
#include <string>

#include "machine/owner/MachineSettings.h"

class MachineOwner;

struct SnapshotSaveOptions {
    bool packed = true;
    bool withMonitor = false;
};

// Writes the machine at offset of path (0: the file is replaced whole).
// Bytes written, 0 on failure.
int32_t SaveMachineSnapshot(MachineOwner& owner, const std::string& path, int32_t offset,
                            const SnapshotSaveOptions& options);

struct SnapshotLoadResult {
    int result = 0;          // a SnapshotResult; 0 when loaded
    bool changed = false;    // the machine was rebuilt (always after a load, and after a late failure)
    bool resetDone = false;  // the applier asked for a reset and it was done
    bool Loaded() const { return result == 0; }
};

// The settings of a snapshot's machine, made from the settings before: the
// header's model, its 256 KB and video-interrupt options and (version 2) its
// sound interface.
MachineSettings SnapshotSettings(const MachineSettings& before, const uint8_t* header);

// Loads the snapshot at offset of the file (by name, or an open descriptor).
// The configuration switches to the snapshot's machine as a new settings
// value (its change codes from the comparison), and the machine is built
// from the snapshot. A snapshot that cannot be read or is invalid leaves the
// configuration and the machine exactly as they were; a failure after the
// switch puts the previous configuration and its machine back. The machine
// must be paused.
SnapshotLoadResult LoadMachineSnapshot(MachineOwner& owner, const std::string& path, int32_t offset);
SnapshotLoadResult LoadMachineSnapshotFd(MachineOwner& owner, int fd, int32_t offset);

// True for a recording (extension ".prc" in any case) and for the snapshots
// written for one ("<name>.prc-<n>.psn"); folder names do not count.
bool IsRecordingPath(const std::string& path);
