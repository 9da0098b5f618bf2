#pragma once
// Values of the debugger's request word, shared by the emulation thread and
// the debugger window (its Tag).

namespace DebuggerRequest {
enum : int {
    Running = 0,      // initial; the controls tick after RunRequest
    Stopped = -1,     // stopped in the debugger
    StopRequest = 5,  // breakpoint hit, step over or out complete
    StepOver = 7,     // step over running
    StepOut = 8,      // step out running
    RunRequest = 9,   // run requested (run, run to next)
};
}  // namespace DebuggerRequest
