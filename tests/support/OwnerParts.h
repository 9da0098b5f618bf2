#pragma once
// The tests' way into a machine owner: its parts, its timers and its closing
// flag. The program itself reaches the machine only through the owner's
// views and commands; nothing outside tests/ includes this.
#include <atomic>

#include "machine/owner/MachineOwner.h"

class OwnerTestAccess {
public:
    static MachineParts& Parts(MachineOwner& owner) { return owner.parts; }
    static TPreciseTimer& CpuTimer(MachineOwner& owner) { return owner.cpuTimer; }
    static TPreciseTimer& ScreenTimer(MachineOwner& owner) { return owner.screenTimer; }
    static std::atomic<int>& Closing(MachineOwner& owner) { return owner.closing; }
};

// The parts of the owner's machine (each null where absent), its host key
// state, model and options.
inline MachineParts& OwnerParts(MachineOwner& owner) { return OwnerTestAccess::Parts(owner); }
inline TPreciseTimer& OwnerCpuTimer(MachineOwner& owner) { return OwnerTestAccess::CpuTimer(owner); }
inline TPreciseTimer& OwnerScreenTimer(MachineOwner& owner) { return OwnerTestAccess::ScreenTimer(owner); }
// 1 while closing: no command runs, changes are made in place.
inline std::atomic<int>& OwnerClosing(MachineOwner& owner) { return OwnerTestAccess::Closing(owner); }
