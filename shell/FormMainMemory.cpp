// The main window's poke and memory load/save commands.
#include "shell/FormMain.h"

#include "common/Lang.h"
#include "ui/LangWindows.h"
#include "tools/memrw/window/FormMemReadWrite.h"
#include "tools/poke/window/FormPoke.h"

TFormPoke* TFormMain::FormPoke() {
    return MadeOnFirstUse(formPoke, this, [this](TFormPoke& w) { w.SetPrompts(*prompts); });
}

TFormMemReadWrite* TFormMain::FormMemReadWrite() {
    return MadeOnFirstUse(formMemReadWrite, this, [this](TFormMemReadWrite& w) { w.SetPrompts(*prompts); });
}

void TFormMain::ResumeOrReopenDebugger(MachineOwner::PauseHold& hold) {
    // A stop in the debugger while the dialog was open keeps the pause and brings the debugger
    // window back instead of releasing the hold.
    if (owner->StoppedInDebugger()) {
        hold.Keep();
        MiDebuggerClick();
    } else {
        hold.Release();
    }
}

void TFormMain::MiPokeClick() {
    // Both commands end through ResumeOrReopenDebugger, after the modal dialog closes.
    MachineOwner::PauseHold hold(*owner, 0, MachineOwner::PauseHold::IfWasRunning);
    TFormPoke* form = FormPoke();
    form->SetTarget(&owner->View());
    form->exec();
    ResumeOrReopenDebugger(hold);
}

void TFormMain::MiLoadSaveMemClick(int direction) {
    MachineOwner::PauseHold hold(*owner, 0, MachineOwner::PauseHold::IfWasRunning);
    TFormMemReadWrite* form = FormMemReadWrite();
    // Direction 1 sets the dialog up for saving memory to a file, 0 for loading one.
    form->Setup(&owner->View(), direction == 1);
    form->exec();
    ResumeOrReopenDebugger(hold);
}

// Takes no pause hold of its own; OpenInMemoryLoadWindow holds one around it.
void TFormMain::ShowMemoryLoadWindow(const std::string& path) {
    TFormMemReadWrite* form = FormMemReadWrite();
    form->Setup(&owner->View(), false);
    form->PresetFile(path);
    form->exec();
}

void TFormMain::OpenInMemoryLoadWindow(const std::string& path) {
    MachineOwner::PauseHold hold(*owner, 1, MachineOwner::PauseHold::IfWasRunning);
    ShowMemoryLoadWindow(path);
    // The pause is kept only when the machine has stopped in the debugger meanwhile.
    if (owner->StoppedInDebugger()) hold.Keep();
}

