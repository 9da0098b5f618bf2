// The main window's debugger command and the answer to a stop in the debugger.
#include <QAction>

#include "shell/FormMain.h"
#include "tools/debugger/window/FormDebugger.h"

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
    TFormDebugger& d = *formDebugger;
    d.FollowMachine();
    if (d.isVisible())
        d.EnterStopped();
    else
        d.show();
    // The stopped machine is driven from the debugger's keys: it takes the
    // keyboard, as a window the user opens would.
    d.raise();
    d.activateWindow();
}

bool TFormMain::DebuggerHoldsMachine() const {
    return formDebugger && owner->StoppedInDebugger();
}

void TFormMain::RunFromDebugger() {
    // Refused (with a beep) while an editor is open; otherwise as the debugger's run.
    formDebugger->SbRunClick(formDebugger.get());
}

void TFormMain::DebuggerMachineRebuilt() {
    if (!formDebugger) return;
    formDebugger->FollowMachine();  // the owner has handed the run control the new machine
}
