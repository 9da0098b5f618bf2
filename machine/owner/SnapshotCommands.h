#pragma once
// Saving a machine into a snapshot and loading one back. The owner runs
// them on its parts: a load is read and checked first, then the owner
// switches the configuration to what the snapshot needs and rebuilds the
// machine, then the chip states and the memory are restored.

#include <cstdint>
#include <string>
#include <vector>

#include "machine/owner/MachineSettings.h"

struct MachineParts;

struct SnapshotSaveOptions {
    bool packed = true;
    bool withMonitor = false;
};

// Writes the machine of parts at offset of path (0: the file is replaced
// whole). Bytes written, 0 on failure and before the first build. The
// caller holds the machine.
int32_t SaveMachineSnapshot(const MachineParts& parts, const std::string& path, int32_t offset,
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

// A snapshot read and checked in full, before anything changes, and what the
// owner applies to load it: the settings of the snapshot's machine and the
// monitor ROM it carries, to build that machine from.
struct SnapshotRead {
    int result = 0;  // a SnapshotResult; 0 when it can be loaded
    MachineSettings settings;
    std::vector<uint8_t> header;
    std::vector<uint8_t> rom;  // a whole ROM buffer, romLength of it used
    int32_t romLength = 0;     // 0: the snapshot has no ROM
    const uint8_t* RomData() const { return romLength > 0 ? rom.data() : nullptr; }
};

// Reads the snapshot at offset of the open file fd (-1: it could not be
// opened); before: the settings the machine has.
SnapshotRead ReadMachineSnapshot(int fd, int32_t offset, const MachineSettings& before);
// Restores the snapshot read onto the machine of parts, built from its
// settings: the chip states from its header, the memory from the file. A
// SnapshotResult; after a failure the machine is to be built again. The
// caller holds the machine.
int RestoreMachineSnapshot(MachineParts& parts, const SnapshotRead& read, int fd, int32_t offset);

// True for a recording (extension ".prc" in any case) and for the snapshots
// written for one ("<name>.prc-<n>.psn"); folder names do not count.
bool IsRecordingPath(const std::string& path);
