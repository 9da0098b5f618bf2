#pragma once
// What a tool window sees of the machine, and how it changes it. The reads
// hold while no slice runs (the machine paused, or stopped in the debugger);
// every change is a posted command whose work gets the machine's parts on the
// emulation thread (ShowChange's on a paused machine: in place, while the
// machine is held), so that no window holds a part.

#include <cstdint>
#include <functional>

class ChipCpu8080;
class ChipMemory;

// The parts a command's work changes; emulation thread only.
struct MachineAccess {
    ChipCpu8080& cpu;
    ChipMemory& memory;
    int model;
};

// A copy of the CPU's registers.
struct CpuRegisters {
    uint16_t af = 0, bc = 0, de = 0, hl = 0, pc = 0, sp = 0;  // af: A high, the flags low
    uint8_t inte = 0;
    uint32_t ticks = 0;  // the CPU's cycle counter (ChipCpu8080::TotalClock)
};

// The memory's switches.
struct MemorySwitches {
    bool paging = false;  // a paging register (256 KB)
    uint8_t pagingRegister = 0;
    bool allRam = false;
    bool remap = false;
};

class MachineView {
public:
    using Work = std::function<void()>;
    using Change = std::function<void(MachineAccess& machine)>;

    // False before the first build.
    virtual bool Built() const = 0;
    // The built model (machine/core/ModelIndex.h); -1 before the first build.
    virtual int Model() const = 0;
    // The memory has a paging register (256 KB).
    virtual bool Paging() const = 0;
    virtual uint8_t ReadByte(uint16_t address) const = 0;
    uint16_t ReadWord(uint16_t address) const {
        return static_cast<uint16_t>(ReadByte(address) | ReadByte(static_cast<uint16_t>(address + 1)) << 8);
    }
    // Zeros before the first build.
    virtual CpuRegisters Registers() const = 0;
    virtual MemorySwitches Switches() const = 0;
    // The timer interface's 8253 state (ChipPIT8253::GetState, size bytes);
    // false when the model has none.
    virtual bool TimerState(uint8_t* state, int size) const = 0;
    // Runs change on the emulation thread at the next slice boundary (also
    // while paused), then answer on the window's thread. A change posted
    // before the first build, or when the machine has gone, never runs; its
    // answer still does.
    virtual void PostChange(Change change, Work answer) = 0;
    // The slices run so far (a recording starts the count afresh); any thread.
    virtual int32_t SliceCount() const = 0;
    // Makes change on a paused machine now and shows it: the change runs on
    // the calling thread, holding the machine, and then the screen tick (the
    // picture drawn from the video RAM where it changed and the window told,
    // the blink, the CPU-usage figure), which no timer runs while paused.
    // Where the machine runs, or changes posted before it still wait, it is
    // posted as PostChange's, after them.
    virtual void ShowChange(Change change) = 0;

protected:
    ~MachineView() = default;
};
