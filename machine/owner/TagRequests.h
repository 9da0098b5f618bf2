#pragma once
// The debugger's request word shared by the emulation thread and the
// debugger window (values in machine/core/RequestWords.h). Both write it;
// the controls tick takes the requests on the user-interface thread.

#include <atomic>
#include <cstdint>

#include "machine/core/Closure.h"

class DebuggerLink;

class TagRequests {
public:
    // Pauses (1) or runs (0) the machine; the flag says whether the screen
    // and controls timers follow.
    using PauseControl = Closure<void(int state, int alsoRefreshTimers)>;

    // The controls tick's side: the debugger's requests.
    void Serve(PauseControl pause, DebuggerLink* debugger);

    std::atomic<int> debugger{0};  // FormDebugger.Tag
};
