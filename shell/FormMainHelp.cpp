// The main window's Help menu: the keyboard picture and the about box.
#include "shell/FormMain.h"

#include "common/Lang.h"
#include "shell/help/FormAbout.h"
#include "shell/help/FormKeyMap.h"
#include "ui/LangWindows.h"

TFormAbout* TFormMain::FormAbout() { return MadeOnFirstUse(formAbout, this); }
// Made once; each key the map reports is passed to MachineKey as a machine key press.
TFormKeyMap* TFormMain::FormKeyMap() {
    return MadeOnFirstUse(formKeyMap, this,
                          [this](TFormKeyMap& map) { map.onMachineKey = [this](const QKeyEvent* key) { MachineKey(key); }; });
}

void TFormMain::RefreshKeyMap() {
    // Nothing to update before the map is first made; MiKeyboardClick makes it first, then
    // refreshes it.
    if (!formKeyMap) return;
    formKeyMap->SetChangeZy(owner->Window().ChangeZy());
}

void TFormMain::MiKeyboardClick() {
    TFormKeyMap* map = FormKeyMap();
    RefreshKeyMap();
    map->show();
    map->raise();
    map->activateWindow();
}

void TFormMain::MiAboutClick() {
    // The machine is paused while the modal about box is open.
    MachineOwner::PauseHold hold(*owner, 0, MachineOwner::PauseHold::Always);
    FormAbout()->exec();
}
