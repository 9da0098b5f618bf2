#pragma once
// Where the machine stands for the debugger, and what the debugger's run
// control may ask of the machine owner. The owner keeps the state; windows
// read it and change it only through these calls.

#include <functional>

enum class DebuggerState : int {
    Running,   // no hold
    StepOver,  // the slices step through the debugger until the step over is complete
    StepOut,   // the same for a step out
    Stopped,   // the CPU holds in the debugger: no slice runs until a run command
};

class DebuggerHold {
public:
    using Work = std::function<void()>;
    // A run command's work: returns how the machine goes on.
    using RunWork = std::function<DebuggerState()>;

    // Any thread (an atomic read).
    virtual DebuggerState State() const = 0;
    // Window thread: pauses the machine and holds it in the debugger (the
    // window opened, or refreshed after a stop).
    virtual void StopInDebugger() = 0;
    // Work on the emulation thread at a slice boundary, its answer back on
    // the window's thread (MachineOwner::Post): steps and memory switches.
    virtual void Post(Work work, Work answer) = 0;
    // A run command: work runs as Post's and returns Running, StepOver or
    // StepOut to end the hold (a paused machine then runs again on the
    // answer's thread, before answer), or Stopped to keep it.
    virtual void PostRun(RunWork work, Work answer) = 0;

protected:
    ~DebuggerHold() = default;
};
