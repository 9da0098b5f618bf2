#pragma once
// The tests' way into a machine owner: its parts, its timers and its closing
// flag. The program itself reaches the machine only through the owner's
// views and commands; nothing outside tests/ includes this.
#include <atomic>
#include <utility>

#include "machine/owner/MachineOwner.h"

class OwnerTestAccess {
public:
    static MachineParts& Parts(MachineOwner& owner) { return owner.parts; }
    static TPreciseTimer& CpuTimer(MachineOwner& owner) { return owner.cpuTimer; }
    static TPreciseTimer& ScreenTimer(MachineOwner& owner) { return owner.screenTimer; }
    static std::atomic<int>& Closing(MachineOwner& owner) { return owner.closing; }
    static void SetBeforePost(MachineOwner& owner, CommandQueue::Work hook) { owner.beforePost = std::move(hook); }
    static bool CommandsWaiting(MachineOwner& owner) { return owner.commands.Waiting(); }
};

// The parts of the owner's machine (each null where absent), its host key
// state, model and options.
inline MachineParts& OwnerParts(MachineOwner& owner) { return OwnerTestAccess::Parts(owner); }
inline TPreciseTimer& OwnerCpuTimer(MachineOwner& owner) { return OwnerTestAccess::CpuTimer(owner); }
inline TPreciseTimer& OwnerScreenTimer(MachineOwner& owner) { return OwnerTestAccess::ScreenTimer(owner); }
// 1 while closing: no command runs, changes are made in place.
inline std::atomic<int>& OwnerClosing(MachineOwner& owner) { return OwnerTestAccess::Closing(owner); }
// Runs hook in RunAsCommand between its check of closing and its post (empty: none).
inline void OwnerBeforePost(MachineOwner& owner, CommandQueue::Work hook) {
    OwnerTestAccess::SetBeforePost(owner, std::move(hook));
}
// A posted command waits to run.
inline bool OwnerCommandsWaiting(MachineOwner& owner) { return OwnerTestAccess::CommandsWaiting(owner); }
