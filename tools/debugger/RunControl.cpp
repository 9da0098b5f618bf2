#include "tools/debugger/RunControl.h"

#include "machine/core/ModelCapabilities.h"
#include "machine/cpu/ChipCpu8080.h"
#include "machine/core/PeripheralDevice.h"
#include "machine/cpu/ChipMemory.h"
#include "tools/debugger/Disassembler.h"

namespace dbg {

namespace {
bool IsCall(uint8_t op) {
    return op == 0xCD || op == 0xDD || op == 0xED || op == 0xFD || (op & 0xC7) == 0xC4 || (op & 0xC7) == 0xC7;
}
bool IsReturn(uint8_t op) { return op == 0xC9 || op == 0xD9 || (op & 0xC7) == 0xC0; }
}  // namespace

int RunControl::IsBreakpoint(uint16_t pc) {
    for (const BreakPoint& b : bps)
        if (b.active.load(std::memory_order_relaxed) && b.address.load(std::memory_order_relaxed) == pc) return 1;
    return 0;
}

bool RunControl::AnyBreakpoint() {
    for (const BreakPoint& b : bps)
        if (b.active.load(std::memory_order_relaxed)) return true;
    return false;
}

int RunControl::StepWatchingReturn(DebuggerState how, int32_t& cycles) {
    const uint8_t op = memory->ReadByte(cpu->PC);
    cycles = cpu->Step();
    const bool returned = op == 0xC9 || op == 0xD9 || ((op & 0xC7) == 0xC0 && cycles == 11);
    if (!returned) return 0;
    const uint16_t saved = savedSp.load();
    if (how == DebuggerState::StepOver && cpu->SP == saved) return 1;
    if (how == DebuggerState::StepOut && cpu->SP > saved) return 1;
    return 0;
}

void RunControl::EnterStopped() {
    bps[0].active.store(0);
    bps[0].address.store(0);
    hold.StopInDebugger();
}

void RunControl::StepCpu() {
    cpu->Step();
    // Scheduled devices run only at their events: bring them up to the CPU
    // for the windows that read them now.
    cpu->SyncDevices();
}

void RunControl::StepOffBreakpoint() {
    bps[0].active.store(0);
    if (IsBreakpoint(cpu->PC)) StepCpu();
}

void RunControl::Step() {
    if (!cpu) return;
    StepCpu();
    bps[0].active.store(0);
    bps[0].address.store(0);
}

DebuggerState RunControl::StepOver() {
    if (!cpu) return DebuggerState::Stopped;
    const uint16_t pc = cpu->PC;
    if (!IsCall(memory->ReadByte(pc))) {
        Step();
        return DebuggerState::Stopped;
    }
    savedSp.store(cpu->SP);
    StepOffBreakpoint();
    bps[0].address.store(NextInstruction(*memory, pc, 1));
    bps[0].active.store(1);
    return DebuggerState::StepOver;
}

DebuggerState RunControl::StepOut() {
    if (!cpu) return DebuggerState::Stopped;
    if (IsReturn(memory->ReadByte(cpu->PC))) {
        Step();
        return DebuggerState::Stopped;
    }
    savedSp.store(cpu->SP);
    StepOffBreakpoint();
    return DebuggerState::StepOut;
}

DebuggerState RunControl::RunToNext() {
    if (!cpu) return DebuggerState::Stopped;
    const uint16_t pc = cpu->PC;
    StepOffBreakpoint();
    bps[0].address.store(NextInstruction(*memory, pc, 1));
    bps[0].active.store(1);
    return DebuggerState::Running;
}

DebuggerState RunControl::Run() {
    if (!Stopped()) return DebuggerState::Stopped;
    if (cpu) StepOffBreakpoint();
    return DebuggerState::Running;
}

bool RunControl::SetBreakpointFromLine(uint16_t address, int selected) {
    int target = -1;
    if (selected >= 0 && selected < 6) {
        target = selected + 1;
    } else {
        for (int k = 1; k <= 6 && target < 0; ++k)
            if (!bps[k].active.load()) target = k;
    }
    if (target < 0) return false;
    SetBp(target, address, true);
    return true;
}

std::vector<RunControl::PortWrite> RunControl::SwitchWrites(uint8_t command) const {
    // The system 8255 as the program left it, read through the port bus.
    PeripheralDevice* sys = cpu->FindPortDevice(0xF7);
    const int32_t clock = cpu->SliceClock;
    const uint8_t mode = sys ? sys->ReadPort(0xF7, clock) : 0;
    const int bit = (command >> 1) & 7;
    // Group A in mode 0 with port C upper as input: a bit command drives no
    // line there (the line floats high). The program's way to drive it is
    // the mode word with port C upper as output, which clears every output
    // latch: the outputs are written back as the pins stood, the switch's
    // line at its new level.
    const bool upperInput = (mode & 0xE8) == 0x88;
    if (!sys || bit < 4 || !upperInput) return {{0xF7, command}};
    const uint8_t a = sys->ReadPort(0xF4, clock);
    const uint8_t b = (mode & 0x02) ? 0 : sys->ReadPort(0xF5, clock);
    uint8_t c = sys->ReadPort(0xF6, clock);
    c = static_cast<uint8_t>((command & 1) ? (c | 1u << bit) : (c & ~(1u << bit)));
    std::vector<PortWrite> writes = {{0xF7, static_cast<uint8_t>(mode & ~0x08)}};
    if (!(mode & 0x10)) writes.push_back({0xF4, a});
    if (!(mode & 0x02)) writes.push_back({0xF5, b});
    writes.push_back({0xF6, c});
    return writes;
}

bool RunControl::RunPatch(uint8_t control) {
    ChipCpu8080& c = *cpu;
    ChipMemory& m = *memory;
    // MVI A,value; OUT port for each write, from 0000h.
    const std::vector<PortWrite> writes = SwitchWrites(control);
    std::vector<uint8_t> patch;
    for (const PortWrite& w : writes) patch.insert(patch.end(), {0x3E, w.value, 0xD3, w.port});
    const uint8_t inte = c.INTE;
    const uint16_t pc = c.PC;
    const uint16_t af = c.GetPSW();
    std::vector<uint8_t> saved(patch.size());
    for (size_t i = 0; i < patch.size(); ++i) saved[i] = m.ReadByte(static_cast<uint16_t>(i));
    c.SetInte(0);
    c.PC = 0;
    for (size_t i = 0; i < patch.size(); ++i) m.WriteByte(static_cast<uint16_t>(i), patch[i]);
    // Run the patch only when it really stands there.
    bool patched = true;
    for (size_t i = 0; i < patch.size(); ++i) patched = patched && m.ReadByte(static_cast<uint16_t>(i)) == patch[i];
    if (patched) {
        for (size_t i = 0; i < writes.size(); ++i) {
            c.Step();
            StepCpu();
        }
    }
    for (size_t i = 0; i < patch.size(); ++i) m.WriteByte(static_cast<uint16_t>(i), saved[i]);
    c.SetPSW(af);
    c.PC = pc;
    c.SetInte(inte);
    return patched;
}

bool RunControl::SwitchAllRam() {
    if (!cpu || !memory || !HasAllRamSwitch(model) || memory->GetBootFlag()) return false;
    const bool on = memory->GetAllRamFlag() != 0;
    const uint8_t n = model == kModelC2717 ? (on ? 0x0C : 0x0D) : (on ? 0x09 : 0x08);
    return RunPatch(n);
}

bool RunControl::SwitchRemap() {
    // During the boot mapping 0000h..3FFFh is ROM and the patch could not run.
    if (!cpu || !memory || !Capabilities(model).remap || memory->GetBootFlag()) return false;
    return RunPatch(memory->GetRemapFlag() ? 0x0E : 0x0F);
}

}  // namespace dbg
