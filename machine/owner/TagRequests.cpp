#include "machine/owner/TagRequests.h"

#include "machine/core/RequestWords.h"
#include "machine/owner/OwnerLinks.h"

void TagRequests::Serve(PauseControl pause, DebuggerLink* link) {
    const int dt = debugger.load();
    if (dt == DebuggerRequest::StepOver || dt == DebuggerRequest::StepOut || dt == DebuggerRequest::RunRequest) {
        if (dt == DebuggerRequest::RunRequest) debugger.store(DebuggerRequest::Running);
        pause(0, 0);
    } else if (dt == DebuggerRequest::StopRequest) {
        if (link) link->OpenDebugger();
    }
}
