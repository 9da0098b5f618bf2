#pragma once
// The tests' way to the machine owner the main window holds (the windows
// reach it only through the views and commands the main window hands them);
// its parts are reached from there by tests/support/OwnerParts.h.
#include "shell/FormMain.h"

class FormMainTestAccess {
public:
    static MachineOwner& Owner(TFormMain& form) { return *form.owner; }
};

inline MachineOwner& FormOwner(TFormMain& form) { return FormMainTestAccess::Owner(form); }
