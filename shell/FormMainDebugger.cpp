// The main window's debugger command and the answer to a stop in the debugger.
#include <QAction>

#include "shell/FormMain.h"
#include "tools/debugger/window/FormDebugger.h"
#include "tools/debugger/window/FormPerifStat.h"

void TFormMain::CreateDebugger() {
    // Steps, runs and memory switches run on the emulation thread, their answers here.
    formDebugger = std::make_unique<TFormDebugger>(owner->Debugger(), this);
    formDebugger->SetPrompts(*prompts);
    // Its views read the machine through the owner's view; its edits are posted changes.
    formDebugger->SetView(&owner->View());
    // A slice stopped for the debugger: its answer opens the window.
    formDebugger->Run().onStopRequest = [this] { MiDebuggerClick(); };
    // The LEDs follow a switch made while no slice runs.
    formDebugger->onSwitched = [this] { WakeControls(); };
    owner->SetDebugger(&formDebugger->Run());
}

void TFormMain::MiDebuggerClick() {
    if (!formDebugger || !owner->View().Built()) return;
    SetPause(1, 0);
    // A stop is not left behind the full-screen picture: the window comes
    // back, with the tool windows, and the debugger over it.
    if (inFullScreen) {
        answeringStop = true;
        LeaveFullScreen();
        answeringStop = false;
    }
    TFormDebugger& d = *formDebugger;
    d.FollowMachine();
    if (d.isVisible())
        d.EnterStopped();
    else
        d.show();
    d.TakeKeyboard();
}

bool TFormMain::DebuggerHoldsMachine() const {
    return formDebugger && owner->StoppedInDebugger();
}

void TFormMain::RunFromDebugger() {
    // Refused (with a beep) while an editor is open; otherwise as the debugger's run.
    TFormPerifStat* stat = formDebugger->FormPerifStat();
    const bool statParked = ToolWindowParked(stat);
    formDebugger->SbRunClick(formDebugger.get());
    // Hidden only for full screen, it is still open: it comes back with the next stop.
    if (statParked) stat->Tag = 1;
}

void TFormMain::DebuggerMachineRebuilt() {
    if (!formDebugger) return;
    formDebugger->FollowMachine();  // the owner has handed the run control the new machine
}
