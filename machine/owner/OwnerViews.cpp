// What a tool window sees of the machine (MachineOwner::View()) and the
// debugger's hold on it.
#include "machine/owner/MachineOwner.h"

#include "machine/cpu/ChipCpu8080.h"
#include "machine/cpu/ChipMemory.h"
#include "machine/timer/IifTimer.h"

bool MachineOwner::ViewSide::Paging() const { return owner.parts.memory && owner.parts.memory->GetPagingFlag() != 0; }

uint8_t MachineOwner::ViewSide::ReadByte(uint16_t address) const {
    return owner.parts.memory ? owner.parts.memory->ReadByte(address) : 0xFF;
}

CpuRegisters MachineOwner::ViewSide::Registers() const {
    CpuRegisters r;
    const ChipCpu8080* c = owner.parts.cpu.get();
    if (!c) return r;
    r.af = c->GetPSW();
    r.bc = c->GetBC();
    r.de = c->GetDE();
    r.hl = c->GetHL();
    r.pc = c->PC;
    r.sp = c->SP;
    r.inte = c->INTE;
    r.ticks = c->TotalClock;
    return r;
}

MemorySwitches MachineOwner::ViewSide::Switches() const {
    MemorySwitches s;
    ChipMemory* m = owner.parts.memory.get();
    if (!m) return s;
    s.paging = m->GetPagingFlag() != 0;
    if (s.paging) s.pagingRegister = m->GetPagingRegister();
    s.allRam = m->GetAllRamFlag() != 0;
    s.remap = m->GetRemapFlag() != 0;
    return s;
}

bool MachineOwner::ViewSide::TimerState(uint8_t* state, int size) const {
    if (!owner.parts.timerIf) return false;
    owner.parts.timerIf->GetPit().GetState(state, size);
    return true;
}

void MachineOwner::ViewSide::PostChange(Change change, Work answer) {
    MachineOwner& o = owner;
    o.Post(
        [&o, change = std::move(change)] {
            if (!o.parts.cpu || !o.parts.memory || !change) return;
            MachineAccess machine{*o.parts.cpu, *o.parts.memory, o.parts.model};
            change(machine);
        },
        std::move(answer));
}

void MachineOwner::ViewSide::ShowChange(Change change) {
    // Held, no slice or command runs; nothing waiting keeps the order posted.
    std::lock_guard<std::recursive_mutex> lock(owner.cpuMutex);
    if (owner.GetRunState() == 0 || owner.commands.Waiting() || owner.IsClosing()) {
        PostChange(std::move(change), {});
        return;
    }
    if (Built() && change) {
        MachineAccess machine{*owner.parts.cpu, *owner.parts.memory, owner.parts.model};
        change(machine);
    }
    owner.ScreenTimerWake();
}

void MachineOwner::StopInDebugger() {
    RunChange change;
    RunAsCommand([&] {
        change = ChangeRunState(1, 0);
        debuggerState.store(DebuggerState::Stopped, std::memory_order_release);
    });
    TellRunState(change);
}

void MachineOwner::PostDebuggerRun(DebuggerHold::RunWork work, CommandQueue::Work answer) {
    auto goes = std::make_shared<bool>(false);
    Post(
        [this, work = std::move(work), goes] {
            const DebuggerState how = work ? work() : DebuggerState::Stopped;
            if (how == DebuggerState::Stopped) return;
            debuggerState.store(how, std::memory_order_release);
            *goes = true;
        },
        [this, goes, answer = std::move(answer)] {
            if (*goes && runState.load() == 1) SetPause(0, 0);
            if (answer) answer();
        });
}
