#pragma once
// Breakpoints, stepping and the memory switches of the debugger; the CPU
// slice reaches it through DebuggerLink. Where the machine stands (running,
// stepping over or out, stopped) is the owner's (DebuggerHold): the steps and
// switches run as posted commands on the emulation thread, and the run
// commands return how the machine goes on, which the owner then takes.
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "machine/core/ModelCapabilities.h"
#include "machine/owner/MachineOwner.h"

class ChipCpu8080;
class ChipMemory;

namespace dbg {

struct BreakPoint {
    std::atomic<uint16_t> address{0};
    std::atomic<uint8_t> active{0};
};

class RunControl : public DebuggerLink {
public:
    static constexpr int kCount = 7;  // 0 the temporary one, 1..6 BP1..BP6

    explicit RunControl(DebuggerHold& hold) : hold(hold) {}

    void AttachMachine(ChipCpu8080* c, ChipMemory* m, int modelIndex) override {
        cpu = c;
        memory = m;
        model = modelIndex;
    }
    int Model() const { return model; }
    DebuggerState State() const { return hold.State(); }
    bool Stopped() const { return State() == DebuggerState::Stopped; }

    // CPU thread.
    int IsBreakpoint(uint16_t pc) override;
    int StepWatchingReturn(DebuggerState how, int32_t& cycles) override;
    bool AnyBreakpoint() override;
    void OpenDebugger() override {
        if (onStopRequest) onStopRequest();
    }
    // The stop's answer (pause and show the window), on the window's thread.
    std::function<void()> onStopRequest;

    // Hands work to the emulation thread and its answer back to the window's
    // thread (the owner's command queue).
    using Work = DebuggerHold::Work;
    void Post(Work work, Work answer = {}) { hold.Post(std::move(work), std::move(answer)); }
    // A run command: work returns how the machine goes on (DebuggerHold::PostRun).
    void PostRun(DebuggerHold::RunWork work, Work answer = {}) { hold.PostRun(std::move(work), std::move(answer)); }

    // User-interface thread, machine paused.
    BreakPoint& Bp(int index) { return bps[index]; }
    void SetBp(int index, uint16_t address, bool active) {
        bps[index].address.store(address);
        bps[index].active.store(active ? 1 : 0);
    }
    // Drops the temporary breakpoint and holds the machine in the debugger
    // (DebuggerHold::StopInDebugger).
    void EnterStopped();
    // The stepping and the switches run the CPU: the work of a posted
    // command, on the emulation thread. The run commands return how the
    // machine goes on (for PostRun); Stopped when it stays.
    void Step();                // one instruction, stays stopped
    DebuggerState StepOver();   // over a call or RST, else one step
    DebuggerState StepOut();    // to the caller, or one step on a return
    DebuggerState RunToNext();  // to the next instruction
    DebuggerState Run();        // run on (from the stopped state)
    // BP(selected+1), or the first inactive one when selected is -1; false when none is free.
    bool SetBreakpointFromLine(uint16_t address, int selected);
    // Toggles All RAM / Remap by running MVI A,n; OUT F7h at 0000h (with the
    // system 8255's port C upper as input, the mode word and the outputs as
    // SwitchWrites gives them). False when refused (model without the switch,
    // boot mapping in force, patch not writable).
    bool SwitchAllRam();
    bool SwitchRemap();
    static bool HasAllRamSwitch(int m) { return Capabilities(m).allRamSwitch; }
    uint16_t SavedSp() const { return savedSp.load(); }

private:
    // One instruction on this thread, the devices brought up to it.
    void StepCpu();
    void StepOffBreakpoint();
    // The port writes a switch's bit command (for port F7h) takes on the
    // system 8255 as it stands: the command itself, or, while the command's
    // line is an input, the mode word that makes it an output and the
    // outputs written back.
    struct PortWrite {
        uint8_t port;
        uint8_t value;
    };
    std::vector<PortWrite> SwitchWrites(uint8_t command) const;
    // Runs MVI A,value; OUT port for each write at 0000h and gives back what it used.
    bool RunPatch(uint8_t control);

    DebuggerHold& hold;
    ChipCpu8080* cpu = nullptr;
    ChipMemory* memory = nullptr;
    int model = -1;
    BreakPoint bps[kCount];
    std::atomic<uint16_t> savedSp{0};
};

}  // namespace dbg
